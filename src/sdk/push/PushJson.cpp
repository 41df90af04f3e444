/*
 * Turns named values into the text of one JSON object and back, keeping the Boost.JSON types out
 * of the header by holding the object in each Impl. ToJson puts a record's fields one by one and
 * then takes the text; FromJson parses everything in the Reader's constructor and then asks for
 * each field by name. A Get writes its argument after its checks have passed, and an absent or
 * null member leaves it as the caller set it.
 */
#include "sdk/push/PushJson.h"

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cmath>
#include <limits>

namespace kz9::pushjson {
namespace json = boost::json;

struct Writer::Impl {
    json::object o;
};

Writer::Writer() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Writer::~Writer() = default;
void Writer::Put(const char* name, std::int64_t v) { impl_->o.emplace(name, v); }
void Writer::Put(const char* name, const std::string& v) { impl_->o.emplace(name, v); }
// No value and an empty string give the same text, so a field written without a value reads back
// as an engaged "".
void Writer::Put(const char* name, const std::optional<std::string>& v) { impl_->o.emplace(name, v ? *v : std::string()); }
std::string Writer::Text() const { return json::serialize(impl_->o); }

struct Reader::Impl {
    json::object o;
};

Reader::Reader(std::string_view text) : impl_(std::make_unique<Impl>()) {
    boost::system::error_code ec;
    json::value v = json::parse(text, ec);
    if (ec) throw PushJsonError("push record: not JSON: " + ec.message());
    if (!v.is_object()) throw PushJsonError("push record: the JSON text is not an object");
    impl_->o = std::move(v.get_object());
}
Reader::~Reader() = default;

namespace {

const char* KindName(const json::value& v) {
    switch (v.kind()) {
    case json::kind::null: return "null";
    case json::kind::bool_: return "a boolean";
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_: return "a number";
    case json::kind::string: return "a string";
    case json::kind::array: return "an array";
    case json::kind::object: return "an object";
    }
    return "?";
}

// The member's value when it is there and not null.
const json::value* Member(const json::object& o, const char* name) {
    auto it = o.find(name);
    if (it == o.end() || it->value().is_null()) return nullptr;
    return &it->value();
}

template <class I>
void GetInteger(const json::object& o, const char* name, I& out) {
    const json::value* v = Member(o, name);
    if (!v) return;
    constexpr auto lo = std::numeric_limits<I>::min();
    constexpr auto hi = std::numeric_limits<I>::max();
    bool ok = false;
    I r{};
    if (v->is_int64()) {
        std::int64_t x = v->get_int64();
        // Compared in 64 bits, before the narrowed value counts: 40000 for a 16-bit field fails
        // against 32767 and r is thrown away.
        ok = x >= lo && x <= hi;
        r = static_cast<I>(x);
    } else if (v->is_uint64()) {
        std::uint64_t x = v->get_uint64();
        // The parser picks uint64 for integers above int64's maximum, such as 9223372036854775808,
        // so each signed type used here refuses it.
        ok = x <= static_cast<std::uint64_t>(hi);
        r = static_cast<I>(x);
    } else if (v->is_double()) {
        // Some writers put integers out as 3.0; a fraction or a value out of range is refused.
        double x = v->get_double();
        if (std::trunc(x) != x)
            throw PushJsonError(std::string("push record: field ") + name + ": expected an integer, got a fraction");
        // int64's maximum has no exact double, so the upper bound is the exact power of two,
        // exclusive: for 16 bits, -32768 <= x < 32768.
        ok = x >= static_cast<double>(lo) && x < -static_cast<double>(lo);
        // Casting an out-of-range double is undefined, so the range test comes first.
        if (ok) r = static_cast<I>(x);
    } else {
        throw PushJsonError(std::string("push record: field ") + name + ": expected an integer, got " + KindName(*v));
    }
    if (!ok)
        throw PushJsonError(std::string("push record: field ") + name + ": out of range for a " +
                            std::to_string(sizeof(I) * 8) + "-bit integer");
    out = r;
}

const json::string& GetText(const char* name, const json::value& v) {
    if (!v.is_string()) throw PushJsonError(std::string("push record: field ") + name + ": expected a string, got " + KindName(v));
    return v.get_string();
}

}  // namespace

void Reader::Get(const char* name, std::int16_t& v) const { GetInteger(impl_->o, name, v); }
void Reader::Get(const char* name, std::int32_t& v) const { GetInteger(impl_->o, name, v); }
void Reader::Get(const char* name, std::int64_t& v) const { GetInteger(impl_->o, name, v); }
void Reader::Get(const char* name, std::string& v) const {
    if (const json::value* m = Member(impl_->o, name)) v = std::string(GetText(name, *m));
}
void Reader::Get(const char* name, std::optional<std::string>& v) const {
    if (const json::value* m = Member(impl_->o, name)) v = std::string(GetText(name, *m));
}

}  // namespace kz9::pushjson
