#pragma once
// A multicast handler: UI events (a button's click, a slider's value change) and the handler fields
// scripts fill. Each entry may carry a key, the identity of the function behind it (the binding layer
// uses the Lua function's identity), so the same function can be removed again. Invocation walks a
// copy, so a handler may add or remove handlers while it runs.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kz9::engine {

template <class Signature>
class Delegate;

template <class... Args>
class Delegate<void(Args...)> {
public:
    using Fn = std::function<void(Args...)>;
    using Key = std::uintptr_t;

    Delegate() = default;
    Delegate(Fn fn) { Set(std::move(fn)); }  // NOLINT: assigning a function replaces the handlers

    // Replaces every handler by this one (an empty function clears).
    void Set(Fn fn, Key key = 0) {
        entries_.clear();
        if (fn) entries_.push_back({next_++, key, std::move(fn)});
    }
    Delegate& operator=(Fn fn) { Set(std::move(fn)); return *this; }
    // Returns a token for RemoveToken.
    int Add(Fn fn, Key key = 0) {
        if (!fn) return 0;
        entries_.push_back({next_, key, std::move(fn)});
        return next_++;
    }
    // Removes the last handler added with this key (a delegate "-=").
    bool Remove(Key key) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->key == key) { entries_.erase(std::next(it).base()); return true; }
        return false;
    }
    bool RemoveToken(int token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->token == token) { entries_.erase(it); return true; }
        return false;
    }
    void Clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    explicit operator bool() const { return !entries_.empty(); }

    void operator()(Args... args) const { Invoke(args...); }
    void Invoke(Args... args) const {
        if (entries_.empty()) return;
        auto copy = entries_;
        for (auto& e : copy) e.fn(args...);
    }

private:
    struct Entry {
        int token;
        Key key;
        Fn fn;
    };
    std::vector<Entry> entries_;
    int next_ = 1;
};

}  // namespace kz9::engine
