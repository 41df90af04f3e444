// A saved roguelike map ("map ID", then x,y,brick,decoration1,event,decoration2 lines).
#include "FuzzTarget.h"
#include "authoring/RoguelikeBlock.h"
#include "authoring/RoguelikeMapFile.h"

KZ9_FUZZ_TARGET(roguelike_map) {
    auto map = kz9::ParseRoguelikeMap(kz9::fuzz::Text(data, size), "map.txt");
    // Line numbers in issues count from 1, so 0 or less means the parser lost the place.
    for (const auto& i : map.issues)
        if (i.line < 1) kz9::fuzz::Fail("issue without a line: " + i.Text());
    // Cells that the parser keeps must have a column that RoguelikeBlock accepts.
    for (const auto& c : map.cells)
        if (!kz9::RoguelikeBlock::ValidColumn(c.x)) kz9::fuzz::Fail("a cell outside its row was kept");
}
