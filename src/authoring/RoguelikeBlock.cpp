/*
 * Builds and removes the objects a map cell has on layers 3 to 6. SetInfo has to run first,
 * because names, registry keys and the components' data come from PosX, PosY and MapId. The Create
 * methods go through CreateLayer, which finds the layer under the map root, makes the object,
 * sorts it in by key and attaches what its layer needs. The Clear methods go through ClearLayer,
 * which undoes this. The _isCreateLayout flags, not the object pointers, decide whether a layer
 * may be made.
 */
#include "authoring/RoguelikeBlock.h"

#include "authoring/RoguelikeEvent.h"
#include "authoring/RoguelikeRegistry.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"

namespace kz9 {
namespace {

struct LayerInfo {
    const char* layerName;  // the layer object under the map root
    const char* prefix;     // the created objects' names
};

// Callers pass 3 to 6; the table starts at layer 3, so layer 5 reads entry 2, "Event".
const LayerInfo& InfoOf(int layout) {
    static const LayerInfo kLayers[] = {
        {"行走层", "Brick"}, {"装饰一层", "DecorationAfter"}, {"事件层", "Event"}, {"装饰二层", "DecorationBefore"}};
    return kLayers[layout - 3];
}

// Layers 4 and 6 share DecorationMag, so the layer number goes along to tell their equal keys
// apart.
int RegistryIndex(int layout, std::int32_t key) {
    switch (layout) {
        case 3: return BrickMag::GetKeyIndex(key);
        case 5: return EventMag::GetKeyIndex(key);
        default: return DecorationMag::GetKeyIndex(key, layout);
    }
}

void Register(int layout, std::int32_t key, const std::shared_ptr<engine::GameObject>& go) {
    switch (layout) {
        case 3: BrickMag::AddBrick(key, go); break;
        case 5: EventMag::AddBrick(key, go); break;
        default: DecorationMag::AddDecoration(key, go, layout); break;
    }
}

void Unregister(int layout, std::int32_t key) {
    switch (layout) {
        case 3: BrickMag::RemoveBrick(key); break;
        case 5: EventMag::RemoveBrick(key); break;
        default: DecorationMag::RemoveDecoration(key, layout); break;
    }
}

}  // namespace

void RoguelikeBlock::initRBrickConfigs() {
    if (RBrickConfigs) return;
    // The table must exist before the read because the lambda fills it in place. A failed read
    // therefore leaves an empty table, which is not read again until the static reset.
    RBrickConfigs.emplace();
    LoadExcelTable(kBrickTable, [](const std::string& text, const std::string& file, std::vector<DataIssue>& issues) {
        ReadBrickConfigs(text, file, *RBrickConfigs, issues);
    });
}

bool RoguelikeBlock::SetInfo(std::int32_t _posX, std::int32_t _posY, std::int32_t _rInfo) {
    // With 100 keys to a row, column 100 of row 2 would get key 300, the key of column 0 in row 3.
    // A refused call returns before any field changes.
    if (!ValidColumn(_posX)) {
        engine::Console::Error("RoguelikeBlock.SetInfo: column " + std::to_string(_posX) +
                               " is outside 0 to 99 (its key would belong to another row)");
        return false;
    }
    PosX = _posX;
    PosY = _posY;
    MapId = _rInfo;
    // Only ids and flags are reset. Objects and registry entries of an earlier position stay, so
    // ClearBlock belongs before this call, while Key() still names the old cell.
    _layout3Id = _layout4Id = _layout5Id = _layout6Id = 0;
    // Layer 4 too: otherwise a reused cell could never make its decoration again.
    _isCreateLayout3 = _isCreateLayout4 = _isCreateLayout5 = _isCreateLayout6 = false;
    return true;
}

bool RoguelikeBlock::_initLayout() {
    if (engine::IsNil(_rootParent)) {
        engine::Transform* parent = transform().parent();
        engine::Transform* root = parent ? parent->parent() : nullptr;
        _rootParent = root ? root->gameObjectPtr() : nullptr;
        // Layer objects cached under a former root are dropped with it, so the lookups below
        // search the new root.
        _layout3 = _layout4 = _layout5 = _layout6 = nullptr;
    }
    if (!_rootParent) return false;
    auto find = [&](std::shared_ptr<engine::GameObject>& slot, int layout) {
        if (engine::IsNil(slot))
            if (engine::Transform* t = _rootParent->transform().Find(InfoOf(layout).layerName)) slot = t->gameObjectPtr();
        return !engine::IsNil(slot);
    };
    bool all = find(_layout3, 3);
    // find stands before && so that each layer is looked up and cached even when an earlier one is
    // missing.
    all = find(_layout4, 4) && all;
    all = find(_layout5, 5) && all;
    all = find(_layout6, 6) && all;
    return all;
}

std::int32_t RoguelikeBlock::LayoutId(int layout) const {
    switch (layout) {
        case 3: return _layout3Id;
        case 4: return _layout4Id;
        case 5: return _layout5Id;
        case 6: return _layout6Id;
        default: return 0;
    }
}

void RoguelikeBlock::SetLayoutId(int layout, std::int32_t typeId) {
    switch (layout) {
        case 3: _layout3Id = typeId; break;
        case 4: _layout4Id = typeId; break;
        case 5: _layout5Id = typeId; break;
        case 6: _layout6Id = typeId; break;
        default: break;
    }
}

const ConfigRogueBrick* RoguelikeBlock::GetSpriteInfo() {
    initRBrickConfigs();
    auto it = RBrickConfigs->find(RogueLikeDefine::CurBrickId);
    return it == RBrickConfigs->end() ? nullptr : &it->second;
}

std::shared_ptr<engine::GameObject> RoguelikeBlock::CreateLayer(int layout, std::int32_t curBrickId) {
    bool* flags[] = {&_isCreateLayout3, &_isCreateLayout4, &_isCreateLayout5, &_isCreateLayout6};
    bool& created = *flags[layout - 3];
    if (created) return nullptr;
    const LayerInfo& info = InfoOf(layout);
    const std::string cell = std::to_string(PosY) + "_" + std::to_string(PosX);
    // PosX is public and can change without SetInfo, so it is checked again before a key is
    // formed.
    if (!ValidColumn(PosX)) {
        engine::Console::Error("roguelike cell " + cell + ": column outside 0 to 99");
        return nullptr;
    }
    created = true;
    if (!_initLayout()) {
        created = false;
        engine::Console::Error("roguelike cell " + cell + ": the map root lacks the layer objects");
        return nullptr;
    }
    ConfigRogueBrick* brick = nullptr;
    if (layout == 3) {
        initRBrickConfigs();
        auto it = RBrickConfigs->find(curBrickId);
        if (it == RBrickConfigs->end()) {
            // Left created, the cell could never make its brick once the table is mended.
            created = false;
            engine::Console::Error("brick " + std::to_string(curBrickId) + " has no record in " + kBrickTable +
                                   " (cell " + cell + ")");
            return nullptr;
        }
        brick = &it->second;
        // Only the brick's id is known here; layers 4 to 6 get theirs later, when their
        // component's UpdateEvent calls SetLayoutId.
        _layout3Id = brick->BrickId;
    }
    std::shared_ptr<engine::GameObject> layer[] = {_layout3, _layout4, _layout5, _layout6};

    auto go = engine::GameObject::CreateWith<engine::RectTransform>(std::string(info.prefix) + " " + cell);
    go->transform().SetParent(&layer[layout - 3]->transform(), false);
    glm::vec3 at = transform().position();
    if (brick) at.y += static_cast<float>(brick->MoveY);
    // The position must be final before the switch, since RoguelikeEvent::SetDate stores it as its
    // base. A brick with MoveY 20 on a cell at y 300 lands at 320.
    go->transform().set_position(at);

    const std::int32_t key = Key();
    // The index is asked for before Register adds this key, so it comes from the objects
    // registered so far.
    go->transform().SetSiblingIndex(RegistryIndex(layout, key));
    Register(layout, key, go);

    auto image = go->AddComponent<engine::Image>();
    const glm::vec3 scale = transform().localScale();
    // A starting size from the cell's scale; ShowAtlasIcon replaces it with the native size once
    // it finds a sprite.
    if (auto* rect = engine::RectOf(*go)) rect->set_sizeDelta({scale.x, scale.y});

    // The components keep this only as a weak pointer, while the cell holds them by shared
    // pointer, so no ownership cycle forms.
    auto self = std::static_pointer_cast<RoguelikeBlock>(shared_from_this());
    switch (layout) {
        case 3:
            _layout3Brick = go;
            brick->Atlas = FixAtlasName(brick->Atlas);
            ShowAtlasIcon(*image, brick->Atlas, brick->Icon);
            break;
        case 4:
            _layout4DecorationAfter = go;
            _decorationAfter = go->AddComponent<RoguelikeDecoration>();
            _decorationAfter->SetDate(self, PosX, PosY, MapId, 4);
            break;
        case 5:
            _layout5Event = go;
            _event = go->AddComponent<RoguelikeEvent>();
            _event->SetDate(self, PosX, PosY, MapId);
            break;
        case 6:
            _layout6DecorationBefore = go;
            _decorationBefore = go->AddComponent<RoguelikeDecoration>();
            _decorationBefore->SetDate(self, PosX, PosY, MapId, 6);
            break;
    }
    return go;
}

std::shared_ptr<engine::GameObject> RoguelikeBlock::CreateMoveBlock(std::int32_t curBrickId) { return CreateLayer(3, curBrickId); }
std::shared_ptr<engine::GameObject> RoguelikeBlock::CreateDecorationAfterBlock() { return CreateLayer(4, 0); }
std::shared_ptr<engine::GameObject> RoguelikeBlock::CreateEventBlock() { return CreateLayer(5, 0); }
std::shared_ptr<engine::GameObject> RoguelikeBlock::CreateDecorationBeforeBlock() { return CreateLayer(6, 0); }

// Also works on a layer that was never made: there is no object to destroy, and the flag, id and
// registry entry are still reset.
void RoguelikeBlock::ClearLayer(int layout) {
    std::shared_ptr<engine::GameObject>* objects[] = {&_layout3Brick, &_layout4DecorationAfter, &_layout5Event,
                                                      &_layout6DecorationBefore};
    bool* flags[] = {&_isCreateLayout3, &_isCreateLayout4, &_isCreateLayout5, &_isCreateLayout6};
    *flags[layout - 3] = false;
    auto& go = *objects[layout - 3];
    if (!engine::IsNil(go)) engine::DestroyImmediate(go);
    go = nullptr;
    if (layout == 4) _decorationAfter = nullptr;
    if (layout == 5) _event = nullptr;
    if (layout == 6) _decorationBefore = nullptr;
    SetLayoutId(layout, 0);
    Unregister(layout, Key());
}

void RoguelikeBlock::ClearEvent() { ClearLayer(5); }
void RoguelikeBlock::ClearDecorationAfter() { ClearLayer(4); }
void RoguelikeBlock::ClearDecorationBefore() { ClearLayer(6); }

void RoguelikeBlock::ClearBlock() {
    ClearLayer(3);
    ClearLayer(4);
    ClearLayer(5);
    ClearLayer(6);
}

// Restores the header's starting choices and drops the table, so the next use reads the file
// again.
KZ9_STATIC_RESET(RoguelikeBlock) {
    RoguelikeBlock::RBrickConfigs.reset();
    RogueLikeDefine::CurMapId = 101;
    RogueLikeDefine::CurBrickId = 10001;
}

}  // namespace kz9
