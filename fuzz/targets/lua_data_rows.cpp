// The Lua data files' "LC" and "L1" line rules, rows run in the private state.
#include "FuzzTarget.h"
#include "authoring/LuaDataFile.h"

KZ9_FUZZ_TARGET(lua_data_rows) {
    kz9::LuaDataReader reader({{"id"}, {"name"}, {"Prefab"}, {"level", true}});
    std::vector<kz9::DataIssue> issues;
    reader.Read(kz9::fuzz::Text(data, size), "dt_x.lua", [&](const kz9::LuaDataRow& row) {
        if (row.values.size() != 4) kz9::fuzz::Fail("row without its four columns");
        std::string error;
        (void)kz9::RowInt32(row, 0, "id", error);
        (void)kz9::RowText(row, 1, "name", error);
    }, issues);
}
