/*
 * Converts between JSON text, Boost.JSON trees and QvEntity objects. On the way in, Parse builds a
 * tree and JSONObjectToQvEntity offers each member to the entity's fields, then puts what no field
 * took into the entity's open maps. On the way out, QvEntityToJSONObject writes the fields and
 * then both maps into a tree, which Print turns into text. Nested objects repeat the same steps
 * recursively. Trouble with a single field is logged and the conversion goes on, while unreadable
 * text or a duplicate key makes the read return false.
 */
#include "sdk/JsonImpl.h"

#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/console/Console.h"
#include "sdk/QvParam.h"
#include "sdk/SdkReport.h"

namespace kz9 {
namespace json = boost::json;

namespace {

const json::value kNull;

// Callers pass the general ignore mark together with the one for their direction, so a field can
// be left out of reading, writing or both.
bool Ignored(const QvFieldInfo& f, QvMarkKind a, QvMarkKind b) {
    for (const QvKeyMark& m : f.marks)
        if (m.kind == a || m.kind == b) return true;
    return false;
}

// The field's own name is accepted even when marks give it other keys. Marks for output only are
// not consulted here, so a field written under such a key is not matched by it when read.
bool Matches(const QvFieldInfo& f, std::string_view key) {
    if (EqualsIgnoreCase(f.name, key)) return true;
    for (const QvKeyMark& m : f.marks) {
        if (m.kind != QvMarkKind::JsonKeyAttribute && m.kind != QvMarkKind::JsonKeyInAttribute) continue;
        for (const std::string& k : SplitKeys(m.key))
            if (EqualsIgnoreCase(k, key)) return true;
    }
    return false;
}

// The keys a field is written under.
std::vector<std::string> OutKeys(const QvFieldInfo& f, const std::string* outType) {
    // Returns the keys of the first mark of this kind whose first key is not empty, or nothing. A
    // custom mark counts only if its type name equals outType.
    auto first = [&](QvMarkKind kind, bool all) -> std::vector<std::string> {
        for (const QvKeyMark& m : f.marks) {
            if (m.kind != kind || (kind == QvMarkKind::Custom && (!outType || m.typeName != *outType))) continue;
            auto keys = SplitKeys(m.key);
            if (keys.empty() || keys.front().empty()) continue;
            // A general key mark may list several keys. Reading accepts each of them, writing uses
            // just the first.
            if (!all) keys.resize(1);
            return keys;
        }
        return {};
    };
    // Precedence runs from the custom mark for outType, through the output mark and the general
    // mark, down to the field's name. The result thus has at least one key, and the caller relies
    // on that when it takes front().
    if (outType) {
        if (auto k = first(QvMarkKind::Custom, true); !k.empty()) return k;
    }
    if (auto k = first(QvMarkKind::JsonKeyOutAttribute, true); !k.empty()) return k;
    if (auto k = first(QvMarkKind::JsonKeyAttribute, false); !k.empty()) return k;
    return {f.name};
}

// An unmatched member into the open maps, by its kind.
void StoreInMaps(QvEntity& obj, const std::string& key, const json::value& v) {
    // Scalars are stored as text through put, objects and arrays as typed values through putObj.
    switch (v.kind()) {
        case json::kind::string:
            obj.put(key, std::string(v.get_string()));
            break;
        case json::kind::int64:
        case json::kind::uint64:
        case json::kind::double_:
            obj.put(key, JsonImpl::ValueText(v));
            break;
        case json::kind::bool_:
            // Capitalised, as ObjectText writes a bool, whereas ValueText gives "true" and
            // "false".
            obj.put(key, std::string(v.get_bool() ? "True" : "False"));
            break;
        case json::kind::object: {
            auto p = std::make_shared<QvParam>();
            std::string err;
            // On failure the error is logged and the nested entity is still stored, with the
            // members read up to that point.
            if (!JsonImpl::JSONObjectToQvEntity(v.get_object(), *p, &err)) JsonImpl::LogErr(err);
            obj.putObj(key, std::shared_ptr<QvEntity>(std::move(p)));
            break;
        }
        case json::kind::array: {
            const json::array& a = v.get_array();
            // With no first element there is no list type to choose, so the key is not stored at
            // all.
            if (a.empty()) return;
            const json::value& first = a.front();
            if (first.is_string()) {
                std::vector<std::string> l;
                // Later elements are converted to text whatever their kind: ["a", 1, null] becomes
                // "a", "1" and an empty string.
                for (const auto& e : a) l.push_back(JsonImpl::ValueText(e));
                obj.putObj(key, std::move(l));
            } else if (first.is_number()) {
                // The first element decides: a fraction makes it a list of doubles, else of 32-bit integers.
                if (first.is_double() && NumberText(first.get_double()).find_first_of(".eE") != std::string::npos) {
                    std::vector<double> l;
                    for (const auto& e : a) l.push_back(JsonImpl::ValueNumber(e));
                    obj.putObj(key, std::move(l));
                } else {
                    // In a list such as [1, 2.7] the later fraction is cut off, giving 1 and 2,
                    // and values outside 32 bits are clamped.
                    std::vector<std::int32_t> l;
                    for (const auto& e : a) l.push_back(JsonImpl::ValueInt32(e));
                    obj.putObj(key, std::move(l));
                }
            } else if (first.is_bool()) {
                std::vector<bool> l;
                // Later elements follow ValueBool, so [true, 1, 2] gives true, true, false.
                for (const auto& e : a) l.push_back(JsonImpl::ValueBool(e));
                obj.putObj(key, std::move(l));
            } else if (first.is_object()) {
                std::vector<std::shared_ptr<QvParam>> l;
                for (const auto& e : a) {
                    auto p = std::make_shared<QvParam>();
                    std::string err;
                    if (e.is_object()) {
                        if (!JsonImpl::JSONObjectToQvEntity(e.get_object(), *p, &err)) JsonImpl::LogErr(err);
                    } else {
                        // An element that is not an object is handed over as its JSON text, so the
                        // list still has one entry for each array element.
                        p->fromJson(JsonImpl::Print(e));
                    }
                    l.push_back(std::move(p));
                }
                obj.putObj(key, std::move(l));
            } else {
                // The first element is null or another array. The key is kept with an empty value,
                // which is written as null when withNull is set and left out otherwise.
                obj.putObj(key, std::monostate{});
            }
            break;
        }
        case json::kind::null:
            break;
    }
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 (overlong forms, surrogates and code
// points past U+10FFFF are not well-formed).
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    // Lead bytes from 0x80 to 0xC1 give 0: they are either continuation bytes or could only start
    // an overlong two-byte form.
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    // The size test has to come before the loop below, which reads up to n - 1 bytes further on.
    // The later checks of b(1) rely on it as well.
    if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // past U+10FFFF
    return n;
}

// A JSON string. Bytes that are not UTF-8 (text the host made, never the Java side's) become U+FFFD,
// so that whatever is written reads back.
void Escape(std::string_view s, std::string& out) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;  // start of the run of characters written as they are
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            if (std::size_t n = Utf8Length(s, i)) {
                // Moves to the last byte of the sequence, since the loop's own increment steps
                // past it. The bytes stay part of the current plain run.
                i += n - 1;
                continue;
            }
            // Writes out the run before the bad byte and starts a new one after it. Only one byte
            // is skipped, so a sequence cut off after two of its three bytes yields two
            // replacement characters.
            out.append(s.data() + plain, i - plain);
            plain = i + 1;
            out += "\xEF\xBF\xBD";
            continue;
        }
        // Nothing is copied here: the character just lengthens the run, and a string with nothing
        // to escape is written by the single append at the end.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out += '"';
}

}  // namespace

