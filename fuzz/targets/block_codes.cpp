// A block grid's code file (rows of ","-separated codes); what is read writes back the same.
#include "FuzzTarget.h"
#include "authoring/BlockCodeFile.h"

KZ9_FUZZ_TARGET(block_codes) {
    auto grid = kz9::ParseBlockCodes(kz9::fuzz::Text(data, size), "codes.txt");
    if (!grid.issues.empty()) return;
    if (static_cast<std::size_t>(grid.width) * grid.height != grid.codes.size()) kz9::fuzz::Fail("grid size and codes differ");
    auto again = kz9::ParseBlockCodes(kz9::FormatBlockCodes(grid.width, grid.codes), "again.txt");
    if (!again.issues.empty() || again.codes != grid.codes || again.width != grid.width)
        kz9::fuzz::Fail("written codes do not read back");
}
