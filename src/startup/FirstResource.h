#pragma once
// Maps filled from the server's check file and the packaged replacement list; script-visible.
// Never cleared during a run: a second start-up parses into the same maps.
#include <map>
#include <string>

namespace kz9 {

struct FirstResource {
    static inline std::string ResourceKey = "ResourceKey";  // ApkId + "_" + PackVersion
    static inline std::string PackageKey = "PackageKey";    // PackageName + "_" + PackVersion
    static inline std::map<std::string, std::string> UpdateUrlDic;
    static inline std::map<std::string, std::string> ServerListDic;
    static inline std::map<std::string, std::string> SpcCheckDic;
    static inline std::map<std::string, std::string> CheckDic;
    static inline std::map<std::string, std::string> HotUpdateSizeDic;
    // Packaged file name -> the name under which the package really stores it.
    static inline std::map<std::string, std::string> FirstResReplaceDic;

    // The replacement name of `fileName`, or `fileName` itself.
    static const std::string& Replaced(const std::string& fileName);
    static void ResetStatics();
};

}  // namespace kz9
