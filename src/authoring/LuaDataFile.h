#pragma once
// The game's Lua data files, read with their line rules: an "LC" line names the columns, each "L1"
// line is a row whose braces are run as "myTable=" + row in a private Lua state, and the wanted
// columns are fetched through a GetTable chunk. The state opens no libraries, loads text chunks
// only, and stops a row at an instruction and a memory limit, so a broken or hostile file costs a
// logged issue and nothing else.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/DataIssue.h"

struct lua_State;

namespace kz9 {

struct LuaDataValue {
    enum class Kind { Nil, Integer, Number, Text, Other };
    Kind kind = Kind::Nil;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;
};

struct LuaDataColumn {
    std::string name;
    // A required column reads index 0 until the "LC" line names it; an optional one reads nothing.
    bool optional = false;
};

struct LuaDataRow {
    int line = 0;
    std::vector<LuaDataValue> values;  // the reader's column order
    std::vector<bool> named;           // whether the "LC" line named each column
};

class LuaDataReader {
public:
    static constexpr int kInstructionLimit = 1'000'000;
    static constexpr std::size_t kMemoryLimit = 64u << 20;

    explicit LuaDataReader(std::vector<LuaDataColumn> columns);
    ~LuaDataReader();
    LuaDataReader(const LuaDataReader&) = delete;
    LuaDataReader& operator=(const LuaDataReader&) = delete;

    // Reads the text of one file (named `file` in the issues); `onRow` sees every row that ran.
    void Read(std::string_view text, const std::string& file, const std::function<void(const LuaDataRow&)>& onRow,
              std::vector<DataIssue>& issues);
    // Reads the file at `path`; a file that cannot be read is one issue at line 0.
    void ReadFile(const std::string& path, const std::function<void(const LuaDataRow&)>& onRow,
                  std::vector<DataIssue>& issues);

    // Lua index (1-based) each column is fetched with, none for an optional column not yet named.
    std::vector<std::optional<int>> LuaIndices() const;

private:
    bool RunRow(std::string_view row, LuaDataRow& out, std::string& error);

    std::vector<LuaDataColumn> columns_;
    std::vector<std::optional<int>> index_;  // 0-based position in the "LC" line
    std::vector<bool> named_;
    lua_State* L_ = nullptr;
    std::size_t used_ = 0;
};

// Typed access to a row's values for the record readers; each failure is a message for the issue.
std::optional<std::int32_t> RowInt32(const LuaDataRow& row, std::size_t i, const std::string& column,
                                     std::string& error);
std::optional<std::string> RowText(const LuaDataRow& row, std::size_t i, const std::string& column,
                                   std::string& error, bool nilAsEmpty = false);

}  // namespace kz9