namespace {
// Builds the tree as Boost.JSON's own parser does, except that a number with a fraction or an
// exponent is read from its text with correct rounding, so that the shortest text we write of it
// reads back as the same number.
struct TreeHandler {
    // basic_parser takes these limits from its handler and fails on input that exceeds them.
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    // Finished values wait here until their container ends.
    json::value_stack st;
    std::string number;  // the parts of a number split across writes

    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }
    bool on_object_begin(json::error_code&) { return true; }
    bool on_object_end(std::size_t n, json::error_code&) {
        // The n members lie on top of the stack as keys and values and are replaced by one object.
        // Arrays work the same way with their n elements.
        st.push_object(n);
        return true;
    }
    bool on_array_begin(json::error_code&) { return true; }
    bool on_array_end(std::size_t n, json::error_code&) {
        st.push_array(n);
        return true;
    }
    bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
        // A key or string may arrive in pieces. They collect on the stack until on_key or
        // on_string supplies the last piece and completes it.
        st.push_chars(s);
        return true;
    }
    bool on_key(json::string_view s, std::size_t, json::error_code&) {
        st.push_key(s);
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
        st.push_chars(s);
        return true;
    }
    bool on_string(json::string_view s, std::size_t, json::error_code&) {
        st.push_string(s);
        return true;
    }
    bool on_number_part(json::string_view s, json::error_code&) {
        number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, json::string_view, json::error_code&) {
        // An integer uses the parser's own value, but collected parts must still be dropped, or
        // they would be put in front of the next double's text.
        number.clear();
        st.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) {
        number.clear();
        st.push_uint64(u);
        return true;
    }
    bool on_double(double d, json::string_view s, json::error_code&) {
        // The argument holds only the last piece of the number, so the earlier parts have to be in
        // front of it before the text is converted.
        number.append(s.data(), s.size());
        double exact = 0;
        auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), exact);
        if (ec == std::errc() && p == number.data() + number.size()) d = exact;  // out of range keeps Boost's
        number.clear();
        st.push_double(d);
        return true;
    }
    bool on_bool(bool b, json::error_code&) {
        st.push_bool(b);
        return true;
    }
    bool on_null(json::error_code&) {
        st.push_null();
        return true;
    }
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }
};
}  // namespace

