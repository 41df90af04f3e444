#pragma once
// The field-name JSON serializer of the push records, driven by their field tables. Writing puts
// out every field of the record's table in declaration order, text without a value as "". Reading
// fills the fields whose names appear (null leaves a field at its start value) and ignores other
// members; text that is not a JSON object, or a member of the wrong kind or out of the field's
// range, throws PushJsonError and leaves the record as it was.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sdk/push/PushRecords.h"

namespace kz9 {

class PushJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace pushjson {

class Writer {
public:
    Writer();
    ~Writer();
    void Put(const char* name, std::int64_t v);
    void Put(const char* name, const std::string& v);
    void Put(const char* name, const std::optional<std::string>& v);
    std::string Text() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Reader {
public:
    explicit Reader(std::string_view text);  // throws PushJsonError
    ~Reader();
    void Get(const char* name, std::int16_t& v) const;
    void Get(const char* name, std::int32_t& v) const;
    void Get(const char* name, std::int64_t& v) const;
    void Get(const char* name, std::string& v) const;
    void Get(const char* name, std::optional<std::string>& v) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pushjson

template <class T>
std::string ToJson(const T& record) {
    static_assert(engine::HasFieldTable<T>, "a push record has a field table");
    pushjson::Writer w;
    engine::ForEachField<T>([&](const auto& e) { w.Put(e.name, e.Get(record)); });
    return w.Text();
}

// Reads `text` over `record`: the fields it names change, the others keep their values.
template <class T>
void FromJson(std::string_view text, T& record) {
    static_assert(engine::HasFieldTable<T>, "a push record has a field table");
    pushjson::Reader r(text);
    T read = record;  // all or nothing
    engine::ForEachField<T>([&](const auto& e) {
        auto v = e.Get(read);
        r.Get(e.name, v);
        e.Set(read, std::move(v));
    });
    record = std::move(read);
}

template <class T>
T FromJson(std::string_view text) {
    T record{};
    FromJson(text, record);
    return record;
}

}  // namespace kz9
