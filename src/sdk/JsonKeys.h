#pragma once
// Key marks of record fields: which JSON keys a field reads and writes under, or that it is left out.
// No record of ours carries one (every field maps under its own name); a record type that needs them
// specialises QvJsonMarks beside its field list:
//
//   template <> struct QvJsonMarks<MyRecord> {
//       static QvKeyMarks For(std::string_view field) {
//           if (field == "userId") return {JsonKey("uid|userid")};
//           return {};
//       }
//   };
#include <string>
#include <string_view>
#include <vector>

namespace kz9 {

enum class QvMarkKind {
    JsonKeyAttribute,           // reading: each key matches; writing: under the first key
    JsonKeyInAttribute,         // reading only
    JsonKeyOutAttribute,        // writing: under the first key and again under each further key
    JsonKeyIgnoreAttribute,     // neither read nor written
    JsonKeyInIgnoreAttribute,   // not read
    JsonKeyOutIgnoreAttribute,  // not written
    Custom,                     // an output mark of the caller's choosing (QvEntityToJsonString's jsonOutAttrType)
};

struct QvKeyMark {
    QvMarkKind kind;
    std::string key;       // "a|b|c"; empty for the ignore marks
    std::string typeName;  // Custom: the mark type's name
};

using QvKeyMarks = std::vector<QvKeyMark>;

inline QvKeyMark JsonKey(std::string key) { return {QvMarkKind::JsonKeyAttribute, std::move(key), {}}; }
inline QvKeyMark JsonKeyIn(std::string key) { return {QvMarkKind::JsonKeyInAttribute, std::move(key), {}}; }
inline QvKeyMark JsonKeyOut(std::string key) { return {QvMarkKind::JsonKeyOutAttribute, std::move(key), {}}; }
inline QvKeyMark JsonKeyIgnore() { return {QvMarkKind::JsonKeyIgnoreAttribute, {}, {}}; }
inline QvKeyMark JsonKeyInIgnore() { return {QvMarkKind::JsonKeyInIgnoreAttribute, {}, {}}; }
inline QvKeyMark JsonKeyOutIgnore() { return {QvMarkKind::JsonKeyOutIgnoreAttribute, {}, {}}; }
inline QvKeyMark CustomKey(std::string typeName, std::string key) {
    return {QvMarkKind::Custom, std::move(key), std::move(typeName)};
}

template <class T>
struct QvJsonMarks {
    static QvKeyMarks For(std::string_view) { return {}; }
};

// The "|"-separated keys of a mark (at most 100).
std::vector<std::string> SplitKeys(const std::string& key);

}  // namespace kz9