std::optional<json::value> JsonImpl::Parse(std::string_view text, std::string* error) {
    json::parse_options opt;
    // Deeper nesting is reported as a parse error, which also limits how far the recursive
    // functions descend into a parsed tree.
    opt.max_depth = kMaxDepth;
    json::basic_parser<TreeHandler> parser(opt);
    // The value stack must be reset before the first value is pushed; release() then hands over
    // the single finished top-level value.
    parser.handler().st.reset();
    json::error_code ec;
    // The false argument says that no more input follows, so text that breaks off, such as {"a":,
    // is an error instead of a wait for more.
    std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    // The parser stops after one complete document. Without this check {}x would pass as an empty
    // object.
    if (!ec && used < text.size()) ec = json::error::extra_data;
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    return parser.handler().st.release();
}

bool JsonImpl::JsonStringToQvEntity(const QvText& jsonStr, QvEntity& obj, std::string* error) {
    // Absent text or text of at most one character counts as success and leaves obj as it was.
    if (!jsonStr || jsonStr->size() <= 1) return true;
    std::string err;
    auto v = Parse(*jsonStr, &err);
    if (!v) {
        if (error) *error = "not JSON (" + err + ")";
        return false;
    }
    // Valid JSON of another kind, such as [1], is also a success that changes nothing.
    if (!v->is_object()) return true;
    return JSONObjectToQvEntity(v->get_object(), obj, error);
}

