#pragma once
// The two branches of one pending push operation: the success branch takes the success text, the
// failure branch the raw failure text ("code#message"), which it reads for the caller.
#include <functional>
#include <string>

namespace kz9 {

struct XGIOperateCallback {
    std::function<void(const std::string&)> sCallback;
    std::function<void(const std::string&)> fCallback;
};

// The caller's failure callback behind a branch that reads "code#message": the text before the first
// "#" as a 32-bit decimal code and the rest as the message. A text without "#", or without a number
// in front of it, still reaches the caller, as code -1 with the whole text.
std::function<void(const std::string&)> FailureBranch(std::function<void(int, std::string)> failCallback);

// The failure text's code and message, as FailureBranch reads them.
struct FailureText {
    int code = -1;
    std::string msg;
};
FailureText ReadFailureText(const std::string& text);

}  // namespace kz9
