// Records to JSON and back: one table of records and texts read and written, the reading rules for
// numbers, booleans, nulls and the open maps, key marks, and bad JSON.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/console/Console.h"
#include "sdk/PlatformRecords.h"
#include "sdk/QvRecordImpl.h"
#include "sdk/ShareRecords.h"
#include "support/EngineTest.h"

namespace kz9 {

// Feeds JSON text to records and compares their fields, the text they write back and the console
// log with fixed expectations. Sample supplies fields of many kinds, and its field list and key
// marks tell the mapping what to read and write under which names. A member that no field takes
// goes into the open maps of QvParam, from where get finds it and toJson writes it after the
// fields. The tests start from new records, so a value seen in the output comes from the text read
// or from a default.
enum class Tier { Bronze, Silver, Gold };
BOOST_DESCRIBE_ENUM(Tier, Bronze, Silver, Gold)

// Every field type the mapping supports, and each key mark.
class Sample : public QvParam {
public:
    KZ9_QV_RECORD(Sample);
    // Numbers, the boolean and the enum are written even when the text did not name them, which is
    // why many expected texts hold "big":0 and the like. Empty texts, lists and records below are
    // left out unless the writer is asked for nulls.
    std::int64_t big = 0;
    double ratio = 0;
    float scale = 0;
    bool on = false;
    Tier tier = Tier::Bronze;
    QvText userId, secret, shown, readOnly, writeOnly;
    // Optional, so that a list that was never given differs from an empty one.
    std::optional<std::vector<std::int32_t>> levels;
    std::shared_ptr<QvRole> role;
};
// The order here is the order in which the fields are written, so moving a name changes the
// expected texts below.
KZ9_QV_FIELDS(Sample, QvParam, big, ratio, scale, on, tier, userId, secret, shown, readOnly, writeOnly, levels, role)

template <>
struct QvJsonMarks<Sample> {
    // Returns the marks for one field, and none for a field that goes by its own name. With
    // several input names any of them is read, and the first is written: USER_ID fills userId,
    // which comes out as uid. Two output names write the value twice. C++ requires this
    // specialisation to be declared before anything uses the marks of Sample.
    static QvKeyMarks For(std::string_view f) {
        if (f == "userId") return {JsonKey("uid|user_id")};
        if (f == "secret") return {JsonKeyIgnore()};
        if (f == "shown") return {JsonKeyOut("shown|alsoShown"), CustomKey("Wire", "wire_shown")};
        if (f == "readOnly") return {JsonKeyOutIgnore(), JsonKeyIn("ro")};
        if (f == "writeOnly") return {JsonKeyInIgnore()};
        return {};
    }
};
KZ9_QV_RECORD_IMPL(Sample)

namespace test {
namespace {

class QvJsonMappingTest : public EngineTest {};

struct RoundTrip {
    const char* name;
    // A factory and not a record, because each row needs two empty records, one for each round.
    std::function<std::shared_ptr<QvEntity>()> make;
    const char* in;
    const char* out;  // the record written back
};

template <class R>
std::function<std::shared_ptr<QvEntity>()> Make() {
    return [] { return std::make_shared<R>(); };
}

TEST_F(QvJsonMappingTest, RecordsReadAndWriteBackAsTheTableSays) {
    // Open maps keep scalars as text, so 3 becomes "3" and true becomes "True". The list [1,2.5]
    // starts with an integer and comes back as [1,2], while [1.5,2] keeps its fraction. An empty
    // list is dropped from an open map but kept on a list field, and a list entry that is not an
    // object still yields an empty record in its place.
    const RoundTrip cases[] = {
        {"result with an object data", Make<QvResult>(), R"({"code":1,"msg":"ok","data":{"uid":"7"},"_id_":"i1"})",
         R"({"code":1,"msg":"ok","data":{"uid":"7"},"_id_":"i1"})"},
        {"fields in declared order, read ignoring case", Make<DeviceInfo>(),
         R"({"OSVERSION":"14","devicename":"Pixel","DeviceId":"d1"})",
         R"({"deviceId":"d1","deviceName":"Pixel","osVersion":"14"})"},
        {"a new result writes only its number", Make<QvResult>(), "{}", R"({"code":0})"},
        {"nulls are skipped", Make<QvResult>(), R"({"code":null,"msg":null,"x":null})", R"({"code":0})"},
        {"data as a string", Make<QvResult>(), R"({"data":"hello"})", R"({"code":0,"data":{"_result_":"hello"}})"},
        {"data as an object's text", Make<QvResult>(), R"({"data":"{\"uid\":\"9\",\"n\":2}"})",
         R"({"code":0,"data":{"uid":"9","n":"2"}})"},
        {"open maps: scalars as text, objects and lists kept", Make<QvParam>(),
         R"({"a":"x","n":3,"f":3.5,"b":true,"o":{"k":"v"},"l":[1,2.5],"d":[1.5,2],"s":["a","b"],"e":[],"bs":[true,false]})",
         R"({"a":"x","n":"3","f":"3.5","b":"True","o":{"k":"v"},"l":[1,2],"d":[1.5,2],"s":["a","b"],"bs":[true,false]})"},
        {"map entries override a field of the same spelling", Make<QvRole>(), R"({"roleId":"r1"})",
         R"({"roleId":"r1"})"},
        {"record field from an object or its text", Make<OauthInfo>(),
         R"({"code":"1","content":"{\"uid\":\"u1\",\"name\":\"N\"}","MSG":"fine"})",
         R"({"code":1,"msg":"fine","content":{"uid":"u1","name":"N"}})"},
        {"list of records, empty list kept on a field", Make<TencentLocationData>(),
         R"({"city":"C","poiList":[{"name":"p1","Distance":"5"},"not an object"],"x":[]})",
         R"({"city":"C","poiList":[{"name":"p1","distance":"5"},{}]})"},
        {"empty list field", Make<TencentLocationData>(), R"({"poiList":[]})", R"({"poiList":[]})"},
        {"text escapes and other scripts unchanged", Make<QvParam>(), R"({"t":"q\" b\\ n\n t\t 中文 \u0001 😀"})",
         R"({"t":"q\" b\\ n\n t\t 中文 \u0001 😀"})"},
        {"numbers of every field type", Make<Sample>(),
         R"({"big":1234567890123456789,"ratio":0.1,"scale":0.1,"on":"TRUE","tier":"silver","levels":[1,2.9,-3]})",
         R"({"big":1234567890123456789,"ratio":0.1,"scale":0.1,"on":true,"tier":1,"levels":[1,2,-3]})"},
        {"doubles read with correct rounding keep their shortest text", Make<QvParam>(),
         "{\"d\":[3.3333333333333334e+86,0.30000000000000004,5e-324]} \n", R"({"d":[3.3333333333333334e+86,0.30000000000000004,5e-324]})"},
        {"integral doubles print without a fraction", Make<Sample>(), R"({"ratio":3.0,"scale":2.0E2})",
         R"({"big":0,"ratio":3,"scale":200,"on":false,"tier":0})"},
        {"key marks", Make<Sample>(), R"({"USER_ID":"u9","secret":"s","shown":"v","ro":"r","writeOnly":"w"})",
         // members no field reads (ignored, not read) land in the open map
         R"({"big":0,"ratio":0,"scale":0,"on":false,"tier":0,"uid":"u9","shown":"v","alsoShown":"v","secret":"s","writeOnly":"w"})"},
    };
    for (const RoundTrip& c : cases) {
        auto r = c.make();
        EXPECT_TRUE(r->fromJson(std::string(c.in))) << c.name;
        EXPECT_EQ(r->toJson(), c.out) << c.name;
        // Reading what was written gives the same text again.
        auto again = c.make();
        // The output has to be a stable form even where the input was not: 3 is first written as
        // "3", and reading "3" gives "3" again.
        EXPECT_TRUE(again->fromJson(r->toJson())) << c.name;
        EXPECT_EQ(again->toJson(), c.out) << c.name << " (second round)";
    }
    // Skipped nulls and unknown members in the table must not log an error either.
    EXPECT_EQ(ConsoleText(engine::LogChannel::Error), "");
}

