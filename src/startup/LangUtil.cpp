/*
 * Replaces Chinese text and pictures with translated ones, both in Lua source and in UI object
 * trees. Init loads a tab-separated dictionary into map_ and notes a picture folder, raising a
 * separate flag for each one it finds. HandlerLua finds the quoted literals in a script and passes
 * them to MainReplace, which looks them up in map_ and keeps the hits in cache_. HandlerTemplate
 * runs the text and picture passes over a UI tree as the flags allow. Init has to come first,
 * since nothing is replaced while the dictionary is empty.
 */
#include "startup/LangUtil.h"

// Has to stand before the include: pcre2.h uses it to map the generic names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/assets/Picture.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/Image.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/Text.h"
#include "engine/core/StaticState.h"
#include "startup/FirstUtil.h"

namespace kz9 {
namespace fs = std::filesystem;

namespace {

using Code = std::unique_ptr<pcre2_code, void (*)(pcre2_code*)>;

// PCRE2_UTF makes patterns and subjects count in code points rather than bytes, which the \x{4e00}
// range needs. The returned pointer owns the compiled pattern.
Code Compile(const char* pattern) {
    int err = 0;
    PCRE2_SIZE at = 0;
    pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &err, &at,
                                  nullptr);
    if (!c) throw std::logic_error("LangUtil: pattern does not compile");
    return Code(c, pcre2_code_free);
}

// One quoted literal: the same quote closes it, not preceded by a backslash; a literal never spans
// lines. Group 2 is the content. The rule that a literal after "Log." on its line is skipped needs a
// look-behind of any length, which PCRE2 refuses; HandlerLua applies it to each match instead.
const pcre2_code* QuotePattern() {
    // Compiled on first use and kept for the process. The content is lazy, so it ends at the first
    // matching quote without a backslash before it: "it's" is one literal, because the inner quote
    // is of the other kind.
    static Code c = Compile(R"((?<quotation>["'])([^\n]*?(?<!\\))\k<quotation>)");
    return c.get();
}

const pcre2_code* ChinesePattern() {
    // Only ideographs in this range count. A text made up of Chinese punctuation alone, such as
    // "，", is not taken as Chinese.
    static Code c = Compile(R"([\x{4e00}-\x{9fa5}])");
    return c.get();
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, or the loop would never end.
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

// White space as the platform's trim knows it, ideographic space (U+3000) included.
std::size_t SpaceAt(const std::string& s, std::size_t i) {
    static const char* const kSpaces[] = {"\xe3\x80\x80", "\xc2\xa0", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9",
                                          "\xe1\x9a\x80", "\xe2\x80\xaf", "\xe2\x81\x9f"};
    // The result is the length in bytes of the blank at `i`, or 0 when there is none, so callers
    // can step over whole characters.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    for (const char* sp : kSpaces)
        if (s.compare(i, std::strlen(sp), sp) == 0) return std::strlen(sp);
    if (s.compare(i, 2, "\xe2\x80") == 0 && i + 2 < s.size()) {  // U+2000..U+200A
        const unsigned char d = static_cast<unsigned char>(s[i + 2]);
        if (d >= 0x80 && d <= 0x8a) return 3;
    }
    return 0;
}

std::string TrimEnd(const std::string& s) {
    std::size_t end = s.size();
    // Walk back over whole characters: find the last one that is not white space.
    std::size_t keep = 0;
    // The scan runs from the front, and `keep` marks the end of the last non-blank character. For
    // "a b  " it becomes 1, then 3, and the result is "a b". A text of blanks only leaves it at 0.
    for (std::size_t i = 0; i < end;) {
        std::size_t n = SpaceAt(s, i);
        if (n == 0) {
            // Takes in the UTF-8 continuation bytes, so SpaceAt is never asked about the middle of
            // a character.
            std::size_t len = 1;
            while (i + len < end && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
            i += len;
            keep = i;
        } else {
            i += n;
        }
    }
    return s.substr(0, keep);
}

std::string Trim(const std::string& s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t n = SpaceAt(s, start);
        if (n == 0) break;
        start += n;
    }
    return TrimEnd(s.substr(start));
}

// Binary mode keeps carriage returns and lengths as they are on disk. A file that cannot be opened
// gives the empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

template <class C, class F>
void EachInTree(engine::GameObject& root, F f) {
    for (auto& c : root.GetComponentsInChildren<C>(true)) f(*c);
}

}  // namespace

void LangUtil::ResetStatics() {
    IsHandler = false;
    IsHandlerPic = false;
    map_.clear();
    cache_.clear();
    picFolder_.clear();
}

void LangUtil::Init() { Init(FirstUtil::GetPackagedPathNoTarget()); }

void LangUtil::Init(const std::string& dataFolder) {
    // The error-code overloads make a missing or unreadable path count as "not there" instead of
    // throwing.
    std::error_code ec;
    const fs::path dict = fs::path(dataFolder) / "dict.dict";
    // Without a dictionary here, an earlier map and its flag stay as they were; ResetStatics is
    // what clears them.
    if (fs::is_regular_file(dict, ec)) {
        IsHandler = true;
        auto total = GetTotalMap(dict.string());
        map_ = std::unordered_map<std::string, std::string>(total.begin(), total.end());
        // The cached replacements came from the previous dictionary and would otherwise hide the
        // new entries.
        cache_.clear();
    }
    const fs::path pics = fs::path(dataFolder) / "replacePic";
    if (fs::is_directory(pics, ec)) {
        IsHandlerPic = true;
        picFolder_ = pics.string();
    }
}

std::map<std::string, std::string> LangUtil::GetTotalMap() {
    return GetTotalMap((fs::path(FirstUtil::GetPackagedPathNoTarget()) / "dict.dict").string());
}

// One entry per line: the first tab-separated column is the key and the last is the value, so
// columns between them are ignored. "你好", a note and "Hello" give 你好 = Hello.
std::map<std::string, std::string> LangUtil::GetTotalMap(const std::string& dictPath) {
    std::map<std::string, std::string> out;
    std::string all = ReadFile(dictPath);
    // A byte-order mark left in place would become part of the first key, which would then never
    // match.
    if (all.compare(0, 3, "\xef\xbb\xbf") == 0) all.erase(0, 3);
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t nl = all.find('\n', pos);
        std::string line = all.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? all.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> pieces;
        for (std::size_t s = 0;;) {
            std::size_t tab = line.find('\t', s);
            pieces.push_back(line.substr(s, tab == std::string::npos ? std::string::npos : tab - s));
            if (tab == std::string::npos) break;
            s = tab + 1;
        }
        std::string key = pieces.front();
        // A line without a tab gets an empty value, which HandlerText treats as no translation.
        std::string value = pieces.size() == 1 ? std::string() : TrimEnd(pieces.back());
        // Done after the line and column splitting, so a written \n can stand for a line break
        // inside an entry.
        ReplaceAll(key, "\\n", "\n");
        ReplaceAll(value, "\\n", "\n");
        // The first entry for a key wins; blank lines end up here as well.
        if (key.empty() || out.count(key)) {
            engine::Console::Warning("键名为空或重复键名: " + line);
            continue;
        }
        out.emplace(std::move(key), std::move(value));
    }
    return out;
}

bool LangUtil::HasChinese(const std::string& text) {
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> md(
        pcre2_match_data_create_from_pattern(ChinesePattern(), nullptr), pcre2_match_data_free);
    // Errors are negative too, so text that is not valid UTF-8 counts as having no Chinese.
    return pcre2_match(ChinesePattern(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md.get(),
                       nullptr) >= 0;
}

std::string LangUtil::BoxedRetValue(const std::string& value, bool isSingleQuotation) {
    return isSingleQuotation ? "'" + value + "'" : "\"" + value + "\"";
}

namespace {

// The length of a valid Lua escape at text[i] (a backslash), or 0.
std::size_t LuaEscapeLength(const std::string& t, std::size_t i) {
    if (i + 1 >= t.size()) return 0;
    const char c = t[i + 1];
    // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out
    // first.
    if (c != 0 && std::strchr("abfnrtv\\\"'z", c)) return 2;
    auto hex = [](char h) { return std::isxdigit(static_cast<unsigned char>(h)) != 0; };
    if (c == 'x') return i + 3 < t.size() && hex(t[i + 2]) && hex(t[i + 3]) ? 4 : 0;
    if (c == 'u') {
        if (i + 2 >= t.size() || t[i + 2] != '{') return 0;
        std::size_t j = i + 3;
        while (j < t.size() && hex(t[j])) ++j;
        return j > i + 3 && j < t.size() && t[j] == '}' && j - (i + 3) <= 7 ? j - i + 1 : 0;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
        std::size_t j = i + 1;
        int value = 0;
        while (j < t.size() && j < i + 4 && std::isdigit(static_cast<unsigned char>(t[j]))) value = value * 10 + (t[j++] - '0');
        // At most three digits are read: \065 gives 4, while \300 exceeds 255 and gives 0, so its
        // backslash is doubled.
        return value <= 255 ? j - i : 0;
    }
    return 0;
}

}  // namespace

std::string LangUtil::EscapeForLiteral(const std::string& text, char quote) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // An escape already written stays whole; a backslash that starts none is doubled, so
            // that it cannot swallow the closing quote or break the chunk.
            if (const std::size_t n = LuaEscapeLength(text, i)) {
                out.append(text, i, n);
                // The loop's own increment steps over the last character of the escape.
                i += n - 1;
            } else {
                out += "\\\\";
            }
        } else if (c == quote) {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// `match` is the literal with its quotes and `content` the text between them. Without Chinese or a
// dictionary entry, `match` comes back unchanged.
std::string LangUtil::MainReplace(const std::string& match, const std::string& content) {
    std::string result;
    // Keyed by the content as written in the script. Only hits are stored, so a literal without a
    // translation is looked up again each time.
    if (auto it = cache_.find(content); it != cache_.end()) {
        result = it->second;
    } else {
        if (!HasChinese(content)) return match;
        std::string key = content;
        // Brings the literal into the dictionary's form: full-width commas, and real line breaks
        // instead of the two characters \n.
        ReplaceAll(key, ",", "，");
        ReplaceAll(key, "\\n", "\n");
        auto found = map_.find(key);
        if (found == map_.end()) found = map_.find(Trim(key));
        if (found == map_.end()) return match;
        result = found->second;
        ReplaceAll(result, "\n", "\\n");
        // Stored before quoting and escaping, because the same content may appear in single quotes
        // in one place and double quotes in another.
        cache_.emplace(content, result);
    }
    const char quote = match.front();
    return BoxedRetValue(EscapeForLiteral(result, quote), quote == '\'');
}

std::string LangUtil::HandlerLua(const std::string& lua) {
    const pcre2_code* re = QuotePattern();
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> md(
        pcre2_match_data_create_from_pattern(re, nullptr), pcre2_match_data_free);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(lua.data());
    std::string out;
    out.reserve(lua.size());
    std::size_t copied = 0, at = 0;
    while (at <= lua.size()) {
        // The whole text is passed with a start offset, not a cut-off tail, so the offsets
        // returned refer to `lua` itself.
        const int rc = pcre2_match(re, subject, lua.size(), at, 0, md.get(), nullptr);
        // Covers "no more matches" and matching errors alike; whatever has not been copied yet is
        // then appended unchanged below.
        if (rc < 0) break;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
        // For a literal on the first line, rfind finds no line break, and adding 1 to npos wraps
        // to 0, the start of the text.
        const std::size_t start = ov[0], end = ov[1];
        // A literal whose line holds "Log." before it is left alone; so is everything after it on
        // that line, so the search goes on at the next line.
        const std::size_t lineStart = start == 0 ? 0 : lua.rfind('\n', start - 1) + 1;
        // Only the text before the literal on its line: a search to the end would make a large
        // file quadratic.
        if (std::string_view(lua).substr(lineStart, start - lineStart).find("Log.") != std::string_view::npos) {
            const std::size_t nl = lua.find('\n', start);
            if (nl == std::string::npos) break;
            // `copied` stays behind on purpose: the skipped text goes out unchanged with the next
            // append.
            at = nl + 1;
            continue;
        }
        out.append(lua, copied, start - copied);
        // Entries 4 and 5 of the offset vector bound group 2, the content without its quotes.
        out += MainReplace(lua.substr(start, end - start), lua.substr(ov[4], ov[5] - ov[4]));
        copied = at = end;
    }
    out.append(lua, copied, std::string::npos);
    return out;
}

void LangUtil::HandlerText(engine::GameObject* object) {
    if (!object || object->IsDestroyed()) return;
    EachInTree<engine::Text>(*object, [](engine::Text& t) {
        if (!HasChinese(t.text())) return;
        std::string key = t.text();
        ReplaceAll(key, "\r", "");
        // The text is tried as it stands first, and only a miss is retried with full-width commas.
        if (!map_.count(key)) ReplaceAll(key, ",", "，");
        if (auto it = map_.find(key); it != map_.end() && !it->second.empty()) t.set_text(it->second);
    });
    EachInTree<engine::Dropdown>(*object, [](engine::Dropdown& d) {
        for (auto& option : d.options) {
            if (!HasChinese(option.text)) continue;
            std::string key = option.text;
            ReplaceAll(key, "\r", "");
            // Dropdown options are looked up without the comma retry that Text components get.
            if (auto it = map_.find(key); it != map_.end() && !it->second.empty()) option.text = it->second;
        }
    });
}

namespace {

// A picture file for `name` in the folder, or nothing: names that could leave it never reach the disk.
std::shared_ptr<engine::Texture2D> LoadReplacement(const std::string& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return nullptr;
    const fs::path path = fs::path(folder) / (name + ".png");
    std::error_code ec;
    // Having no file for a name is the ordinary case and gives no warning, unlike a file that does
    // not decode.
    if (!fs::is_regular_file(path, ec)) return nullptr;
    const std::string bytes = ReadFile(path.string());
    auto tex = std::make_shared<engine::Texture2D>(2, 2);
    if (!tex->LoadImage(bytes)) {
        engine::Console::Warning("replacePic: " + path.string() + " is not a picture; the old one stays");
        return nullptr;
    }
    // Keeps the old name, so a later pass over the same object looks for the same file.
    tex->set_name(name);
    return tex;
}

}  // namespace

void LangUtil::HandlerPic(engine::GameObject* object) {
    if (!object || object->IsDestroyed()) return;
    const std::string root = object->name();
    EachInTree<engine::Image>(*object, [&](engine::Image& img) {
        auto old = img.sprite();
        if (!old) return;
        const std::string name = old->name();
        if (auto tex = LoadReplacement(picFolder_, name)) {
            auto sprite = engine::Sprite::Create(
                tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())}, {0.5f, 0.5f});
            sprite->set_name(name);
            img.set_sprite(sprite);
            // Comes after set_sprite so that the size is taken from the new picture.
            img.SetNativeSize();
        }
        // Logged for each image that has a sprite, whether or not it was replaced.
        engine::Console::Info(root + " " + img.name() + " " + name);
    });
    EachInTree<engine::RawImage>(*object, [&](engine::RawImage& raw) {
        auto old = raw.texture();
        if (!old) return;
        // Only the texture changes here; the component's size is left alone.
        if (auto tex = LoadReplacement(picFolder_, old->name())) raw.set_texture(tex);
    });
}

// The two passes are independent, so a package may bring a dictionary, pictures, both or neither.
void LangUtil::HandlerTemplate(engine::GameObject* object) {
    if (IsHandler) HandlerText(object);
    if (IsHandlerPic) HandlerPic(object);
}

}  // namespace kz9

// Ties the class to the engine's static-state reset, so a dictionary and its flags do not carry
// over past one.
KZ9_STATIC_RESET(LangUtil) { kz9::LangUtil::ResetStatics(); }
