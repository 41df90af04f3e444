// The map type file: GB2312/GBK names, entries across line breaks, and bad entries skipped with
// their file and line.
#include <gtest/gtest.h>

#include "authoring/AuthoringPaths.h"
#include "authoring/GbkText.h"
#include "authoring/MapTypeAttribute.h"
#include "authoring/MapTypeFile.h"
#include "engine/console/Console.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {

// Checks the way from GBK bytes to the map type picker: decoding, parsing "name=number" entries,
// and the lists MapTypeAttribute serves from the file. ParseMapTypes gets text that is already
// decoded, while the attribute test writes encoded bytes to disk. MapTypeAttribute holds its
// entries in static state and finds the file through AuthoringPaths::DataFolder, so a test has to
// call Clear after changing either the folder or the file.
TEST(GbkText, DecodesGb2312AndGbkExtensionCharacters) {
    struct Case {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"\xd6\xf7\xb3\xc7", "主城"},       // GB2312
        {"\xd2\xb0\xcd\xe2", "野外"},       // GB2312
        {"\x81\x40", "丂"},                 // GBK extension row, outside GB2312
        {"\xaa\xa1", "\xee\x80\x80"},       // user-defined area: private use U+E000
        {"abc=1", "abc=1"},                 // ASCII passes through
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeGbk(c.bytes), c.utf8) << c.utf8;
    EXPECT_EQ(EncodeGbk("主城"), "\xd6\xf7\xb3\xc7");
    // A lone lead byte at the end is not read past: it becomes the replacement character.
    EXPECT_EQ(DecodeGbk("a\xd6"), "a\xef\xbf\xbd");
}

TEST(MapTypeFile, ReadsEntriesAcrossLineBreaksInOrder) {
    // Commas separate the entries, not line breaks. Spaces, tabs and breaks around a name or
    // number are dropped, and a break after the last entry is not an issue.
    MapTypeList l = ParseMapTypes("主城=1,\r\n野外= 2 ,\n\n副本=\t30\r\n", "MapType.txt");
    ASSERT_EQ(l.entries.size(), 3u);
    EXPECT_EQ(l.entries[0].name, "主城");
    EXPECT_EQ(l.entries[1].name, "野外");
    EXPECT_EQ(l.entries[1].type, 2);
    EXPECT_EQ(l.entries[2].name, "副本");
    EXPECT_EQ(l.entries[2].type, 30);
    EXPECT_TRUE(l.issues.empty());
}

TEST(MapTypeFile, BadEntriesAreSkippedWithFileAndLine) {
    struct Case {
        const char* text;
        int kept;
        int line;
        const char* what;
    } cases[] = {
        {"a=1,\nb\n,c=3", 2, 2, "without \"=\""},
        {"a=1,\nb=x", 1, 2, "bad number \"x\""},
        {"a=1,b=2x", 1, 1, "bad number \"2x\""},
        {"a=1,b=", 1, 1, "bad number \"\""},
        {"a=1,b=99999999999", 1, 1, "bad number"},   // outside 32 bits
        {"a=1,\r\nb=2,\r\n", 2, 2, "ends with \",\""},
        {"a=1,,b=2", 2, 1, "empty entry"},
    };
    for (const auto& c : cases) {
        MapTypeList l = ParseMapTypes(c.text, "MapType.txt");
        EXPECT_EQ(static_cast<int>(l.entries.size()), c.kept) << c.text;
        ASSERT_EQ(l.issues.size(), 1u) << c.text;
        EXPECT_EQ(l.issues[0].file, "MapType.txt");
        EXPECT_EQ(l.issues[0].line, c.line) << c.text;
        EXPECT_NE(l.issues[0].what.find(c.what), std::string::npos) << l.issues[0].Text();
    }
    // An empty text is an empty list, not an empty entry.
    EXPECT_TRUE(ParseMapTypes("", "MapType.txt").issues.empty());
}

TEST(MapTypeAttribute, LoadsOnceFromTheDataFolderAndReloadsAfterClear) {
    test::TempDir dir;
    auto file = dir.Write("ExcelConfig/MapType.txt", EncodeGbk("主城=1,\r\n野外=2,\r\n坏的,\r\n副本=5"));
    std::filesystem::create_directories(dir / "p/client/Assets");
    AuthoringPaths::DataFolder = (dir / "p/client/Assets").string();
    MapTypeAttribute::Clear();
    engine::Console::Clear();

    EXPECT_EQ(MapTypeAttribute::GetNames(), (std::vector<std::string>{"主城", "野外", "副本"}));
    // A skipped entry takes no index, so the fourth entry of the file is found at index 2. Indices
    // outside the list give type 0.
    EXPECT_EQ(MapTypeAttribute::GetMapTypeByIdx(2), 5);
    EXPECT_EQ(MapTypeAttribute::GetMapTypeByIdx(3), 0);
    EXPECT_EQ(MapTypeAttribute::GetMapTypeByIdx(-1), 0);
    // The reverse lookup: type 2 belongs to the second entry, index 1, and an unknown type gives
    // -1.
    EXPECT_EQ(MapTypeAttribute::GetDefaultIndex(2), 1);
    EXPECT_EQ(MapTypeAttribute::GetDefaultIndex(7), -1);
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Error, "MapType.txt:3: entry without \"=\": 坏的"));

    dir.Write("ExcelConfig/MapType.txt", "x=9");
    EXPECT_EQ(MapTypeAttribute::GetDefaultIndex(9), -1);  // kept until Clear
    MapTypeAttribute::Clear();
    EXPECT_EQ(MapTypeAttribute::GetDefaultIndex(9), 0);
    // Drops the entries read from the temporary folder, so that later tests do not see them.
    MapTypeAttribute::Clear();
    AuthoringPaths::DataFolder = ".";
}

}  // namespace
}  // namespace kz9
