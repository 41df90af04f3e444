#pragma once
// Shader property values keyed by interned property id: what materials, per-draw property sets and
// the global properties hold. A draw looks a property up in its set, then its material, then the
// globals.
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace kz9::engine {

class Texture;
class GraphicsBuffer;

using PropertyValue = std::variant<float, glm::vec4, glm::mat4, std::shared_ptr<Texture>,
                                   std::shared_ptr<GraphicsBuffer>>;

// The id of a property name, the same for the whole process; ids are small and dense.
int PropertyToID(std::string_view name);
const std::string& PropertyName(int id);

class PropertySheet {
public:
    void Set(int id, PropertyValue v);
    const PropertyValue* Find(int id) const;
    bool Has(int id) const { return Find(id) != nullptr; }
    void Remove(int id);
    void Clear() { values_.clear(); }
    bool empty() const { return values_.empty(); }
    // (id, value) in id order.
    const std::vector<std::pair<int, PropertyValue>>& values() const { return values_; }

    template <class T>
    const T* Get(int id) const {
        const PropertyValue* v = Find(id);
        return v ? std::get_if<T>(v) : nullptr;
    }

private:
    std::vector<std::pair<int, PropertyValue>> values_;  // sorted by id; sheets are small
};

}  // namespace kz9::engine
