#pragma once
// A small map whose keys compare ignoring ASCII letter case, kept in insertion order (the order the
// members are written in). Records hold a handful of keys, so a linear scan beats hashing.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kz9 {

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

template <class V>
class QvKeyMap {
public:
    using Entry = std::pair<std::string, V>;

    V* Find(std::string_view key) {
        for (auto& e : entries_)
            if (EqualsIgnoreCase(e.first, key)) return &e.second;
        return nullptr;
    }
    const V* Find(std::string_view key) const { return const_cast<QvKeyMap*>(this)->Find(key); }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // Replaces the value of a key already present (keeping its first spelling), else appends.
    void Set(std::string_view key, V value) {
        if (V* v = Find(key))
            *v = std::move(value);
        else
            entries_.emplace_back(std::string(key), std::move(value));
    }
    // Appends; false (and nothing changes) when the key is already present.
    bool Add(std::string_view key, V value) {
        if (Find(key)) return false;
        entries_.emplace_back(std::string(key), std::move(value));
        return true;
    }
    bool Remove(std::string_view key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (EqualsIgnoreCase(it->first, key)) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    void Clear() { entries_.clear(); }
    std::size_t Count() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace kz9