// For each member the fields are tried in their listed order and the first one that takes the
// value ends the search, so two fields matching the same key do not both receive it.
bool JsonImpl::JSONObjectToQvEntity(const json::object& json, QvEntity& obj, std::string* error) {
    const QvFieldList& fields = obj.Fields();
    for (const auto& member : json) {
        const json::value& v = member.value();
        // A null does not clear anything: the field keeps its present value and no map entry is
        // made.
        if (v.is_null()) continue;
        const std::string_view key = member.key();
        bool taken = false;
        for (const QvFieldInfo& f : fields) {
            // An ignored field is no candidate, so a member with its name can end up in the open
            // maps.
            if (Ignored(f, QvMarkKind::JsonKeyIgnoreAttribute, QvMarkKind::JsonKeyInIgnoreAttribute)) continue;
            if (!Matches(f, key)) continue;
            std::string setError;
            int r = f.read(obj, v, &setError);
            if (r == 0) {
                // The search goes on with the next field. If no other field takes the member, it
                // is stored in the open maps.
                LogErr("QvJson not surpport type: " + f.typeName);
                continue;
            }
            if (r == 2) LogErr("QvJson SetValue(" + obj.toJson() + ", " + Print(v) + ") err: " + setError);
            taken = true;  // set, or dropped after a failed set
            break;
        }
        if (taken) continue;
        // A duplicate key ends the whole read. Fields and map entries set before it stay in obj,
        // so a false result can leave it partly filled.
        try {
            StoreInMaps(obj, std::string(key), v);
        } catch (const QvDuplicateKey& e) {
            if (error) *error = e.what();
            return false;
        }
    }
    return true;
}

// A null obj gives an empty object, even when withNull is set.
json::object JsonImpl::QvEntityToJSONObject(const QvEntity* obj, bool withNull, const std::string* outType) {
    json::object out;
    if (!obj) return out;
    for (const QvFieldInfo& f : obj->Fields()) {
        if (f.marks.empty()) {  // the common case: under its own name
            if (!f.write(*obj, out, f.name, withNull)) LogErr("QvJson not surpport type: " + f.typeName);
            continue;
        }
        if (Ignored(f, QvMarkKind::JsonKeyIgnoreAttribute, QvMarkKind::JsonKeyOutIgnoreAttribute)) continue;
        auto keys = OutKeys(f, outType);
        if (!f.write(*obj, out, keys.front(), withNull)) {
            // The field is logged and left out, and the remaining fields are still written.
            LogErr("QvJson not surpport type: " + f.typeName);
            continue;
        }
        if (keys.size() > 1)
            if (auto* first = out.if_contains(keys.front()))
                for (std::size_t i = 1; i < keys.size(); ++i) out[keys[i]] = *first;
    }
    // The maps come after the fields, so an entry whose key equals a field's key replaces the
    // field's value. Entries of the object map replace both in the same way.
    for (const auto& [k, v] : obj->getDictionary()) {
        if (v)
            out[k] = json::string(*v);
        else if (withNull)
            out[k] = nullptr;
    }
    for (const auto& [k, v] : obj->getDictionaryObj()) {
        if (std::holds_alternative<std::monostate>(v)) {
            if (withNull) out[k] = nullptr;
            continue;
        }
        if (!ObjectAddToJSONNode(out, k, v, withNull))
            LogErr("\nQvJson not surpport type: " + std::to_string(v.index()));
    }
    return out;
}

