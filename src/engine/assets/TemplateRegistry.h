#pragma once
// Scene-object templates are JSON node trees (see docs/formats.md):
//   { "name": "Panel", "active": true, "layer": 5,
//     "transform": { "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1] },
//     "rect": { ...settings of the UI toolkit's rectangle... },      (instead of "transform")
//     "components": [ { "kind": "Image", "settings": { ... } } ],
//     "children": [ { ...node... } ] }
// A component kind name maps to a factory that adds the component to the new object and applies its
// settings. Toolkits register their kinds from their own .cpp files:
//   static kz9::engine::TemplateKindRegistrar reg("Image", [](GameObject& go, const boost::json::object& s) {...});
// A factory reports bad settings by throwing; instantiation then fails with the node's path.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace boost::json { class object; }

namespace kz9::engine {

class GameObject;

class TemplateRegistry {
public:
    using ComponentFactory = std::function<void(GameObject&, const boost::json::object& settings)>;
    // Makes the object of a node that has "rect": creates it (with the toolkit's rectangle transform)
    // under `parent` (null = scene root) and applies the rectangle settings.
    using RectObjectFactory = std::function<std::shared_ptr<GameObject>(
        const std::string& name, const std::shared_ptr<GameObject>& parent, const boost::json::object& rect)>;

    // A later registration of the same kind replaces the earlier one.
    static void Register(const std::string& kind, ComponentFactory factory);
    static void SetRectObjectFactory(RectObjectFactory factory);
    static bool Has(const std::string& kind);
    static bool HasRectObjectFactory();
    static std::vector<std::string> Kinds();  // sorted
    // Used by instantiation; null when the kind is unknown.
    static const ComponentFactory* Find(const std::string& kind);
    static const RectObjectFactory* FindRectObjectFactory();
};

struct TemplateKindRegistrar {
    TemplateKindRegistrar(const char* kind, TemplateRegistry::ComponentFactory factory) {
        TemplateRegistry::Register(kind, std::move(factory));
    }
};

}  // namespace kz9::engine
