/*
 * Keeps the grid's layer objects in sorted maps, so that a key's rank can serve as its sibling
 * index. The static structs share one pattern: adding creates the map on first use, while
 * removing, clearing and ranking accept a map that does not exist yet. The maps are class-wide
 * state and hold shared ownership of their objects until an entry is replaced, removed, cleared or
 * reset.
 */
#include "authoring/RoguelikeRegistry.h"

#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"

namespace kz9 {

// The lookup comes first because the tree's insert leaves an existing key's value unchanged.
// Replacing gives up this map's reference to the old object and does not alter any rank.
void KeyRegistry::Add(std::int32_t key, std::shared_ptr<engine::GameObject> value) {
    auto it = tree_.find(key);
    if (it != tree_.end()) it->second = std::move(value);
    else tree_.insert({key, std::move(value)});
}

void KeyRegistry::Remove(std::int32_t key) { tree_.erase(key); }

std::shared_ptr<engine::GameObject> KeyRegistry::Find(std::int32_t key) const {
    auto it = tree_.find(key);
    return it == tree_.end() ? nullptr : it->second;
}

namespace {
KeyRegistry& Made(std::optional<KeyRegistry>& r) {
    if (!r) r.emplace();
    return *r;
}
// A map not yet created ranks like an empty one. With keys 5, 9 and 12 registered, 9 gives 1 and
// the unregistered 10 gives 2.
int IndexIn(const std::optional<KeyRegistry>& r, std::int32_t key) { return r ? r->IndexOf(key) : 0; }
// Returns the address of the optional rather than of the registry, so that AddDecoration can
// create the map through it.
std::optional<KeyRegistry>* DecorationList(int layoutIndex) {
    if (layoutIndex == 4) return &DecorationMag::decorationDir;
    if (layoutIndex == 6) return &DecorationMag::decorationDir2;
    return nullptr;
}
}  // namespace

void BrickMag::initDic() { Made(brickDir); }
void BrickMag::AddBrick(std::int32_t key, std::shared_ptr<engine::GameObject> value) { Made(brickDir).Add(key, std::move(value)); }
void BrickMag::RemoveBrick(std::int32_t key) { if (brickDir) brickDir->Remove(key); }
// Empties the map but leaves it created; only the static reset below returns it to the uncreated
// state.
void BrickMag::clearDic() { if (brickDir) brickDir->Clear(); }
int BrickMag::GetKeyIndex(std::int32_t key) { return IndexIn(brickDir, key); }

void EventMag::initDic() { Made(eventDir); }
void EventMag::AddBrick(std::int32_t key, std::shared_ptr<engine::GameObject> value) { Made(eventDir).Add(key, std::move(value)); }
void EventMag::RemoveBrick(std::int32_t key) { if (eventDir) eventDir->Remove(key); }
void EventMag::clearDic() { if (eventDir) eventDir->Clear(); }
int EventMag::GetKeyIndex(std::int32_t key) { return IndexIn(eventDir, key); }

void DecorationMag::initDic() {
    Made(decorationDir);
    Made(decorationDir2);
}
void DecorationMag::AddDecoration(std::int32_t key, std::shared_ptr<engine::GameObject> value, int layoutIndex) {
    if (auto* r = DecorationList(layoutIndex)) Made(*r).Add(key, std::move(value));
}
void DecorationMag::RemoveDecoration(std::int32_t key, int layoutIndex) {
    if (auto* r = DecorationList(layoutIndex); r && *r) (*r)->Remove(key);
}
void DecorationMag::clearDecoration() {
    if (decorationDir) decorationDir->Clear();
    if (decorationDir2) decorationDir2->Clear();
}
int DecorationMag::GetKeyIndex(std::int32_t key, int layoutIndex) {
    auto* r = DecorationList(layoutIndex);
    return r ? IndexIn(*r, key) : 0;
}

KZ9_STATIC_RESET(RoguelikeRegistry) {
    BrickMag::brickDir.reset();
    EventMag::eventDir.reset();
    DecorationMag::decorationDir.reset();
    DecorationMag::decorationDir2.reset();
}

}  // namespace kz9
