#pragma once
// A Java exception (or a bridge failure) as a host error: the Java class, its message and its stack.
// Bridge-side failures (no JVM, no such method, a wrong result kind) have an empty javaClass.
#include <stdexcept>
#include <string>

namespace kz9::engine::java {

class JavaError : public std::runtime_error {
public:
    JavaError(std::string javaClass, std::string message, std::string stack)
        : std::runtime_error(javaClass.empty() ? message : javaClass + ": " + message),
          javaClass(std::move(javaClass)), message(std::move(message)), stack(std::move(stack)) {}
    explicit JavaError(std::string message) : JavaError("", std::move(message), "") {}

    std::string javaClass;  // "java.lang.IllegalStateException"
    std::string message;    // getMessage(), "" when null
    std::string stack;      // "\tat pkg.Class.method(File.java:12)" lines
};

}  // namespace kz9::engine::java
