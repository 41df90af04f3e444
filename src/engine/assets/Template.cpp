/*
 * Turns JSON text into a checked node tree and builds scene objects from it on demand. Parse runs
 * the recursive shape check once and keeps both the text and the parsed tree; Instantiate reads
 * that tree without repeating the check, which is why Build casts values and indexes arrays
 * freely. Before it makes an object, a second walk looks up the component kinds and the rectangle
 * factory. The root is held inactive while its subtree is made, and a failure on the way destroys
 * it before the exception travels on.
 */
#include "engine/assets/Template.h"

#include <boost/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/assets/TemplateRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace kz9::engine {
namespace json = boost::json;

struct Template::Tree {
    json::value root;
};

namespace {
[[noreturn]] void Fail(const std::string& tmpl, const std::string& path, const std::string& what) {
    throw std::runtime_error("template '" + tmpl + "': " + path + ": " + what);
}

// Numbers a float holds: a template's numbers come from downloaded archives.
bool IsVec(const json::value& v, std::size_t n) {
    if (!v.is_array() || v.as_array().size() != n) return false;
    // The comparison is negated so that NaN would fail as well. 1e39 is a fine double but lies
    // above the float limit of about 3.4e38, so it is refused here instead of overflowing in Num.
    for (auto& e : v.as_array())
        if (!e.is_number() || !(std::fabs(e.to_number<double>()) <= std::numeric_limits<float>::max())) return false;
    return true;
}

// Takes integer and floating JSON numbers alike, so 1 and 1.0 read the same. The narrowing stays
// in range only because IsVec has passed the value first.
float Num(const json::value& v) { return static_cast<float>(v.to_number<double>()); }
glm::vec3 Vec3(const json::value& v) {
    auto& a = v.as_array();
    return {Num(a[0]), Num(a[1]), Num(a[2])};
}

// Must cope with a missing or non-string name, because CheckNode calls it for a child's path
// before that child has been checked.
std::string NodeName(const json::object& o) {
    auto* n = o.if_contains("name");
    return n && n->is_string() ? std::string(n->as_string()) : std::string("GameObject");
}

// Shape check at load time; kinds are checked at instantiation (toolkits may register later).
void CheckNode(const std::string& tmpl, const json::value& v, const std::string& path) {
    if (!v.is_object()) Fail(tmpl, path, "a node must be an object");
    auto& o = v.as_object();
    // Keys outside this list are refused, so a misspelt key stops the load instead of being
    // ignored.
    for (auto& [key, val] : o) {
        if (key == "name") {
            if (!val.is_string()) Fail(tmpl, path, "\"name\" must be a string");
        } else if (key == "active") {
            if (!val.is_bool()) Fail(tmpl, path, "\"active\" must be true or false");
        } else if (key == "layer") {
            if (!val.is_int64() || val.as_int64() < 0 || val.as_int64() > 31)
                Fail(tmpl, path, "\"layer\" must be an integer 0..31");
        } else if (key == "transform") {
            if (!val.is_object()) Fail(tmpl, path, "\"transform\" must be an object");
            for (auto& [tk, tv] : val.as_object()) {
                // A rotation is either three Euler angles or a four-number quaternion, and Build
                // tells them apart by length. Other entry names yield false and are refused.
                bool ok = (tk == "position" || tk == "scale") ? IsVec(tv, 3)
                          : tk == "rotation"                ? IsVec(tv, 3) || IsVec(tv, 4)
                                                            : false;
                if (!ok) Fail(tmpl, path, "bad transform entry \"" + std::string(tk) + "\"");
            }
        } else if (key == "rect") {
            // Only the outer type is checked; the contents are for the rectangle factory to judge.
            if (!val.is_object()) Fail(tmpl, path, "\"rect\" must be an object");
        } else if (key == "components") {
            if (!val.is_array()) Fail(tmpl, path, "\"components\" must be an array");
            for (auto& c : val.as_array()) {
                if (!c.is_object()) Fail(tmpl, path, "a component must be an object");
                auto* kind = c.as_object().if_contains("kind");
                if (!kind || !kind->is_string() || kind->as_string().empty())
                    Fail(tmpl, path, "a component needs a \"kind\" string");
                auto* settings = c.as_object().if_contains("settings");
                if (settings && !settings->is_object()) Fail(tmpl, path, "\"settings\" must be an object");
            }
        } else if (key == "children") {
            if (!val.is_array()) Fail(tmpl, path, "\"children\" must be an array");
        } else {
            Fail(tmpl, path, "unknown key \"" + std::string(key) + "\"");
        }
    }
    // Has to wait until the loop is over, since the two keys may come in either order.
    if (o.contains("transform") && o.contains("rect")) Fail(tmpl, path, "a node has \"transform\" or \"rect\", not both");
    // The loop above has already proved this to be an array. The index counts all siblings: a
    // second child named "Icon" under "Panel" gets the path "Panel/Icon[1]".
    if (auto* ch = o.if_contains("children")) {
        int i = 0;
        for (auto& c : ch->as_array()) {
            std::string childPath = path + "/";
            childPath += c.is_object() ? NodeName(c.as_object()) : "?";
            childPath += "[" + std::to_string(i++) + "]";
            CheckNode(tmpl, c, childPath);
        }
    }
}

// Walks the tree as Build will, but creates nothing, so an unknown kind deep in the tree is found
// before the scene changes. It relies on CheckNode having run: the casts and at("kind") are not
// guarded here.
void CheckKinds(const std::string& tmpl, const json::object& o, const std::string& path) {
    if (o.contains("rect") && !TemplateRegistry::FindRectObjectFactory())
        Fail(tmpl, path, "no UI toolkit is registered for \"rect\" nodes");
    if (auto* comps = o.if_contains("components"))
        for (auto& c : comps->as_array()) {
            std::string kind(c.as_object().at("kind").as_string());
            if (!TemplateRegistry::Find(kind)) Fail(tmpl, path, "unknown component kind \"" + kind + "\"");
        }
    if (auto* ch = o.if_contains("children"))
        for (auto& c : ch->as_array()) CheckKinds(tmpl, c.as_object(), path + "/" + NodeName(c.as_object()));
}

// Gives components without settings a shared object to refer to, so the factory call binds a
// reference in both cases and copies nothing.
const json::object& EmptyObject() {
    static const json::object empty;
    return empty;
}

// Works depth first, parent before children. The root goes out through madeRoot as well as the
// return value, because a throw loses the return value and Instantiate still needs the root to
// clean up.
std::shared_ptr<GameObject> Build(const std::string& tmpl, const json::object& o,
                                  const std::shared_ptr<GameObject>& parent, const std::string& path,
                                  bool isRoot, std::shared_ptr<GameObject>& madeRoot) {
    std::string name = NodeName(o);
    std::shared_ptr<GameObject> go;
    if (auto* rect = o.if_contains("rect")) {
        go = (*TemplateRegistry::FindRectObjectFactory())(name, parent, rect->as_object());
        if (!go) Fail(tmpl, path, "the UI toolkit made no object");
    } else {
        go = GameObject::Create(name, parent);
    }
    // The root stays inactive until the whole tree is built.
    if (isRoot) {
        madeRoot = go;
        go->SetActive(false);
    }
    if (auto* t = o.if_contains("transform")) {
        auto& to = t->as_object();
        if (auto* p = to.if_contains("position")) go->transform().set_localPosition(Vec3(*p));
        if (auto* r = to.if_contains("rotation")) {
            auto& a = r->as_array();
            // The file stores x, y, z, w while glm's constructor takes w first: [0,0,0,1] becomes
            // quat(1,0,0,0), the identity.
            if (a.size() == 4)
                go->transform().set_localRotation(glm::quat(Num(a[3]), Num(a[0]), Num(a[1]), Num(a[2])));
            else
                go->transform().set_localEulerAngles(Vec3(*r));
        }
        if (auto* s = to.if_contains("scale")) go->transform().set_localScale(Vec3(*s));
    }
    if (auto* l = o.if_contains("layer")) go->set_layer(static_cast<int>(l->as_int64()));
    // The root's own flag is left to Instantiate, which applies it after the whole tree is built.
    if (!isRoot)
        if (auto* a = o.if_contains("active")) go->SetActive(a->as_bool());
    // Components come after the node's placement, layer and flag but before its children, so a
    // factory can use the former and will not find the template's child objects yet.
    if (auto* comps = o.if_contains("components"))
        for (auto& c : comps->as_array()) {
            auto& co = c.as_object();
            std::string kind(co.at("kind").as_string());
            auto* settings = co.if_contains("settings");
            // The lookup result is dereferenced directly because CheckKinds has already found this
            // kind. The catch adds the node path and kind to the factory's own message.
            try {
                (*TemplateRegistry::Find(kind))(*go, settings ? settings->as_object() : EmptyObject());
            } catch (const std::exception& e) {
                Fail(tmpl, path, "component \"" + kind + "\": " + e.what());
            }
        }
    if (auto* ch = o.if_contains("children"))
        for (auto& c : ch->as_array())
            Build(tmpl, c.as_object(), go, path + "/" + NodeName(c.as_object()), false, madeRoot);
    return go;
}
}  // namespace

