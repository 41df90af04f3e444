#pragma once
// The mapping between records and JSON (Boost.JSON trees), driven by each record's field list. Only
// the sdk folder's own files include this (it pulls in Boost.JSON).
#include <boost/json.hpp>

#include <optional>
#include <string>

#include "sdk/QvEntity.h"

namespace kz9 {

struct JsonImpl {
    // Nesting allowed when parsing; Boost.JSON's default of 32 is too low for nested records.
    static constexpr std::size_t kMaxDepth = 256;

    // Parses and maps a JSON object into obj. Null, 0- or 1-character texts and texts that are not an
    // object do nothing and succeed. False with *error when the text does not parse (obj unchanged)
    // or the filling stopped at a member it could not store (members before it stay applied).
    static bool JsonStringToQvEntity(const QvText& jsonStr, QvEntity& obj, std::string* error);
    static std::string QvEntityToJsonString(const QvEntity* obj, bool withNull, const std::string* jsonOutAttrType);
    static bool JSONObjectToQvEntity(const boost::json::object& json, QvEntity& obj, std::string* error);
    static boost::json::object QvEntityToJSONObject(const QvEntity* obj, bool withNull,
                                                    const std::string* jsonOutAttrType);
    // An open map's value written under key by its own kind; false when no rule applies.
    static bool ObjectAddToJSONNode(boost::json::object& json, const std::string& key, const QvObject& val,
                                    bool withNull);
    static QvText ObjectText(const QvObject& val);
    static void LogErr(const std::string& str);

    // Parsing with our depth; nullopt and *error on failure.
    static std::optional<boost::json::value> Parse(std::string_view text, std::string* error);
    // Compact text: no blanks; quote, backslash, \b \f \n \r \t escaped (other control characters as
    // \u00XX, so the text always parses back); numbers in their shortest form ("3", "0.1").
    static std::string Print(const boost::json::value& v);
    static void Print(const boost::json::value& v, std::string& out);

    // Scalar readings of a JSON value.
    static std::string ValueText(
        const boost::json::value& v);  // a string itself, a number's text, an object's JSON, "" for arrays
    static double ValueNumber(
        const boost::json::value& v);  // the value's text read as a number, 0 when it does not read
    static std::int32_t ValueInt32(
        const boost::json::value& v);  // truncated toward zero, saturating at the 32-bit range
    static std::int64_t ValueInt64(const boost::json::value& v);  // a plain integer text, exact up to 19 digits; else 0
    static bool ValueBool(const boost::json::value& v);
    static boost::json::value NumberValue(double d);
    static boost::json::value NumberValue(float f);
};

}  // namespace kz9
