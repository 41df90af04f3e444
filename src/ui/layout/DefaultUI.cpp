/*
 * Builds UI objects in code and restyles existing texts. Creation goes in layers: a bare
 * rectangle, then a text with default values, then the same text placed under a parent. The
 * styling helpers each overwrite only some properties, so the order in which they are combined
 * decides the final look. The fonts are read from CommonVar at each call.
 */
#include "ui/layout/DefaultUI.h"

#include "base/CommonVar.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Font.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"

namespace kz9 {

using namespace engine;

std::shared_ptr<GameObject> DefaultUI::CreateUIElementRoot(const std::string& name, glm::vec2 size) {
    auto go = GameObject::CreateWith<RectTransform>(name);
    RectOf(*go)->set_sizeDelta(size);
    return go;
}

std::shared_ptr<GameObject> DefaultUI::CreateText(int fontSize) {
    auto go = CreateUIElementRoot("Text", defaultTextSize);
    auto text = go->AddComponent<Text>();
    text->set_fontSize(fontSize);
    text->set_text("New Text");
    text->raycastTarget = false;
    text->set_supportRichText(false);
    text->set_verticalOverflow(VerticalWrapMode::Overflow);
    SetDefaultTextValues(*text);
    return go;
}

std::shared_ptr<Text> DefaultUI::CreateText(GameObject& parent, int fontSize) {
    auto go = CreateText(fontSize);
    go->set_layer(kUiLayer);
    auto text = go->GetComponent<Text>();
    text->set_alignment(TextAnchor::MiddleCenter);
    // Scale and position are relative to the parent, so they are set once the parent is in place.
    go->transform().SetParent(&parent.transform(), false);
    go->transform().set_localScale({1, 1, 1});
    go->transform().set_localPosition({0, 0, 0});
    return text;
}

// Replaces colour and font but leaves the size, so a custom colour has to be set after this call.
void DefaultUI::SetDefaultTextValues(Text& text) {
    text.set_color(defaultTextColor);
    text.set_font(CommonVar::GameFont);
}

void DefaultUI::SetTextTitleFont(Text& text) { text.set_font(CommonVar::TitleFont); }

void DefaultUI::SetTextSizeAndColor(Text& text, const Color& color, int size) {
    text.set_color(color);
    text.set_fontSize(size);
}

void DefaultUI::SetTextStyle(GameObject& object, const std::string& colorStr, int size, bool isTitle) {
    // Parsed once for all the texts; the result is empty when the string is no colour.
    auto color = ParseHtmlColor(colorStr);
    for (auto& text : object.GetComponentsInChildren<Text>(true)) {
        text->set_fontSize(size);
        if (isTitle) SetTextTitleFont(*text);
        else SetDefaultTextValues(*text);
        // Comes last because the default values reset the colour to white. Without a valid colour,
        // a title keeps the colour it had and any other text ends up white.
        if (color) text->set_color(*color);
    }
}

// The layer is left as created, unlike that of a text made under a parent.
std::shared_ptr<Image> DefaultUI::CreateImage(GameObject& parent, const std::string& /*atlasName*/,
                                              const std::string& /*spriteName*/) {
    auto go = GameObject::CreateWith<RectTransform>("Image");
    auto image = go->AddComponent<Image>();
    image->raycastTarget = false;
    go->transform().SetParent(&parent.transform(), false);
    return image;
}

}  // namespace kz9
