/*
 * Implements the storage and lookup that SDK records share, plus the text and number conversions
 * they rely on. A record has three sources of values: a text map, its declared fields and a map of
 * typed objects, and get searches them in that order. JSON reading and writing is delegated to
 * JsonImpl, and a failed read is reported through SdkReport::Failure, which writes to the console
 * and then to an optional sink. QvParam adds a fallback that keeps text not shaped like an object
 * as its result.
 */
#include "sdk/QvEntity.h"

#include <charconv>
#include <cmath>

#include "engine/console/Console.h"
#include "sdk/JsonImpl.h"
#include "sdk/QvParam.h"
#include "sdk/QvRecordImpl.h"
#include "sdk/SdkReport.h"

namespace kz9 {
namespace json = boost::json;

// Folds only ASCII letters, whatever the locale: "UserId" equals "userid" ('U' is 85, plus 32
// gives 117, 'u'), while bytes of accented letters must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// For "uid|userid" the bar is at 3, so "uid" is taken and the search resumes at 4 for "userid". An
// empty text gives one empty key, and "a|" gives "a" and an empty key.
std::vector<std::string> SplitKeys(const std::string& key) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (out.size() < 100) {
        std::size_t bar = key.find('|', start);
        out.push_back(key.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

namespace {
// A function-local static is built on first use, so the sink can be set during another file's
// static initialisation.
std::function<void(const std::string&)>& RecordSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

void SdkReport::SetRecordSink(std::function<void(const std::string& text)> sink) { RecordSink() = std::move(sink); }

void SdkReport::Failure(const std::string& text) {
    engine::Console::Error(text);
    if (auto& sink = RecordSink()) sink(text);
}

// ---- text parsing ----

namespace {
// The whole text must be consumed, so "12a" and " 12" fail. In the "12a" case out has already
// become 12, so callers must not use it after a false return.
template <class T>
bool ParseWhole(std::string_view s, T& out) {
    if (s.empty()) return false;
    if (s.front() == '+') s.remove_prefix(1);  // the leading sign that number parsers accept
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

bool ParseInt32(std::string_view s, std::int32_t& out) { return ParseWhole(s, out); }
bool ParseInt64(std::string_view s, std::int64_t& out) { return ParseWhole(s, out); }
// from_chars accepts "inf" and "nan", which JSON numbers cannot express, hence the finite check.
bool ParseDouble(std::string_view s, double& out) { return ParseWhole(s, out) && std::isfinite(out); }
bool ParseFloat(std::string_view s, float& out) { return ParseWhole(s, out) && std::isfinite(out); }
bool ReadsTrue(std::string_view s) { return s == "1" || EqualsIgnoreCase(s, "true"); }

std::string NumberText(double v) {
    char buf[64];
    // The shortest form that reads back to the same double needs at most 24 characters, so the
    // buffer cannot run out and ec needs no check.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, p);
}
// Kept apart from the double version: 0.1f prints as "0.1" here, but widened to double it would
// print as "0.10000000149011612".
std::string NumberText(float v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, p);
}

// ---- QvEntity ----

QvEntity& QvEntity::put(const QvText& key, QvText val) {
    if (key) _mapStr.Set(*key, std::move(val));
    return *this;
}

QvText QvEntity::get(const std::string& key) const {
    // An entry that holds null still ends the search, so it hides a declared field of the same
    // name.
    if (const QvText* v = _mapStr.Find(key)) return *v;
    const QvFieldList& fields = Fields();
    // An exact field name settles the answer even when the field has no value, so the object map
    // is not consulted then.
    if (!key.empty())
        for (const QvFieldInfo& f : fields)
            if (key == f.name) return f.text(*this);
    // Here a field without a value is passed over, and the search goes on to later fields and then
    // the object map.
    for (const QvFieldInfo& f : fields)
        if (EqualsIgnoreCase(f.name, key))
            if (QvText t = f.text(*this)) return t;
    if (const QvObject* o = _mapObj.Find(key)) return JsonImpl::ObjectText(*o);
    return std::nullopt;
}

QvEntity& QvEntity::putObj(const QvText& key, QvObject val) {
    if (!key) return *this;
    // Unlike put, a repeated key is an error the caller must handle.
    if (!_mapObj.Add(*key, std::move(val)))
        throw QvDuplicateKey("An item with the same key has already been added. Key: " + *key);
    return *this;
}

const QvObject* QvEntity::getObj(const std::string& key) const { return _mapObj.Find(key); }

bool QvEntity::fromJson(const QvText& jsonStr) {
    std::string error;
    if (JsonImpl::JsonStringToQvEntity(jsonStr, *this, &error)) return true;
    // Long input is cut to its first 200 bytes to keep the report readable.
    std::string shown = jsonStr ? jsonStr->substr(0, 200) : "";
    SdkReport::Failure("QvJson " + TypeName() + ".fromJson: " + error + ": " + shown);
    return false;
}

std::string QvEntity::toJson() const { return JsonImpl::QvEntityToJsonString(this, false, nullptr); }

const QvFieldList& QvEntity::Fields() const {
    // Static because a reference is returned. Records with declared fields supply their own list.
    static const QvFieldList none;
    return none;
}

// Makes display text, not JSON: strings are not quoted, so "a" and "b" give [a,b], and bools read
// True or False. A null record leaves an empty place between commas. A value that is not one of
// the handled list kinds gives [].
std::string QvEntity::listToString(const QvObject& list) {
    std::string s = "[";
    bool first = true;
    auto add = [&](const std::string& t) {
        if (!first) s += ",";
        first = false;
        s += t;
    };
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::vector<std::string>>) {
                for (const auto& e : x) add(e);
            } else if constexpr (std::is_same_v<X, std::vector<double>>) {
                for (double e : x) add(NumberText(e));
            } else if constexpr (std::is_same_v<X, std::vector<std::int32_t>>) {
                for (auto e : x) add(std::to_string(e));
            } else if constexpr (std::is_same_v<X, std::vector<bool>>) {
                for (bool e : x) add(e ? "True" : "False");
            } else if constexpr (std::is_same_v<X, std::vector<std::shared_ptr<QvParam>>>) {
                for (const auto& e : x) add(e ? e->toJson() : "");
            }
        },
        list);
    return s + "]";
}

// ---- QvParam, QvResult ----

bool QvParam::fromJson(const QvText& jsonStr) {
    // Null leaves the record untouched. Only text of two or more characters starting with '{' is
    // parsed; "ok", "[1,2]" or an object after a leading blank is stored as the result unparsed
    // and counts as success.
    if (!jsonStr) return true;
    if (jsonStr->size() > 1 && jsonStr->front() == '{') return QvEntity::fromJson(jsonStr);
    putResult(jsonStr);
    return true;
}

KZ9_QV_RECORD_IMPL(QvResult)

std::vector<QvArrayElement> JsonArrayElements(const QvText& jsonArrStr) {
    std::vector<QvArrayElement> out;
    if (!jsonArrStr) return out;
    // The null error pointer means a parse failure is not reported: the caller sees an empty list,
    // just as for "[]".
    auto v = JsonImpl::Parse(*jsonArrStr, nullptr);
    if (!v || !v->is_array()) return out;
    for (const json::value& e : v->get_array()) {
        QvArrayElement el;
        // A null or nested array element has both flags false but is still added, so positions in
        // the output match those in the JSON array.
        el.isObject = e.is_object();
        el.isScalar = e.is_string() || e.is_number() || e.is_bool();
        el.text = JsonImpl::ValueText(e);
        out.push_back(std::move(el));
    }
    return out;
}

}  // namespace kz9
