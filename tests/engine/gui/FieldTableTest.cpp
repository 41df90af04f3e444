// For every UI kind: its Lua export, its template kind and the UI clone agree with its field table.
// Each table entry gets a value unlike the default; the template must deliver it, the clone must
// copy it, and scripts must see every script-visible entry under the same name.
#include <gtest/gtest.h>

#include <boost/describe/enumerators.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

#include <optional>
#include <set>
#include <string>

#include "engine/assets/Template.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/CanvasScaler.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/FieldTableCheck.h"
#include "engine/gui/GridLayoutGroup.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/InputField.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "engine/gui/TextEffects.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/ToggleGroup.h"
#include "engine/gui/UiClone.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/TypeInfo.h"

namespace kz9::test {
namespace {

using namespace engine;
namespace json = boost::json;

// The first string is the kind written in templates, the second the name scripts use; some kinds
// have no namespace prefix. A new UI kind is covered only once it has a line here, and it needs at
// least one template setting, since CheckKind refuses an empty set. A failed ASSERT leaves only
// that CheckKind call, so the remaining kinds are still checked. EventSystem goes through the same
// checks except cloning, which CheckKind skips for it.
TEST_F(FieldTableTest, ExportTemplateKindAndCloneAgree) {
    CheckKind<Canvas>("Canvas", "Engine.Canvas");
    CheckKind<CanvasScaler>("CanvasScaler", "Engine.UI.CanvasScaler");
    CheckKind<CanvasGroup>("CanvasGroup", "Engine.CanvasGroup");
    CheckKind<Image>("Image", "Engine.UI.Image");
    CheckKind<RawImage>("RawImage", "Engine.UI.RawImage");
    CheckKind<Text>("Text", "Engine.UI.Text");
    CheckKind<Button>("Button", "Engine.UI.Button");
    CheckKind<Slider>("Slider", "Engine.UI.Slider");
    CheckKind<Toggle>("Toggle", "Engine.UI.Toggle");
    CheckKind<ToggleGroup>("ToggleGroup", "Engine.UI.ToggleGroup");
    CheckKind<Dropdown>("Dropdown", "Engine.UI.Dropdown");
    CheckKind<InputField>("InputField", "Engine.UI.InputField");
    CheckKind<ScrollRect>("ScrollRect", "Engine.UI.ScrollRect");
    CheckKind<GridLayoutGroup>("GridLayoutGroup", "Engine.UI.GridLayoutGroup");
    CheckKind<TextVertical>("TextVertical", "TextVertical");
    CheckKind<TextGradient>("TextGradient", "TextGradient");
    CheckKind<CustomOutline>("CustomOutline", "CustomOutline");
    CheckKind<TextSpacing>("TextSpacing", "TextSpacing");
    CheckKind<EventSystem>("EventSystem", "Engine.EventSystems.EventSystem");
}

TEST_F(FieldTableTest, RectSettingsCloneAndExportAgree) {
    // The node's rectangle: every template entry of RectTransform's table is a "rect" setting.
    json::object rect;
    int nth = 0;
    ForEachField<RectTransform>([&](const auto& e) {
        using V = typename std::remove_cvref_t<decltype(e)>::Value;
        if (!e.inTemplates()) return;
        // Items in braces are evaluated left to right, so ++nth takes effect before the second
        // number is worked out: the first entry gets (0.125, 0.375), the second (0.25, 0.5).
        // Entries thus differ from each other, and x from y, so mixed-up fields would show. The
        // steps are exact in binary.
        if constexpr (std::is_same_v<V, glm::vec2>) rect[e.name] = json::value{0.125 * ++nth, 0.25 + 0.125 * nth};
        else ADD_FAILURE() << e.name << ": no sample for its kind";
    });
    ASSERT_FALSE(rect.empty());
    // Set after the loop, so these values replace any sample the loop stored under the same names.
    // The third number of the position must arrive as z, which is checked through
    // anchoredPosition3D below.
    rect["anchoredPosition"] = json::value{7, 9, 2};
    rect["scale"] = json::value{2, 2, 1};
    json::object node{{"name", "Node"}, {"rect", rect}};
    auto root = Template::Parse(json::serialize(node), "rect")->Instantiate(canvasGo);
    ASSERT_NE(root, nullptr);
    RectTransform* made = RectOf(*root);
    ASSERT_NE(made, nullptr);
    // The comparison object has the same parent, so differences come from the settings and not
    // from the surroundings.
    auto freshGo = GameObject::CreateWith<RectTransform>("Fresh", canvasGo);
    RectTransform* fresh = RectOf(*freshGo);
    ForEachField<RectTransform>([&](const auto& e) {
        if (rect.contains(e.name)) {
            EXPECT_FALSE(Same(e.Get(*made), e.Get(*fresh))) << e.name << " kept its default";
        }
    });
    EXPECT_EQ(made->anchoredPosition3D(), glm::vec3(7, 9, 2));

    auto copy = CloneUiTree(*root, canvasGo);
    RectTransform* c = RectOf(*copy);
    ASSERT_NE(c, nullptr);
    ForEachField<RectTransform>([&](const auto& e) {
        if (e.cloned()) {
            EXPECT_TRUE(Same(e.Get(*c), e.Get(*made))) << e.name << " was not copied";
        }
    });
    // Compares the resulting rectangle too, which depends on the copied fields together and on the
    // parent both share.
    EXPECT_EQ(c->rect(), made->rect());

    CheckExport<RectTransform>("Engine.RectTransform");
    // Only the export is checked for Transform here; the copying of its fields is checked in the
    // next test.
    CheckExport<Transform>("Engine.Transform");
}

TEST_F(FieldTableTest, SceneObjectFieldsCloneAndExportAgree) {
    // A plain object without a RectTransform, to show that the clone also handles ordinary
    // transforms. The axes of each vector differ, so a swapped or lost axis would be noticed.
    auto src = GameObject::Create("Plain", canvasGo);
    src->set_layer(5);
    src->tag = "Marked";
    src->transform().set_localPosition({1, 2, 3});
    src->transform().set_localEulerAngles({10, 20, 30});
    src->transform().set_localScale({2, 3, 4});
    auto copy = CloneUiTree(*src, canvasGo);
    ForEachField<GameObject>([&](const auto& e) {
        if (e.cloned()) {
            EXPECT_TRUE(Same(e.Get(*copy), e.Get(*src))) << e.name << " was not copied";
        }
    });
    ForEachField<Transform>([&](const auto& e) {
        if (e.cloned()) {
            EXPECT_TRUE(Same(e.Get(copy->transform()), e.Get(src->transform()))) << e.name << " was not copied";
        }
    });
    // The loops look only at entries marked as cloned. These direct checks would still fail if
    // layer or tag lost that mark.
    EXPECT_EQ(copy->layer(), 5);
    EXPECT_EQ(copy->tag, "Marked");
    CheckExport<GameObject>("Engine.GameObject");
}

TEST_F(FieldTableTest, TemplateRejectsWhatTheTableDoesNotOffer) {
    // Read-only and computed entries are no settings; a described enum takes only its values.
    struct Case {
        const char* component;
        // Only a part of the message has to match, so the rest of the wording may change.
        const char* error;
    };
    // The last two cases name real settings with bad values: 4 is one past Image's highest type,
    // and "Middle" is no alignment name. For the latter it is enough that the message names the
    // setting.
    const Case cases[] = {
        {R"({"kind": "Canvas", "settings": {"isRootCanvas": true}})", "unknown setting \"isRootCanvas\""},
        {R"({"kind": "Canvas", "settings": {"scaleFactor": 2}})", "unknown setting \"scaleFactor\""},
        {R"({"kind": "Text", "settings": {"preferredWidth": 2}})", "unknown setting \"preferredWidth\""},
        {R"({"kind": "Image", "settings": {"type": 4}})", "out of range"},
        {R"({"kind": "Text", "settings": {"alignment": "Middle"}})", "\"alignment\""},
    };
    // The rectangle's read-only and derived entries are no settings either.
    for (const char* rect : {R"({"rect": {"offsetMin": [1, 2]}})", R"({"rect": {"rect": [0, 0, 1, 1]}})"}) {
        SCOPED_TRACE(rect);
        try {
            Template::Parse(rect, "bad")->Instantiate(canvasGo);
            // Reached only when nothing was thrown, which makes silent acceptance a failure.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("unknown setting"), std::string::npos) << e.what();
        }
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.component);
        // Wraps the component in a minimal node. Parsing happens outside the try, so it has to
        // succeed, and the expected error has to come from Instantiate. In the loop above, either
        // step may throw.
        auto t = Template::Parse(std::string(R"({"rect": {}, "components": [)") + c.component + "]}", "bad");
        try {
            t->Instantiate(canvasGo);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST_F(FieldTableTest, ScriptsCannotStoreAValueOutsideAnEnum) {
    LuaState lua;
    // The name is how the setup chunk finds this object, so the two must match.
    auto go = GameObject::CreateWith<RectTransform>("Pic", canvasGo);
    go->AddComponent<Image>();
    lua.DoString("img = Engine.GameObject.Find('Pic'):GetComponent(Engine.UI.Image)", "setup");
    // Scripts assign enums as plain numbers; 3 is Filled, the highest type Image has.
    lua.DoString("img.type = 3", "ok");
    EXPECT_EQ(go->GetComponent<Image>()->type(), Image::Type::Filled);
    EXPECT_THROW(lua.DoString("img.type = 7", "bad"), LuaError);
    // The refused 7 must leave the earlier value in place, so the range has to be checked before
    // anything is stored.
    EXPECT_EQ(go->GetComponent<Image>()->type(), Image::Type::Filled);
}

}  // namespace
}  // namespace kz9::test
