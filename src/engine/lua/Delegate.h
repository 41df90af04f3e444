#pragma once
// A multicast handler, as the host's event fields hold them. Entries carry an identity key so that
// a handler added from a script can be removed again by passing the same function (the binding
// layer keys Lua functions by their Lua identity). No Lua headers here: host classes use it freely.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kz9::engine {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    using Fn = std::function<R(A...)>;
    struct Entry {
        Fn fn;
        const void* key = nullptr;  // null: a host function, removable only by Clear
    };

    Delegate() = default;
    Delegate(std::nullptr_t) {}
    template <class F>
        requires(std::is_invocable_r_v<R, F&, A...> && !std::is_same_v<std::decay_t<F>, Delegate> &&
                 !std::is_same_v<std::decay_t<F>, std::nullptr_t>)
    Delegate(F f) {
        entries_.push_back({Fn(std::move(f)), nullptr});
    }
    Delegate(Fn fn, const void* key) {
        if (fn) entries_.push_back({std::move(fn), key});
    }

    explicit operator bool() const { return !entries_.empty(); }
    bool operator==(std::nullptr_t) const { return entries_.empty(); }
    std::size_t Count() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }
    void Clear() { entries_.clear(); }

    // Adds every entry of `other` (adding the same function twice calls it twice).
    Delegate& operator+=(const Delegate& other) {
        entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
        return *this;
    }
    // Removes, for each keyed entry of `other`, the last entry with the same key.
    Delegate& operator-=(const Delegate& other) {
        for (const Entry& e : other.entries_) {
            if (!e.key) continue;
            for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
                if (it->key == e.key) {
                    entries_.erase(std::next(it).base());
                    break;
                }
        }
        return *this;
    }

    // Calls every entry in order on a copy of the list (handlers may change the delegate);
    // returns the last result. Calling an empty delegate that must return a value throws.
    R operator()(A... args) const {
        if (entries_.size() == 1) {
            Fn f = entries_.front().fn;  // the handler may reassign this delegate
            return f(args...);
        }
        if (entries_.empty()) {
            if constexpr (std::is_void_v<R>) return;
            else throw std::bad_function_call();
        }
        auto copy = entries_;
        for (std::size_t i = 0; i + 1 < copy.size(); ++i) copy[i].fn(args...);
        return copy.back().fn(args...);
    }

private:
    std::vector<Entry> entries_;
};

}  // namespace kz9::engine
