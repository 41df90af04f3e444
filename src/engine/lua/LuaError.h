#pragma once
// A script error that reached the host: the Lua message and the traceback where it was raised.
// what() holds both, so a frame loop that only knows std::exception still reports the traceback.
#include <stdexcept>
#include <string>

namespace kz9::engine {

class LuaError : public std::runtime_error {
public:
    LuaError(std::string message, std::string traceback)
        : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
          message_(std::move(message)), traceback_(std::move(traceback)) {}
    const std::string& message() const { return message_; }
    const std::string& traceback() const { return traceback_; }

private:
    std::string message_;
    std::string traceback_;
};

}  // namespace kz9::engine
