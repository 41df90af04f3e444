#pragma once
// A parameter or answer record: no fields of its own; text that is not an object lands in "_result_".
#include <boost/preprocessor/punctuation/comma_if.hpp>
#include <boost/preprocessor/seq/for_each_i.hpp>
#include <boost/preprocessor/stringize.hpp>
#include <boost/preprocessor/variadic/to_seq.hpp>

#include "engine/core/FieldTable.h"

#include "sdk/QvEntity.h"

namespace kz9 {

class QvParam : public QvEntity {
public:
    static constexpr const char* KEY_ID = "_id_";
    static constexpr const char* KEY_API = "_api_";
    static constexpr const char* KEY_KEEP = "_keep_";
    static constexpr const char* KEY_RESULT = "_result_";

    QvParam() = default;
    explicit QvParam(const QvText& jsonStr) { fromJson(jsonStr); }

    // Text longer than one character that starts with "{" is mapped; any other text is kept whole
    // under "_result_".
    bool fromJson(const QvText& jsonStr) override;
    std::string TypeName() const override { return "QvParam"; }

    QvParam& putResult(const QvText& result) {
        put(KEY_RESULT, result);
        return *this;
    }
    QvText getReslut() const { return get(KEY_RESULT); }
    template <class T>
    T getReslut(T defaultValue) const {
        return get<T>(KEY_RESULT, std::move(defaultValue));
    }
    QvParam& putResultObj(QvObject result) {
        putObj(KEY_RESULT, std::move(result));
        return *this;
    }
    const QvObject* getReslutObj() const { return getObj(KEY_RESULT); }

    // JSON array text → list of T (records filled from each element; scalars by the reading rules).
    template <class T>
    static std::vector<T> parseList(const QvText& jsonArrStr);
};

// One element of a JSON array text, for parseList: its text form and whether it is an object.
struct QvArrayElement {
    std::string text;  // a string itself, a number's text, an object's compact JSON
    bool isObject = false;
    bool isScalar = false;  // string, number or boolean
};
// The elements; empty when the text does not parse or is not an array.
std::vector<QvArrayElement> JsonArrayElements(const QvText& jsonArrStr);

template <class T>
std::vector<T> QvParam::parseList(const QvText& jsonArrStr) {
    std::vector<T> out;
    for (QvArrayElement& e : JsonArrayElements(jsonArrStr)) {
        if constexpr (std::is_base_of_v<QvEntity, T>) {
            T r;
            r.fromJson(e.text);
            out.push_back(std::move(r));
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (e.isScalar || e.isObject) out.push_back(std::move(e.text));
        } else {
            if (e.isScalar) out.push_back(QvEntity::parseValue<T>(e.text, T{}));
        }
    }
    return out;
}

// A record type's field list, in declaration order (see KZ9_QV_RECORD below): the type's field table
// (engine/core/FieldTable.h), each field under its own name.
#define KZ9_QV_FIELD_ENTRY(r, Type, i, m) BOOST_PP_COMMA_IF(i) Field(BOOST_PP_STRINGIZE(m), &Type::m)
#define KZ9_QV_FIELDS(Type, BaseType, ...) \
    KZ9_FIELDS(Type, BaseType, BOOST_PP_SEQ_FOR_EACH_I(KZ9_QV_FIELD_ENTRY, Type, BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__)))

// The callback result: code, msg and data; "_id_", "_keep_", "_api_" and other keys in the string map.
class QvResult : public QvParam {
public:
    QvResult() = default;
    explicit QvResult(const QvText& jsonStr) { fromJson(jsonStr); }

    std::int32_t code = 0;
    QvText msg;
    std::shared_ptr<QvParam> data;

    const QvFieldList& Fields() const override;
    std::string TypeName() const override;
};

// The members every record type declares besides its fields: constructors (none, and from JSON
// text) and its field list. The fields themselves are listed once, after the class, in order:
//   KZ9_QV_FIELDS(PlatformInfo, QvParam, qvgid, qvpid, ...)
// That one list drives the JSON mapping (QvRecordImpl.h) and the Lua export.
#define KZ9_QV_RECORD(Type)                                            \
    Type() = default;                                                  \
    explicit Type(const ::kz9::QvText& jsonStr) { fromJson(jsonStr); } \
    const ::kz9::QvFieldList& Fields() const override;                 \
    std::string TypeName() const override

KZ9_QV_FIELDS(QvResult, QvParam, code, msg, data)

}  // namespace kz9