TEST_F(QvJsonMappingTest, NumbersAreTruncatedSaturatedOrZeroNeverUndefined) {
    struct Case {
        const char* in;
        // Numbers too large for the field stop at its limits, and 1e400, which is beyond a double,
        // does so as well. Text that is no number, booleans and objects give 0. The lowest value
        // is written as a subtraction because 2147483648 does not fit an int.
        std::int32_t code;
    } codes[] = {{"3.9", 3},
                 {"-3.9", -3},
                 {"\"12\"", 12},
                 {"\"abc\"", 0},
                 {"1e12", 2147483647},
                 {"-1e12", -2147483647 - 1},
                 {"99999999999", 2147483647},
                 {"18446744073709551615", 2147483647},
                 {"1e400", 2147483647},
                 {"true", 0},
                 {"{}", 0}};
    for (const Case& c : codes) {
        QvResult r;
        r.fromJson(std::string(R"({"code":)") + c.in + "}");
        EXPECT_EQ(r.code, c.code) << c.in;
    }
    struct Big {
        const char* in;
        // The 64-bit field follows other rules than the 32-bit one: a number out of range gives 0,
        // not the limit, and 1.5 gives 0, not 1.
        std::int64_t big;
    } bigs[] = {{"9223372036854775807", 9223372036854775807LL},
                {"-9223372036854775808", -9223372036854775807LL - 1},
                {"9223372036854775808", 0},
                {"12345678901234567890", 0},
                {"1.5", 0},
                {"\"42\"", 42},
                {"\"4x\"", 0}};
    for (const Big& c : bigs) {
        Sample s;
        s.fromJson(std::string(R"({"big":)") + c.in + "}");
        EXPECT_EQ(s.big, c.big) << c.in;
    }
    struct Flag {
        const char* in;
        // A number is true only if its whole part is 1, so 1.7 is true and 2 is false. Text is
        // true as "1" or as the word true in any letter case.
        bool on;
    } flags[] = {{"true", true},  {"false", false},   {"1", true},        {"2", false}, {"1.7", true},
                 {"\"1\"", true}, {"\"True\"", true}, {"\"yes\"", false}, {"[]", false}};
    for (const Flag& c : flags) {
        Sample s;
        s.fromJson(std::string(R"({"on":)") + c.in + "}");
        EXPECT_EQ(s.on, c.on) << c.in;
    }
}

