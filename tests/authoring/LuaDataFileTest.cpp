// The Lua data files' line rules: column lines, rows run in the private state, bad lines skipped
// with their file and line, and a state that a hostile row cannot take over.
#include <gtest/gtest.h>

#include "authoring/LuaDataFile.h"

namespace kz9 {
namespace {

using Kind = LuaDataValue::Kind;

// Feeds short Lua texts to a LuaDataReader and checks the rows it delivers, the values in them and
// the issues it reports. ReadRows copies each row out of the reader's callback, in file order,
// while problems go to the caller's issue list. The reader is passed in and not rebuilt, so the
// column positions set by a column line can still be inspected after the read. Type and range
// checks come later, when RowInt32 and RowText take a value out of a delivered row.
std::vector<LuaDataRow> ReadRows(LuaDataReader& r, const std::string& text, std::vector<DataIssue>& issues) {
    std::vector<LuaDataRow> rows;
    r.Read(text, "dt_x.lua", [&](const LuaDataRow& row) { rows.push_back(row); }, issues);
    return rows;
}

TEST(LuaDataFile, ColumnLineSetsLuaIndicesByExactQuotedName) {
    // Expected positions count from 1, as Lua does, and follow the order of the constructor's
    // columns, not the order of the line. In the first case "id" is second in the braces, so it
    // gets 2, and "Atlas" gets 4. A column that is not matched stays at 1, the first value of the
    // row.
    struct Case {
        const char* lc;
        std::vector<std::optional<int>> indices;  // id, Atlas, icon, moveY
    } cases[] = {
        {"LC={\"icon\",\"id\",\"moveY\",\"Atlas\"}", {2, 4, 1, 3}},
        // A space after each comma is part of the piece: only the first column matches.
        {"LC={\"icon\", \"id\", \"moveY\", \"Atlas\"}", {1, 1, 1, 1}},
        // Only up to the first "}" counts.
        {"LC={\"id\"}, {\"icon\"}", {1, 1, 1, 1}},
        {"LC={\"x\",\"id\",\"moveY\"} \"Atlas\"", {2, 1, 1, 3}},
    };
    for (const auto& c : cases) {
        LuaDataReader r({{"id"}, {"Atlas"}, {"icon"}, {"moveY"}});
        std::vector<DataIssue> issues;
        ReadRows(r, c.lc, issues);
        EXPECT_TRUE(issues.empty()) << c.lc;
        EXPECT_EQ(r.LuaIndices(), c.indices) << c.lc;
    }
}

TEST(LuaDataFile, RowsFetchTheirColumnsByType) {
    // The true on "level" changes what happens when the column line does not name it: its value is
    // then Nil and named is false, instead of falling back to the row's first value.
    LuaDataReader r({{"id"}, {"name"}, {"Prefab"}, {"level", true}});
    std::vector<DataIssue> issues;
    auto rows = ReadRows(r,
                         "-- header\n"
                         "L1={1010203,\"before\"}\n"  // before the column line: index 0 for all, none for level
                         "LC={\"name\",\"id\",\"level\"}\r\n"
                         "L1={\"狼\",1010204,3.5}\r\n"
                         "L1={\"x\",2}, -- trailing comment\n",
                         issues);
    // The message is only evaluated when the assertion fails, so issues[0] is read only if there
    // is an element.
    ASSERT_TRUE(issues.empty()) << issues[0].Text();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].line, 2);
    EXPECT_EQ(rows[0].values[0].integer, 1010203);
    // "name" still points at the first value here, so it receives the number and not the text
    // "before".
    EXPECT_EQ(rows[0].values[1].kind, Kind::Integer);
    EXPECT_EQ(rows[0].values[3].kind, Kind::Nil);
    EXPECT_FALSE(rows[0].named[3]);

    EXPECT_EQ(rows[1].line, 4);
    EXPECT_EQ(rows[1].values[0].kind, Kind::Integer);
    EXPECT_EQ(rows[1].values[0].integer, 1010204);
    EXPECT_EQ(rows[1].values[1].text, "狼");
    EXPECT_EQ(rows[1].values[2].text, "狼");  // "Prefab" not named: it keeps index 0, the name's
    EXPECT_EQ(rows[1].values[3].kind, Kind::Number);
    EXPECT_TRUE(rows[1].named[3]);
    // The comma and comment after the closing brace must not reach Lua with the row, since a table
    // followed by a lone comma would be a syntax error.
    EXPECT_EQ(rows[2].values[0].integer, 2);
}

