#pragma once
// Text and picture replacement for translated builds: Chinese literals in Lua source, the texts of
// UI trees and their pictures, from "dict.dict" and the "replacePic" folder of the packaged data.
// Off until Init finds them.
#include <map>
#include <string>
#include <unordered_map>

namespace kz9 {
namespace engine {
class GameObject;
}

class LangUtil {
public:
    static inline bool IsHandler = false;
    static inline bool IsHandlerPic = false;

    // The packaged data folder as a plain path; an archive path ("jar:") leaves both mechanisms off.
    static void Init();
    static void Init(const std::string& dataFolder);
    static std::map<std::string, std::string> GetTotalMap();
    static std::map<std::string, std::string> GetTotalMap(const std::string& dictPath);

    // The source with its Chinese literals translated (skipping lines after "Log.").
    static std::string HandlerLua(const std::string& luaContent);
    // One literal: the whole match with its quotes, and its content.
    static std::string MainReplace(const std::string& match, const std::string& content);
    static std::string BoxedRetValue(const std::string& value, bool isSingleQuotation);
    // The text escaped for a literal closed by `quote`: that quote and raw line breaks get a
    // backslash; escapes already in the text stay as they are.
    static std::string EscapeForLiteral(const std::string& text, char quote);

    static void HandlerText(engine::GameObject* object);
    static void HandlerPic(engine::GameObject* object);
    static void HandlerTemplate(engine::GameObject* object);

    static bool HasChinese(const std::string& text);
    static void ResetStatics();

private:
    static inline std::unordered_map<std::string, std::string> map_;
    static inline std::unordered_map<std::string, std::string> cache_;
    static inline std::string picFolder_;
};

}  // namespace kz9
