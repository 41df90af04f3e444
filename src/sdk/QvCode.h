#pragma once
// Result codes of SDK answers. APIs may define further codes; these three are shared by all.
#include <string>

namespace kz9 {

struct QvCode {
    static constexpr int SUCC = 1;
    static constexpr int FAIL = -1;
    static constexpr int CANCEL = -2;

    static bool isSucc(int code) { return code == SUCC; }
    static bool isFail(int code) { return code == FAIL; }
    static bool isCancel(int code) { return code == CANCEL; }
    // "succ", "fail", "cancel", or the code as decimal text.
    static std::string getTag(int code) {
        switch (code) {
            case SUCC:
                return "succ";
            case FAIL:
                return "fail";
            case CANCEL:
                return "cancel";
            default:
                return std::to_string(code);
        }
    }
};

}  // namespace kz9
