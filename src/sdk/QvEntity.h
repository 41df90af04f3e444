#pragma once
// The base of every SDK record: typed fields (each record type's field list, see QvRecord.h) and two
// open maps that keep every JSON member no field takes. Text values may be null (left out of the JSON).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "sdk/JsonKeys.h"
#include "sdk/QvKeyMap.h"

namespace boost::json {
class value;
class object;
}  // namespace boost::json

namespace kz9 {

class QvEntity;
class QvParam;

using QvText = std::optional<std::string>;
// A value of the object map: null, a scalar, a nested record or a list.
using QvObject = std::variant<std::monostate, std::string, std::int32_t, std::int64_t, double, bool,
                              std::shared_ptr<QvEntity>, std::vector<std::string>, std::vector<std::int32_t>,
                              std::vector<double>, std::vector<bool>, std::vector<std::shared_ptr<QvParam>>>;

// putObj of a key already present (ignoring letter case).
struct QvDuplicateKey : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// One field of a record type, type-erased so that the mapping walks any record the same way.
struct QvFieldInfo {
    const char* name;
    std::string typeName;
    QvKeyMarks marks;
    // Reading a JSON value: 0 no conversion applies to the field's type, 1 set, 2 the set failed
    // (*error says why; the field keeps its value).
    int (*read)(QvEntity& self, const boost::json::value& v, std::string* error);
    // Writing under `key`; false when no writing rule applies.
    bool (*write)(const QvEntity& self, boost::json::object& out, std::string_view key, bool withNull);
    // The field's text form (null for a null value).
    QvText (*text)(const QvEntity& self);
};
using QvFieldList = std::vector<QvFieldInfo>;

class QvEntity {
public:
    QvEntity() = default;
    QvEntity(const QvEntity&) = default;
    QvEntity& operator=(const QvEntity&) = default;
    virtual ~QvEntity() = default;

    // A null key does nothing; otherwise the string map's value (replacing).
    QvEntity& put(const QvText& key, QvText val);
    QvText get(const std::string& key) const;
    template <class T>
    T get(const std::string& key, T defaultValue) const {
        return parseValue<T>(get(key), std::move(defaultValue));
    }
    // Throws QvDuplicateKey when the key is present (ignoring case); the map is then unchanged.
    QvEntity& putObj(const QvText& key, QvObject val);
    const QvObject* getObj(const std::string& key) const;  // null when absent
    QvKeyMap<QvText>& getDictionary() { return _mapStr; }
    QvKeyMap<QvObject>& getDictionaryObj() { return _mapObj; }
    const QvKeyMap<QvText>& getDictionary() const { return _mapStr; }
    const QvKeyMap<QvObject>& getDictionaryObj() const { return _mapObj; }

    virtual std::string ToString() const { return toJson(); }
    // Fills the record from JSON text. False when the text does not parse, or the filling stopped
    // at a member it could not store; the failure is logged and reported as a telemetry record.
    virtual bool fromJson(const QvText& jsonStr);
    virtual std::string toJson() const;
    // The fields in mapping order: a derived type's before its base's.
    virtual const QvFieldList& Fields() const;
    virtual std::string TypeName() const { return "QvEntity"; }

    // Text → T: a null text gives the default; numbers that do not parse give the default; booleans
    // are "true" (any case) or "1"; a record type is filled by fromJson.
    template <class T>
    static T parseValue(const QvText& str, T defaultValue);
    static std::string listToString(const QvObject& list);

protected:
    QvKeyMap<QvText> _mapStr;
    QvKeyMap<QvObject> _mapObj;
};

// Text parsing shared by parseValue and the mapping.
bool ParseInt32(std::string_view s, std::int32_t& out);
bool ParseInt64(std::string_view s, std::int64_t& out);
bool ParseDouble(std::string_view s, double& out);
bool ParseFloat(std::string_view s, float& out);
bool ReadsTrue(std::string_view s);  // "true" ignoring case, or "1"
// Shortest text that reads back the same number: "3", "0.1", "3.5".
std::string NumberText(double v);
std::string NumberText(float v);

template <class T>
T QvEntity::parseValue(const QvText& str, T defaultValue) {
    if (!str) return defaultValue;
    if constexpr (std::is_same_v<T, std::string>) {
        return *str;
    } else if constexpr (std::is_same_v<T, bool>) {
        return ReadsTrue(*str);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        std::int32_t v;
        return ParseInt32(*str, v) ? v : defaultValue;
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, long long>) {
        std::int64_t v;
        return ParseInt64(*str, v) ? static_cast<T>(v) : defaultValue;
    } else if constexpr (std::is_same_v<T, double>) {
        double v;
        return ParseDouble(*str, v) ? v : defaultValue;
    } else if constexpr (std::is_same_v<T, float>) {
        float v;
        return ParseFloat(*str, v) ? v : defaultValue;
    } else if constexpr (std::is_base_of_v<QvEntity, T>) {
        T r;
        r.fromJson(str);
        return r;
    } else {
        return defaultValue;
    }
}

}  // namespace kz9
