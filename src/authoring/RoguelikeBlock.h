#pragma once
// One cell of a roguelike map in the editor. Its objects lie on four stacked layers under the map
// root (the cell object's grandparent): the floor brick (3), a decoration behind the event (4), the
// event (5) and a decoration in front (6). Within a layer the objects stay sorted by grid key
// (PosX + PosY × 100), so a row holds at most 100 cells.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "authoring/RoguelikeConfigs.h"
#include "engine/core/Component.h"

namespace kz9::engine { class GameObject; }

namespace kz9 {

class RoguelikeEvent;
class RoguelikeDecoration;

class RoguelikeBlock : public engine::Component {
public:
    static constexpr int kRowLength = 100;

    std::string TypeName() const override { return "RoguelikeBlock"; }
    bool IsBehaviour() const override { return false; }

    std::int32_t PosX = 0, PosY = 0;
    std::int32_t MapId = 0;
    std::int32_t _layout3Id = 0, _layout4Id = 0, _layout5Id = 0, _layout6Id = 0;
    std::shared_ptr<engine::GameObject> _rootParent;
    std::shared_ptr<engine::GameObject> _layout3, _layout4, _layout5, _layout6;
    bool _isCreateLayout3 = false, _isCreateLayout4 = false, _isCreateLayout5 = false, _isCreateLayout6 = false;
    std::shared_ptr<engine::GameObject> _layout3Brick, _layout4DecorationAfter, _layout5Event, _layout6DecorationBefore;
    std::shared_ptr<RoguelikeEvent> _event;
    std::shared_ptr<RoguelikeDecoration> _decorationAfter, _decorationBefore;

    // The brick table, read once.
    static inline std::optional<BrickConfigs> RBrickConfigs;
    static void initRBrickConfigs();

    // The grid key of a column and row.
    static std::int32_t KeyOf(std::int32_t posX, std::int32_t posY) { return posX + posY * kRowLength; }
    std::int32_t Key() const { return KeyOf(PosX, PosY); }
    // Whether PosX can have a key of its own (0 to 99).
    static bool ValidColumn(std::int32_t posX) { return posX >= 0 && posX < kRowLength; }

    // Places the cell and forgets what its layers held. A column outside 0–99 is refused (false,
    // logged): its key would be a cell of another row.
    bool SetInfo(std::int32_t _posX, std::int32_t _posY, std::int32_t _rInfo);
    // Each returns the new layer object, or null when it exists already or cannot be made.
    std::shared_ptr<engine::GameObject> CreateMoveBlock(std::int32_t curBrickId);
    std::shared_ptr<engine::GameObject> CreateEventBlock();
    std::shared_ptr<engine::GameObject> CreateDecorationAfterBlock();
    std::shared_ptr<engine::GameObject> CreateDecorationBeforeBlock();
    // Layers 3 to 6; any other number is ignored.
    void SetLayoutId(int layout, std::int32_t typeId);
    std::int32_t LayoutId(int layout) const;
    // The brick record of the editor's current brick; null when the table lacks it.
    static const ConfigRogueBrick* GetSpriteInfo();

    void ClearEvent();
    void ClearDecorationAfter();
    void ClearDecorationBefore();
    // All four layers: brick, decoration one, event, decoration two.
    void ClearBlock();

private:
    bool _initLayout();
    std::shared_ptr<engine::GameObject> CreateLayer(int layout, std::int32_t curBrickId);
    void ClearLayer(int layout);
};

}  // namespace kz9
