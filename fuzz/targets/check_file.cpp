// The server's check file: parse every record form, then choose this package's entries.
#include <string>

#include "FuzzTarget.h"
#include "startup/CheckFile.h"
#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"

KZ9_FUZZ_TARGET(check_file) {
    kz9::FirstUtil::ResetStatics();
    kz9::FirstResource::ResetStatics();
    kz9::CheckFile::Gray gray;
    kz9::CheckFile::Parse(kz9::fuzz::Text(data, size), gray);
    std::string updateUrl = "http://127.0.0.1/update/";
    kz9::CheckFile::Choose(updateUrl, gray);
}
