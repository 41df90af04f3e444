/*
 * Keeps a list of transform paths and answers whether a given path may be moved. Each edit raises
 * the version, which tells holders of derived results to work them out again.
 */
#include "engine/animation/AvatarMask.h"

#include <algorithm>
#include <stdexcept>

namespace kz9::engine {

void AvatarMask::AddTransformPath(const std::string& path, bool recursive) {
    entries_.push_back({path, recursive, true});
    ++version_;
}

void AvatarMask::RemoveTransformPath(const std::string& path) {
    // Drops every entry with this path, since adding does not check for duplicates. Later entries
    // move down, so indices read before are stale.
    std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
    ++version_;
}

const AvatarMask::Entry& AvatarMask::At(int index) const {
    if (index < 0 || index >= transformCount()) throw std::out_of_range("mask entry index out of range");
    return entries_[index];
}

std::string AvatarMask::GetTransformPath(int index) const { return At(index).path; }
bool AvatarMask::GetTransformActive(int index) const { return At(index).active; }

void AvatarMask::SetTransformActive(int index, bool active) {
    // Called just for its range check; it throws before anything is changed.
    At(index);
    entries_[index].active = active;
    ++version_;
}

// One active match is enough. Inactive entries admit nothing but still count as entries, so a mask
// whose entries are all inactive blocks every path. The test for '/' keeps "arm" from admitting
// "armor".
bool AvatarMask::Admits(const std::string& path) const {
    if (entries_.empty()) return true;
    for (const auto& e : entries_) {
        if (!e.active) continue;
        if (path == e.path) return true;
        // Below the entry: "" is the root and holds every path; otherwise "arm" holds "arm/hand".
        if (e.recursive && (e.path.empty() || (path.size() > e.path.size() && path.compare(0, e.path.size(), e.path) == 0 &&
                                               path[e.path.size()] == '/')))
            return true;
    }
    return false;
}

}  // namespace kz9::engine
