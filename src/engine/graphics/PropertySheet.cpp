/*
 * Interns property names as ids and keeps values in vectors sorted by id. Names are added but not
 * removed, so an id stays good for the life of the process. Setting, finding and removing share
 * one binary search, which relies on the order that Set keeps.
 */
#include "engine/graphics/PropertySheet.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>

namespace kz9::engine {

namespace {
// Looked up by string_view, so a name that is already known costs a hash and no allocation.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct Names {
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> ids;
    std::deque<std::string> names;  // stable references
};
Names& Table() {
    static Names t;
    return t;
}
}  // namespace

int PropertyToID(std::string_view name) {
    auto& t = Table();
    if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
    // The next id is the count so far: the first name gets 0, the second 1, so an id is also the
    // index into names.
    const int id = static_cast<int>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return id;
}

// Unknown ids give a reference to one shared empty string.
const std::string& PropertyName(int id) {
    static const std::string none;
    auto& t = Table();
    return id >= 0 && static_cast<std::size_t>(id) < t.names.size() ? t.names[static_cast<std::size_t>(id)] : none;
}

namespace {
auto LowerBound(auto& values, int id) {
    return std::lower_bound(values.begin(), values.end(), id, [](const auto& p, int k) { return p.first < k; });
}
}  // namespace

void PropertySheet::Set(int id, PropertyValue v) {
    auto it = LowerBound(values_, id);
    // An existing value is replaced whatever its type; otherwise inserting at the found place
    // keeps the order.
    if (it != values_.end() && it->first == id) it->second = std::move(v);
    else values_.insert(it, {id, std::move(v)});
}

const PropertyValue* PropertySheet::Find(int id) const {
    auto it = LowerBound(values_, id);
    return it != values_.end() && it->first == id ? &it->second : nullptr;
}

void PropertySheet::Remove(int id) {
    auto it = LowerBound(values_, id);
    if (it != values_.end() && it->first == id) values_.erase(it);
}

}  // namespace kz9::engine
