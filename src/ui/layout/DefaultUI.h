#pragma once
// Texts and images built in code with the game's fonts (CommonVar.GameFont and TitleFont).
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Color.h"

namespace kz9::engine {
class GameObject;
class Image;
class Text;
}  // namespace kz9::engine

namespace kz9 {

struct DefaultUI {
    static constexpr float defaultTextWidth = 200, defaultTextHeight = 42;
    static constexpr float kWidth = 160, kThickHeight = 40, kThinHeight = 20;
    static constexpr int TextDefaultFontSize = 20;
    static constexpr int kUiLayer = 5;  // the layer named "UI"
    static inline const glm::vec2 defaultTextSize{defaultTextWidth, defaultTextHeight};
    static inline const engine::Color defaultTextColor = engine::Color::white();
    static inline const glm::vec2 s_ThickElementSize{kWidth, kThickHeight};
    static inline const glm::vec2 s_ThinElementSize{kWidth, kThinHeight};
    static inline const glm::vec2 s_ImageElementSize{100, 100};
    static inline const engine::Color s_DefaultSelectableColor{1, 1, 1, 1};
    static inline const engine::Color s_PanelColor{1, 1, 1, 0.392f};

    // A new scene object with a UI rectangle of that size.
    static std::shared_ptr<engine::GameObject> CreateUIElementRoot(const std::string& name, glm::vec2 size);
    // "Text" holding "New Text": no pointer hits, no rich text, vertical overflow, default values.
    static std::shared_ptr<engine::GameObject> CreateText(int fontSize);
    // The same, centred on the "UI" layer under `parent` at (0, 0, 0) with scale 1.
    static std::shared_ptr<engine::Text> CreateText(engine::GameObject& parent, int fontSize);
    static void SetDefaultTextValues(engine::Text& text);
    static void SetTextTitleFont(engine::Text& text);
    static void SetTextSizeAndColor(engine::Text& text, const engine::Color& color, int size);
    // Every text under `object`, inactive ones too: size, title or default font, and the colour
    // when colorStr is an HTML colour ("#rgb", "#rrggbbaa", "red").
    static void SetTextStyle(engine::GameObject& object, const std::string& colorStr, int size, bool isTitle);
    // "Image" under `parent`, taking no pointer hits. The host has no sprite atlases, so no picture
    // is set: scripts assign the sprite.
    static std::shared_ptr<engine::Image> CreateImage(engine::GameObject& parent, const std::string& atlasName,
                                                      const std::string& spriteName);
};

}  // namespace kz9
