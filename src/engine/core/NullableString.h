#pragma once
// A string that can also be none. Scripts tell the two apart: none reads as nil (false in a test),
// "" as an empty string (true). C++ code uses it as the std::string it is; none reads as "".
// Assigning any text makes it a string; Reset() (or assigning std::nullopt) makes it none again.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kz9::engine {

class NullableString : public std::string {
public:
    NullableString() = default;
    NullableString(std::nullopt_t) {}
    NullableString(std::string s) : std::string(std::move(s)), null_(false) {}
    NullableString(const char* s) : std::string(s), null_(false) {}
    NullableString(std::string_view s) : std::string(s), null_(false) {}

    NullableString& operator=(std::nullopt_t) {
        Reset();
        return *this;
    }
    NullableString& operator=(std::string s) {
        std::string::operator=(std::move(s));
        null_ = false;
        return *this;
    }
    NullableString& operator=(const char* s) { return *this = std::string(s); }
    NullableString& operator=(std::string_view s) { return *this = std::string(s); }
    template <class T>
    NullableString& operator+=(T&& t) {
        std::string::operator+=(std::forward<T>(t));
        null_ = false;
        return *this;
    }

    bool IsNull() const { return null_; }
    // The text as a plain string ("" for none), for templates that take no derived class
    // (std::filesystem::path, for one).
    const std::string& str() const { return *this; }
    void Reset() {
        std::string::clear();
        null_ = true;
    }
    // Back to none, as the field's default is.
    void clear() { Reset(); }

private:
    bool null_ = true;
};

}  // namespace kz9::engine
