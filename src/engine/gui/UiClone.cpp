#include "engine/gui/UiClone.h"

#include <map>

#include "engine/core/GameObject.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"

namespace kz9::engine {

namespace {

struct CloneMap {
    std::map<const Component*, std::shared_ptr<Component>> components;
    std::map<const Transform*, Transform*> transforms;
    template <class T>
    std::shared_ptr<T> Map(const std::shared_ptr<T>& c) const {
        if (!c) return nullptr;
        auto it = components.find(c.get());
        return it == components.end() ? c : std::dynamic_pointer_cast<T>(it->second);
    }
    RectTransform* Map(RectTransform* t) const {
        if (!t) return nullptr;
        auto it = transforms.find(t);
        return it == transforms.end() ? t : dynamic_cast<RectTransform*>(it->second);
    }
};

void CopyGraphic(const Graphic& s, Graphic& d) {
    d.set_color(s.color());
    if (s.hasOwnMaterial()) d.set_material(s.material());
    d.raycastTarget = s.raycastTarget;
    d.set_enabled(s.enabled());
}

void CopySelectable(const Selectable& s, Selectable& d) {
    d.set_interactable(s.interactable());
    d.targetGraphic = s.targetGraphic;  // remapped later
    d.set_enabled(s.enabled());
}

std::shared_ptr<Component> CloneComponent(const Component& c, GameObject& go) {
    if (auto* s = dynamic_cast<const Text*>(&c)) {
        auto d = go.AddComponent<Text>();
        CopyGraphic(*s, *d);
        d->set_font(s->font()); d->set_fontSize(s->fontSize()); d->set_lineSpacing(s->lineSpacing());
        d->set_alignment(s->alignment()); d->set_supportRichText(s->supportRichText());
        d->set_horizontalOverflow(s->horizontalOverflow()); d->set_verticalOverflow(s->verticalOverflow());
        d->set_fontStyle(s->fontStyle()); d->set_text(s->text());
        return d;
    }
    if (auto* s = dynamic_cast<const Image*>(&c)) {
        auto d = go.AddComponent<Image>();
        CopyGraphic(*s, *d);
        d->set_sprite(s->sprite()); d->set_type(s->type()); d->set_fillMethod(s->fillMethod());
        d->set_fillAmount(s->fillAmount()); d->preserveAspect = s->preserveAspect;
        return d;
    }
    if (auto* s = dynamic_cast<const RawImage*>(&c)) {
        auto d = go.AddComponent<RawImage>();
        CopyGraphic(*s, *d);
        d->set_texture(s->texture()); d->set_uvRect(s->uvRect());
        return d;
    }
    if (auto* s = dynamic_cast<const Toggle*>(&c)) {
        auto d = go.AddComponent<Toggle>();
        CopySelectable(*s, *d);
        d->graphic = s->graphic;
        d->SetIsOnWithoutNotify(s->isOn());
        return d;
    }
    if (auto* s = dynamic_cast<const Button*>(&c)) {
        auto d = go.AddComponent<Button>();
        CopySelectable(*s, *d);
        return d;
    }
    if (auto* s = dynamic_cast<const ScrollRect*>(&c)) {
        auto d = go.AddComponent<ScrollRect>();
        d->content = s->content; d->viewport = s->viewport; d->horizontal = s->horizontal;
        d->vertical = s->vertical; d->movementType = s->movementType; d->scrollSensitivity = s->scrollSensitivity;
        return d;
    }
    if (auto* s = dynamic_cast<const CanvasGroup*>(&c)) {
        auto d = go.AddComponent<CanvasGroup>();
        d->alpha = s->alpha; d->interactable = s->interactable; d->blocksRaycasts = s->blocksRaycasts;
        d->ignoreParentGroups = s->ignoreParentGroups;
        return d;
    }
    if (auto* s = dynamic_cast<const Canvas*>(&c)) {
        auto d = go.AddComponent<Canvas>();
        d->renderMode = s->renderMode; d->sortingOrder = s->sortingOrder; d->overrideSorting = s->overrideSorting;
        return d;
    }
    return nullptr;
}

std::shared_ptr<GameObject> CloneNode(const GameObject& src, const std::shared_ptr<GameObject>& parent, CloneMap& map) {
    auto* srcRect = RectOf(src);
    auto go = srcRect ? GameObject::CreateWith<RectTransform>(src.name(), parent) : GameObject::Create(src.name(), parent);
    go->SetActive(false);  // components are added quietly and wake when the copy is complete
    go->set_layer(src.layer());
    go->tag = src.tag;
    map.transforms[&src.transform()] = &go->transform();
    if (auto* r = RectOf(*go); r && srcRect) {
        r->set_anchorMin(srcRect->anchorMin());
        r->set_anchorMax(srcRect->anchorMax());
        r->set_pivot(srcRect->pivot());
        r->set_sizeDelta(srcRect->sizeDelta());
        r->set_anchoredPosition3D(srcRect->anchoredPosition3D());
    } else {
        go->transform().set_localPosition(src.transform().localPosition());
    }
    go->transform().set_localRotation(src.transform().localRotation());
    go->transform().set_localScale(src.transform().localScale());
    for (auto& c : src.components())
        if (!c->IsDestroyed())
            if (auto d = CloneComponent(*c, *go)) map.components[c.get()] = d;
    for (Transform* child : src.transform().children()) CloneNode(child->gameObject(), go, map);
    return go;
}

void Remap(GameObject& go, const CloneMap& map) {
    for (auto& c : go.components()) {
        if (auto* s = dynamic_cast<Selectable*>(c.get())) s->targetGraphic = map.Map(s->targetGraphic);
        if (auto* t = dynamic_cast<Toggle*>(c.get())) t->graphic = map.Map(t->graphic);
        if (auto* s = dynamic_cast<ScrollRect*>(c.get())) {
            s->content = map.Map(s->content);
            s->viewport = map.Map(s->viewport);
        }
    }
    for (Transform* child : go.transform().children()) Remap(child->gameObject(), map);
}

void RestoreActive(GameObject& copy, const GameObject& src) {
    auto& dc = copy.transform().children();
    auto& sc = src.transform().children();
    for (std::size_t i = 0; i < dc.size() && i < sc.size(); ++i) RestoreActive(dc[i]->gameObject(), sc[i]->gameObject());
    copy.SetActive(src.activeSelf());
}

}  // namespace

std::shared_ptr<GameObject> CloneUiTree(const GameObject& source, const std::shared_ptr<GameObject>& parent) {
    CloneMap map;
    auto root = CloneNode(source, parent, map);
    Remap(*root, map);
    RestoreActive(*root, source);
    return root;
}

}  // namespace kz9::engine
