#pragma once
// The components on a roguelike cell's event and decoration objects: which event they show and the
// sprite of its record.
#include <cstdint>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "authoring/RoguelikeConfigs.h"
#include "engine/core/Component.h"

namespace kz9 {

class RoguelikeBlock;

class RoguelikeEvent : public engine::Component {
public:
    // Monster lairs and player mirror images stand this far above their cell.
    static constexpr float kRaise = 90.f;

    std::string TypeName() const override { return "RoguelikeEvent"; }
    bool IsBehaviour() const override { return false; }

    std::weak_ptr<RoguelikeBlock> Block;
    std::int32_t mapID = 0, PosX = 0, PosY = 0;
    std::int32_t EventID = 0;

    // The event table (7 columns), read once.
    static inline std::optional<EventConfigs> REventConfigs;
    static void initREventConfigs();

    // Also takes the object's present position as the one the raise is measured from.
    void SetDate(const std::shared_ptr<RoguelikeBlock>& _block, std::int32_t posX, std::int32_t posY, std::int32_t mapid);
    void SetEventId(std::int32_t id) { EventID = id; }
    // Shows the event's sprite; an id without a record is logged and changes nothing.
    void UpdateEvent();
    void ClearEvent();

private:
    glm::vec3 base_{0.f};
};

class RoguelikeDecoration : public engine::Component {
public:
    std::string TypeName() const override { return "RoguelikeDecoration"; }
    bool IsBehaviour() const override { return false; }

    std::weak_ptr<RoguelikeBlock> Block;
    std::int32_t mapID = 0, PosX = 0, PosY = 0;
    std::int32_t EventID = 0;
    std::int32_t LayoutIndex = 4;  // 4 (after) or 6 (before)

    // The decoration table (6 columns of the event file), read once.
    static inline std::optional<EventConfigs> REventConfigs;
    static void initREventConfigs();

    void SetDate(const std::shared_ptr<RoguelikeBlock>& _block, std::int32_t posX, std::int32_t posY, std::int32_t mapid,
                 std::int32_t layout);
    void SetEventId(std::int32_t id) { EventID = id; }
    void UpdateEvent();
    // Clears this decoration's own layer of the cell; the other decoration stays.
    void ClearEvent();
};

}  // namespace kz9