// Picks the JSON form from the type held by the variant, resolved at compile time for each
// alternative. An empty value or null pointer adds a key only when withNull is set, and that still
// counts as success.
bool JsonImpl::ObjectAddToJSONNode(json::object& out, const std::string& key, const QvObject& val, bool withNull) {
    return std::visit(
        [&](const auto& x) -> bool {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) {
                if (withNull) out[key] = nullptr;
            } else if constexpr (std::is_same_v<X, std::string>) {
                out[key] = json::string(x);
            } else if constexpr (std::is_same_v<X, double>) {
                out[key] = NumberValue(x);
            } else if constexpr (std::is_same_v<X, bool>) {
                // Has to be tested before the integral branch, because bool is an integral type
                // too and would otherwise be written as 1 or 0.
                out[key] = x;
            } else if constexpr (std::is_integral_v<X>) {
                out[key] = static_cast<std::int64_t>(x);
            } else if constexpr (std::is_same_v<X, std::shared_ptr<QvEntity>>) {
                // Nested entities get no outType, so custom key marks apply only to the outermost
                // entity.
                if (x)
                    out[key] = QvEntityToJSONObject(x.get(), withNull, nullptr);
                else if (withNull)
                    out[key] = nullptr;
            } else {
                json::array arr;
                for (const auto& e : x) {
                    using E = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<E, std::shared_ptr<QvParam>>) {
                        // Without withNull a null entry is dropped, so a list of three with one
                        // null is written with two elements.
                        if (e)
                            arr.push_back(QvEntityToJSONObject(e.get(), withNull, nullptr));
                        else if (withNull)
                            arr.push_back(nullptr);
                    } else if constexpr (std::is_same_v<E, std::string>) {
                        arr.push_back(json::string(e));
                    } else if constexpr (std::is_same_v<E, double>) {
                        arr.push_back(NumberValue(e));
                    } else if constexpr (std::is_same_v<E, std::int32_t>) {
                        arr.push_back(static_cast<std::int64_t>(e));
                    } else {
                        // A vector<bool> may yield a proxy object when iterated; the cast makes a
                        // plain bool of it.
                        arr.push_back(static_cast<bool>(e));
                    }
                }
                // An empty list is written as [], although reading an empty array into the maps
                // stores nothing.
                out[key] = std::move(arr);
            }
            return true;
        },
        val);
}

// Gives the plain text of a map value: strings come back unquoted, entities as their JSON, and an
// empty value or null entity as no text. The bool test precedes the integral one for the same
// reason as in ObjectAddToJSONNode.
QvText JsonImpl::ObjectText(const QvObject& val) {
    return std::visit(
        [&](const auto& x) -> QvText {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                return std::nullopt;
            else if constexpr (std::is_same_v<X, std::string>)
                return x;
            else if constexpr (std::is_same_v<X, double>)
                return NumberText(x);
            else if constexpr (std::is_same_v<X, bool>)
                return std::string(x ? "True" : "False");
            else if constexpr (std::is_integral_v<X>)
                return std::to_string(x);
            else if constexpr (std::is_same_v<X, std::shared_ptr<QvEntity>>)
                return x ? QvText(x->toJson()) : std::nullopt;
            else
                return QvEntity::listToString(val);
        },
        val);
}

// A null obj comes out as {}, not as null.
std::string JsonImpl::QvEntityToJsonString(const QvEntity* obj, bool withNull, const std::string* outType) {
    return Print(QvEntityToJSONObject(obj, withNull, outType));
}

void JsonImpl::LogErr(const std::string& str) { engine::Console::Info(str); }

std::string JsonImpl::Print(const json::value& v) {
    std::string out;
    // The recursive overload appends to this one buffer, so nested values need no strings of their
    // own to be joined.
    out.reserve(256);
    Print(v, out);
    return out;
}

// Writes compact text with no spaces, members in the order the object holds them. Strings and keys
// both go through Escape.
void JsonImpl::Print(const json::value& v, std::string& out) {
    switch (v.kind()) {
        case json::kind::null:
            out += "null";
            break;
        case json::kind::bool_:
            out += v.get_bool() ? "true" : "false";
            break;
        case json::kind::int64:
            out += std::to_string(v.get_int64());
            break;
        case json::kind::uint64:
            out += std::to_string(v.get_uint64());
            break;
        case json::kind::double_: {
            double d = v.get_double();
            // JSON has no form for infinity or NaN, so they are written as null to keep the text
            // readable by Parse.
            out += std::isfinite(d) ? NumberText(d) : "null";
            break;
        }
        case json::kind::string:
            Escape(v.get_string(), out);
            break;
        case json::kind::array: {
            out += '[';
            bool first = true;
            for (const auto& e : v.get_array()) {
                if (!first) out += ',';
                first = false;
                Print(e, out);
            }
            out += ']';
            break;
        }
        case json::kind::object: {
            out += '{';
            bool first = true;
            for (const auto& m : v.get_object()) {
                if (!first) out += ',';
                first = false;
                Escape(m.key(), out);
                out += ':';
                Print(m.value(), out);
            }
            out += '}';
            break;
        }
    }
}

