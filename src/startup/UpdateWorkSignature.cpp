// Signed content: the signature file comes with the version file, from the host that served it, and
// a downloaded first script archive is checked against it before it is stored or run.
#include <string>
#include <utility>

#include "engine/core/BuildSettings.h"
#include "engine/web/WebRequest.h"
#include "startup/ContentSignature.h"
#include "startup/UpdateWork.h"

namespace kz9 {
namespace {

constexpr int kTimeout = 60;
constexpr const char* kKeySetting = "startup.contentPublicKey";

const std::string& KeySetting() { return engine::BuildSettings::Get(kKeySetting); }

}  // namespace

// A setting of only spaces and tabs counts as no key. A true result says only that the setting
// holds something; whether it parses as keys is found out in LoadSignature and CheckSignature.
bool UpdateWork::SignatureRequired() const {
    return KeySetting().find_first_not_of(" \t") != std::string::npos;
}

// Must have finished before CheckSignature is called, which reads the _signatureText stored here.
// Failures are not returned: _signatureFailure holds the reason, and stays empty when the file was
// fetched and both it and the key setting parsed.
engine::Routine UpdateWork::LoadSignature(bool isBakHost) {
    _signatureText.clear();
    _signatureFailure.clear();
    std::string failure;
    bool fetched = false;
    for (int attempt = 0; attempt < 3 && !fetched; ++attempt) {
        // Built again for each attempt, so that GetUrl works with the current time stamp.
        _signatureUrl = GetUrl(ContentSignature::FileName, true, isBakHost);
        auto request = GetWebRequest(_signatureUrl, LoadType::Text, false, true, kTimeout);
        request->Send();
        co_await request;
        // The error has to be read now, because the next statement moves the request away.
        failure = request->succeeded() ? "" : request->error();
        auto data = GetWebData(std::move(request), LoadType::TextOrNull, false, 0);
        if (auto* text = std::get_if<std::string>(&data)) {
            _signatureText = std::move(*text);
            fetched = true;
        }
    }
    std::string why;
    // A missing file is reported first, with the error of the last attempt; the texts are parsed
    // here only to find a reason early.
    if (!fetched)
        _signatureFailure = std::string(ContentSignature::FileName) + " is missing (" + failure + ")";
    else if (!ContentSignature::ParseKeys(KeySetting(), &why))
        _signatureFailure = std::string(kKeySetting) + ": " + why;
    else if (!ContentSignature::ParseFile(_signatureText, &why))
        _signatureFailure = std::string(ContentSignature::FileName) + " is not a signature file: " + why;
}

// An empty result means the signature holds; otherwise the text is the reason.
std::string UpdateWork::CheckSignature(const Bytes& archive) const {
    std::string why;
    auto keys = ContentSignature::ParseKeys(KeySetting(), &why);
    if (!keys) return std::string(kKeySetting) + ": " + why;
    auto signatures = ContentSignature::ParseFile(_signatureText, &why);
    if (!signatures) return std::string(ContentSignature::FileName) + " is not a signature file: " + why;
    // The message is made from the version text and the archive together, so _versionText must
    // still be the text this archive belongs to.
    if (ContentSignature::Verify(*keys, *signatures, ContentSignature::Message(_versionText, archive))) return {};
    return std::string(ContentSignature::FileName) +
           " does not sign this version.txt and lua_first.ab with a key of startup.contentPublicKey";
}

}  // namespace kz9