TEST_F(QvJsonMappingTest, ReadingAKeyTriesTheMapThenFieldsThenTheObjectMap) {
    // The members land in different places: code and msg in fields, Extra in the string map, and
    // o, l and s in the object map. The lookups below touch each of them.
    QvResult r(std::string(R"({"code":7,"msg":"hi","Extra":"e","o":{"a":1},"l":[1,2],"s":["x","y"]})"));
    EXPECT_EQ(r.get("CODE"), "7");  // letter-case-blind field scan
    EXPECT_EQ(r.get("msg"), "hi");
    EXPECT_EQ(r.get("extra"), "e");
    // The number inside the nested object was stored as text, so it comes back in quotes.
    EXPECT_EQ(r.get("o"), R"({"a":"1"})");
    EXPECT_EQ(r.get("l"), "[1,2]");
    EXPECT_EQ(r.get("s"), "[x,y]");  // list text: elements unquoted
    EXPECT_EQ(r.get("data"), std::nullopt);
    EXPECT_EQ(r.get("absent"), std::nullopt);
    r.put(std::string("code"), std::nullopt);  // the string map wins, even with a null value
    EXPECT_EQ(r.get("code"), std::nullopt);
    // The null put under "code" is found for "CODE" too, so the default is returned and not the 7
    // still held by the field.
    EXPECT_EQ(r.get<int>("CODE", -1), -1);

    QvParam p(std::string(R"({"flag":true,"n":"12","f":"2.5"})"));
    EXPECT_TRUE(p.get<bool>("flag", false));
    EXPECT_EQ(p.toJson(), R"({"flag":"True","n":"12","f":"2.5"})");
    EXPECT_EQ(p.get<int>("n", 0), 12);
    EXPECT_EQ(p.get<int>("f", -1), -1);  // not an integer: the default
    EXPECT_DOUBLE_EQ(p.get<double>("f", 0), 2.5);
    EXPECT_FALSE(p.get<bool>("n", true));  // booleans are "true" or "1" only, never the default
    EXPECT_EQ(p.get<std::string>("none", "dflt"), "dflt");
}

