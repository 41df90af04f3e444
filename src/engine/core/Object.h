#pragma once
// Base of every engine object: a name, an instance id and a destroyed state. Engine objects are held
// by std::shared_ptr; a destroyed object stays addressable (the memory lives while a holder does) and
// reports IsDestroyed(), which scripts see as IsNil.
#include <cstdint>
#include <memory>
#include <string>

namespace kz9::engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    virtual void set_name(std::string name) { name_ = std::move(name); }
    std::int64_t instanceId() const { return id_; }
    bool IsDestroyed() const { return destroyed_; }
    // Full type name for messages ("kz9::MainLua" style is fine; scripts see the exported name).
    virtual std::string TypeName() const;

protected:
    friend class World;
    void MarkDestroyed() { destroyed_ = true; }
    std::string name_;

private:
    std::int64_t id_;
    bool destroyed_ = false;
};

// True when the handle is empty or the object behind it was destroyed.
template <class T>
bool IsNil(const std::shared_ptr<T>& p) {
    return !p || p->IsDestroyed();
}
inline bool IsNil(const Object* p) { return !p || p->IsDestroyed(); }

}  // namespace kz9::engine
