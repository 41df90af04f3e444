// The map type file (GB2312 "name=number" entries).
#include "FuzzTarget.h"
#include "authoring/GbkText.h"
#include "authoring/MapTypeFile.h"

KZ9_FUZZ_TARGET(map_type) {
    auto list = kz9::ParseMapTypes(kz9::DecodeGbk(kz9::fuzz::Text(data, size)), "MapType.txt");
    for (const auto& i : list.issues)
        if (i.line < 1) kz9::fuzz::Fail("issue without a line: " + i.Text());
}