TEST_F(QvJsonMappingTest, NonObjectTextLandsInTheResultKey) {
    for (const char* text : {"abc", "{", "[1,2]", "\"quoted\"", "42"}) {
        // The constructor keeps text that is not a JSON object whole under the result key, quotes
        // included, and adds no other entry. Valid JSON such as [1,2] or 42 is treated the same
        // way as broken text.
        QvParam p{std::string(text)};
        EXPECT_EQ(p.getReslut(), text);
        EXPECT_EQ(p.getDictionary().Count(), 1u) << text;
    }
    // No text at all is different from unreadable text: no result entry is made.
    QvParam none{std::nullopt};
    EXPECT_EQ(none.toJson(), "{}");
}

TEST_F(QvJsonMappingTest, BadJsonFailsAndLeavesTheRecordAsItWas) {
    std::string deep;
    // Well formed, but nested 300 deep, so it is refused for its depth alone. The 100 levels at
    // the end of the test are accepted.
    for (int i = 0; i < 300; ++i) deep += R"({"a":)";
    deep += "1" + std::string(300, '}');
    const std::string cases[] = {
        R"({"a":)",         R"({"a":1)",   R"({"a" 1})",   "{'a':1}", R"({"a":"\x"})",
        "{\"a\":\"\xff\"}", R"({"a":1}})", R"({"a":tru})", deep,
    };
    for (const std::string& text : cases) {
        QvResult r;
        // Something is set beforehand so that a partial read would show. In {"a":1}} the fault is
        // the last character, so the text has to be checked to its end before the record is
        // touched.
        r.code = 5;
        r.put(std::string("kept"), std::string("yes"));
        EXPECT_FALSE(r.fromJson(text)) << text.substr(0, 40);
        EXPECT_EQ(r.toJson(), R"({"code":5,"kept":"yes"})") << text.substr(0, 40);
    }
    EXPECT_NE(ConsoleText(engine::LogChannel::Error).find("QvJson QvResult.fromJson: not JSON"), std::string::npos);

    // Nesting our records use (and far more) parses.
    std::string nested;
    for (int i = 0; i < 100; ++i) nested += R"({"a":)";
    nested += "1" + std::string(100, '}');
    QvParam p;
    EXPECT_TRUE(p.fromJson(nested));
}

TEST_F(QvJsonMappingTest, TextThatIsNotUtf8IsWrittenAsReplacementCharactersSoItReadsBack) {
    QvParam p;
    // The literal is split because a hex escape takes in every hex digit that follows, and b, c
    // and d are hex digits. The bad parts are a lone byte, an overlong pair and a three-byte
    // surrogate; each byte becomes one replacement character, giving 1, 2 and 3 of them.
    p.put(std::string("t"), std::string("a\xff" "b\xc0\xaf" "c\xed\xa0\x80" "d 中"));
    p.putResult(std::string("\"x\xf8\""));
    const std::string written = p.toJson();
    EXPECT_EQ(written, "{\"t\":\"a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD\uFFFDd 中\",\"_result_\":\"\\\"x\uFFFD\\\"\"}");
    QvParam back;
    EXPECT_TRUE(back.fromJson(written));
    EXPECT_EQ(back.toJson(), written);
}

