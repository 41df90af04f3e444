/*
 * Shows a chosen event or decoration on the object the cell made for it. The cell calls SetDate
 * right after adding the component; then SetEventId picks the id, and UpdateEvent looks up its
 * record, reports the id to the cell and shows the icon. ClearEvent goes back to the cell, which
 * destroys the object. The two classes keep separate tables, since each reads the same file with
 * its own columns.
 */
#include "authoring/RoguelikeEvent.h"

#include "authoring/RoguelikeBlock.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/gui/Image.h"

namespace kz9 {
namespace {

// The record of `id`, its atlas name mended in the cache; null (logged) when the table lacks it.
ConfigRoguelikeEvent* Record(EventConfigs& table, std::int32_t id) {
    auto it = table.find(id);
    if (it == table.end()) {
        engine::Console::Error("请检查配置，出现没法检测的事件：" + std::to_string(id));
        return nullptr;
    }
    it->second.Atlas = FixAtlasName(it->second.Atlas);
    return &it->second;
}

void ShowIcon(engine::Component& c, const ConfigRoguelikeEvent& record) {
    if (auto image = c.gameObject().GetComponent<engine::Image>()) ShowAtlasIcon(*image, record.Atlas, record.Icon);
}

}  // namespace

void RoguelikeEvent::initREventConfigs() {
    if (REventConfigs) return;
    REventConfigs.emplace();
    LoadExcelTable(kEventTable, [](const std::string& text, const std::string& file, std::vector<DataIssue>& issues) {
        ReadEventConfigs(text, file, *REventConfigs, issues);
    });
}

void RoguelikeEvent::SetDate(const std::shared_ptr<RoguelikeBlock>& _block, std::int32_t posX, std::int32_t posY,
                             std::int32_t mapid) {
    Block = _block;
    PosX = posX;
    PosY = posY;
    mapID = mapid;
    // CreateLayer has set the final position by now; calling this after a raise would take the
    // raised height as the base.
    base_ = transform().position();
}

void RoguelikeEvent::UpdateEvent() {
    initREventConfigs();
    const ConfigRoguelikeEvent* record = Record(*REventConfigs, EventID);
    if (!record) return;
    // From the placed position, so that showing the event again does not raise it further.
    glm::vec3 at = base_;
    // At a base y of 300, types 1 and 7 show at 390, and a later change to another type brings the
    // object back to 300.
    if (record->type == 1 || record->type == 7) at.y += kRaise;
    transform().set_position(at);
    if (auto cell = Block.lock()) cell->SetLayoutId(5, EventID);
    ShowIcon(*this, *record);
}

void RoguelikeEvent::ClearEvent() {
    auto cell = Block.lock();
    // This destroys the object the component sits on, so nothing after it may use the component's
    // members.
    if (cell && !cell->IsDestroyed()) cell->ClearEvent();
}

void RoguelikeDecoration::initREventConfigs() {
    if (REventConfigs) return;
    REventConfigs.emplace();
    LoadExcelTable(kEventTable, [](const std::string& text, const std::string& file, std::vector<DataIssue>& issues) {
        ReadDecorationConfigs(text, file, *REventConfigs, issues);
    });
}

void RoguelikeDecoration::SetDate(const std::shared_ptr<RoguelikeBlock>& _block, std::int32_t posX, std::int32_t posY,
                                  std::int32_t mapid, std::int32_t layout) {
    Block = _block;
    PosX = posX;
    PosY = posY;
    mapID = mapid;
    LayoutIndex = layout;
}

void RoguelikeDecoration::UpdateEvent() {
    initREventConfigs();
    const ConfigRoguelikeEvent* record = Record(*REventConfigs, EventID);
    if (!record) return;
    // Unlike events, decorations keep their height; LayoutIndex decides whether the id is stored
    // for layer 4 or 6.
    if (auto cell = Block.lock()) cell->SetLayoutId(LayoutIndex, EventID);
    ShowIcon(*this, *record);
}

void RoguelikeDecoration::ClearEvent() {
    auto cell = Block.lock();
    if (!cell || cell->IsDestroyed()) return;
    if (LayoutIndex == 4) cell->ClearDecorationAfter();
    else if (LayoutIndex == 6) cell->ClearDecorationBefore();
}

KZ9_STATIC_RESET(RoguelikeEvent) {
    RoguelikeEvent::REventConfigs.reset();
    RoguelikeDecoration::REventConfigs.reset();
}

}  // namespace kz9