// A string is returned without quotes, an object as JSON text. Arrays and null fall to the default
// and give an empty string.
std::string JsonImpl::ValueText(const json::value& v) {
    switch (v.kind()) {
        case json::kind::string:
            return std::string(v.get_string());
        case json::kind::int64:
            return std::to_string(v.get_int64());
        case json::kind::uint64:
            return std::to_string(v.get_uint64());
        case json::kind::double_:
            return NumberText(v.get_double());
        case json::kind::bool_:
            return v.get_bool() ? "true" : "false";
        case json::kind::object:
            return Print(v);
        default:
            return "";
    }
}

// Strings are parsed as numbers, and text that does not parse gives 0, as do bools, nulls, arrays
// and objects.
double JsonImpl::ValueNumber(const json::value& v) {
    switch (v.kind()) {
        case json::kind::int64:
            return static_cast<double>(v.get_int64());
        case json::kind::uint64:
            return static_cast<double>(v.get_uint64());
        case json::kind::double_:
            return v.get_double();
        case json::kind::string: {
            double d = 0;
            return ParseDouble(v.get_string(), d) ? d : 0;
        }
        default:
            return 0;
    }
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647. Fractions are cut towards zero, so
// 2.9 gives 2 and -2.9 gives -2.
std::int32_t JsonImpl::ValueInt32(const json::value& v) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (v.is_int64()) {
        std::int64_t i = v.get_int64();
        return i < lo ? lo : i > hi ? hi : static_cast<std::int32_t>(i);
    }
    // The parser produces an unsigned value only for numbers above the signed 64-bit range, which
    // are far past the upper limit.
    if (v.is_uint64()) return hi;
    double d = std::trunc(ValueNumber(v));
    // NaN must be caught first: both range tests would be false for it, and converting it to an
    // integer is undefined.
    if (std::isnan(d)) return 0;
    if (d <= lo) return lo;
    if (d >= hi) return hi;
    return static_cast<std::int32_t>(d);
}

std::int64_t JsonImpl::ValueInt64(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64()) return 0;  // beyond the 64-bit range: not a 64-bit integer
    std::int64_t i = 0;
    // Doubles and strings go through their text, and whatever ParseInt64 rejects gives 0. Unlike
    // ValueInt32, nothing is clamped here.
    return ParseInt64(ValueText(v), i) ? i : 0;
}

// A number is true only if ValueInt32 makes it 1, so 1 and 1.9 are true while 2 and -1 are false.
// Null, arrays and objects are false.
bool JsonImpl::ValueBool(const json::value& v) {
    if (v.is_string()) return ReadsTrue(v.get_string());
    if (v.is_number()) return ValueInt32(v) == 1;
    return v.is_bool() && v.get_bool();
}

// Infinity and NaN become null already in the tree, the same result Print gives for them.
json::value JsonImpl::NumberValue(double d) {
    if (!std::isfinite(d)) return nullptr;
    return d;
}

json::value JsonImpl::NumberValue(float f) {
    // The float's own shortest text ("0.1"), not its double's ("0.10000000149011612").
    double d = 0;
    // Parsing the short text gives the double nearest to 0.1, which can be printed as 0.1 again.
    // Widening the float directly would keep its rounding error.
    ParseDouble(NumberText(f), d);
    return NumberValue(d);
}

}  // namespace kz9