TEST_F(QvJsonMappingTest, AFailedSetIsLoggedAndTheMemberDropped) {
    TencentLocationData d(std::string(R"({"city":"C","poiList":"nope","town":"T"})"));
    // The bad member is dropped entirely and does not fall back to the open map, while town after
    // it is still read.
    EXPECT_EQ(d.toJson(), R"({"city":"C","town":"T"})");
    EXPECT_EQ(d.get("poiList"), std::nullopt);
    // The log shows the record as it stood at that moment, with only city, because members are set
    // in the order of the text. It goes to the Info channel, not Error.
    EXPECT_NE(ConsoleText(engine::LogChannel::Info).find(R"(QvJson SetValue({"city":"C"}, "nope") err: not an array)"),
              std::string::npos)
        << ConsoleText(engine::LogChannel::Info);
}

TEST_F(QvJsonMappingTest, ASecondObjectUnderTheSameKeyIgnoringCaseEndsTheFilling) {
    QvParam p;
    // The key O clashes with o, so filling stops there: before and o stay, and after is never
    // reached. Unlike with bad JSON, the record keeps what was set up to that point even though
    // false is returned.
    EXPECT_FALSE(p.fromJson(std::string(R"({"before":"b","o":{"x":1},"O":[{"y":2}],"after":"a"})")));
    EXPECT_EQ(p.toJson(), R"({"before":"b","o":{"x":"1"}})");
    EXPECT_THROW(p.putObj(std::string("O"), std::string("again")), QvDuplicateKey);
}

TEST_F(QvJsonMappingTest, ListsParseAndPrint) {
    // Elements that are not text are turned into text, and here true stays in lower case, unlike
    // the "True" of the open maps.
    EXPECT_EQ(QvParam::parseList<std::string>(std::string(R"(["a",1,true,{"k":"v"}])")),
              (std::vector<std::string>{"a", "1", "true", R"({"k":"v"})"}));
    // An element that cannot be read as a number becomes 0 and keeps its place, so the positions
    // still match the text.
    EXPECT_EQ(QvParam::parseList<int>(std::string("[1,\"2\",\"x\"]")), (std::vector<int>{1, 2, 0}));
    // Text that is an object or is cut short gives an empty list, so a caller cannot tell it from
    // a real empty one.
    EXPECT_TRUE(QvParam::parseList<std::string>(std::string("{}")).empty());
    EXPECT_TRUE(QvParam::parseList<std::string>(std::string("[1,")).empty());
    auto roles = QvParam::parseList<QvRole>(std::string(R"([{"roleid":"r1"},{"roleId":"r2"}])"));
    ASSERT_EQ(roles.size(), 2u);
    EXPECT_EQ(roles[1].roleId, "r2");
    EXPECT_EQ(roles[0].roleId, "r1");
    EXPECT_EQ(QvEntity::listToString(std::vector<std::string>{"a", "b"}), "[a,b]");
    EXPECT_EQ(QvEntity::listToString(std::vector<double>{1.5, 2}), "[1.5,2]");
    EXPECT_EQ(QvEntity::listToString(std::monostate{}), "[]");
    EXPECT_EQ(PlatformUtil::QvParseList(std::string(R"(["s1","s2"])")), (std::vector<std::string>{"s1", "s2"}));
}

TEST_F(QvJsonMappingTest, CustomOutputMarksApplyOnlyWhenTheCallerNamesThem) {
    Sample s;
    s.shown = "v";
    const std::string wire = "Wire";
    // With false, null members are left out. Naming Wire replaces both usual output names of shown
    // with wire_shown.
    EXPECT_EQ(JsonImpl::QvEntityToJsonString(&s, false, &wire),
              R"({"big":0,"ratio":0,"scale":0,"on":false,"tier":0,"wire_shown":"v"})");
    // With true, null members are written as null, but secret and readOnly are still missing,
    // since their marks keep them out of the output whatever they hold.
    EXPECT_EQ(
        JsonImpl::QvEntityToJsonString(&s, true, nullptr),
        R"({"big":0,"ratio":0,"scale":0,"on":false,"tier":0,"uid":null,"shown":"v","alsoShown":"v","writeOnly":null,"levels":null,"role":null})");
}

}  // namespace
}  // namespace test
}  // namespace kz9