TEST(LuaDataFile, BadLinesAreSkippedWithFileAndLine) {
    struct Case {
        const char* text;
        int line;
        const char* what;
    } cases[] = {
        {"LC=\"id\",\"name\"", 1, "column line without braces"},
        {"LC={\"id\"", 1, "column line without braces"},
        {"\nL1=1,2", 2, "row without braces"},
        {"L1=}{", 1, "row without braces"},
        {"L1={1,,2}", 1, "row does not run"},
        {"L1={} while true do end x={}", 1, "runs too long"},
        {"L1={} s='xxxxxxxxxxxxxxxx' for i=1,40 do s=s..s end t={}", 1, "not enough memory"},
        {"L1={} x=string.rep('a',9) y={}", 1, "row does not run"},  // no libraries
        {"L1={} x=load('return 1') y={}", 1, "row does not run"},
    };
    for (const auto& c : cases) {
        LuaDataReader r({{"id"}, {"name"}});
        std::vector<DataIssue> issues;
        auto rows = ReadRows(r, c.text, issues);
        EXPECT_TRUE(rows.empty()) << c.text;
        // Fatal on purpose: the checks below index issues[0].
        ASSERT_EQ(issues.size(), 1u) << c.text;
        EXPECT_EQ(issues[0].line, c.line) << c.text;
        EXPECT_EQ(issues[0].file, "dt_x.lua");
        EXPECT_NE(issues[0].what.find(c.what), std::string::npos) << issues[0].Text();
    }
}

TEST(LuaDataFile, ARowCannotBreakTheRowsAfterIt) {
    LuaDataReader r({{"id"}});
    std::vector<DataIssue> issues;
    // The first row sets the global GetTable to nil, which costs that row alone. The second row is
    // still fetched, so the function must be available again before each row runs.
    auto rows = ReadRows(r, "L1={1} GetTable=nil x={}\nL1={2}\nL1={1,,}\nL1={3}\n", issues);
    ASSERT_EQ(rows.size(), 2u);  // the first runs but its GetTable call fails; the third does not run
    EXPECT_EQ(rows[0].values[0].integer, 2);
    EXPECT_EQ(rows[1].values[0].integer, 3);
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].line, 1);
    EXPECT_EQ(issues[1].line, 3);
}

TEST(LuaDataFile, TypedColumnsRefuseWrongKindsAndOutOfRangeIds) {
    LuaDataReader r({{"id"}, {"name"}});
    std::vector<DataIssue> issues;
    // The ids sit on the edges of 32 bits: 2147483647 is the largest that fits, 2147483648 is one
    // above it and -2147483649 is one below the smallest. All four rows are still delivered,
    // because the reader itself does not check ranges.
    auto rows = ReadRows(r, "LC={\"id\",\"name\"}\nL1={2147483647,\"a\"}\nL1={2147483648,\"b\"}\nL1={-2147483649}\nL1={1.5,3}\n", issues);
    ASSERT_EQ(rows.size(), 4u);
    std::string error;
    EXPECT_EQ(RowInt32(rows[0], 0, "id", error), 2147483647);
    EXPECT_EQ(RowText(rows[0], 1, "name", error), "a");
    EXPECT_EQ(RowInt32(rows[1], 0, "id", error), std::nullopt);
    EXPECT_NE(error.find("out of the 32-bit range: 2147483648"), std::string::npos);
    EXPECT_EQ(RowInt32(rows[2], 0, "id", error), std::nullopt);
    EXPECT_EQ(RowInt32(rows[3], 0, "id", error), std::nullopt);
    EXPECT_NE(error.find("not an integer"), std::string::npos);
    EXPECT_EQ(RowText(rows[3], 1, "name", error), std::nullopt);
    // This row has only an id. With the last argument true, a missing text becomes an empty string
    // instead of nullopt.
    EXPECT_EQ(RowText(rows[2], 1, "name", error, true), "");
}

}  // namespace
}  // namespace kz9