// Defined here because destroying the unique_ptr needs the complete Tree type, which the header
// only declares.
Template::~Template() = default;

std::shared_ptr<Template> Template::Parse(std::string_view text, std::string name) {
    boost::system::error_code ec;
    json::value v = json::parse(text, ec);
    if (ec) throw std::runtime_error("template '" + name + "': not JSON: " + ec.message());
    // A root that is not an object has no name, so it is reported under the path "?".
    CheckNode(name, v, v.is_object() ? NodeName(v.as_object()) : "?");
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<Template> t(new Template());
    t->name_ = std::move(name);
    t->json_ = std::string(text);
    t->tree_ = std::make_unique<Tree>(Tree{std::move(v)});
    return t;
}

std::shared_ptr<GameObject> Template::Instantiate(const std::shared_ptr<GameObject>& parent) const {
    // FreeData drops the tree, so an unloaded template ends here.
    if (!tree_) throw std::runtime_error("template '" + name() + "' was unloaded");
    auto& root = tree_->root.as_object();
    std::string path = NodeName(root);
    CheckKinds(name(), root, path);
    std::shared_ptr<GameObject> go;
    try {
        Build(name(), root, parent, path, true, go);
    } catch (...) {
        // Null when the failure came before the root existed. Otherwise destroying the root takes
        // the partly built children with it.
        if (go) DestroyImmediate(go);
        throw;
    }
    // A missing flag means active. This is the last step, when every child and component is in
    // place.
    auto* active = root.if_contains("active");
    go->SetActive(!active || active->as_bool());
    return go;
}

void Template::FreeData() {
    tree_.reset();
    json_.clear();
}

}  // namespace kz9::engine
