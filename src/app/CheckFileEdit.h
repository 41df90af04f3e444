#pragma once
// Edits a content server's check.txt the way `kz9 publish` and `kz9 new` maintain it: this
// package's entry "id;update root;server list[;review;special;update size]" is added or updated,
// every other line is kept as it stands. Problems that would make hosts misread the file are
// reported, not written.
#include <optional>
#include <string>
#include <vector>

namespace kz9::app {

class CheckFileEdit {
public:
    explicit CheckFileEdit(std::string text = {});

    // The entry keyed by `packageId`: pieces 1 and 2 replaced when given, other pieces kept; a new
    // entry is appended when the file has none.
    void SetEntry(const std::string& packageId, const std::optional<std::string>& updateRoot,
                  const std::optional<std::string>& serverList);

    // Why hosts would misread the file, one sentence each; empty when it is sound.
    std::vector<std::string> Problems(const std::string& packageId) const;
    std::string Text() const;

    // A package key may not hold the check file's separators.
    static std::optional<std::string> BadPackageId(const std::string& id);
    // An update root is a URL ending in "/" with no separator, line break or brace but "{0}".
    static std::optional<std::string> BadUpdateRoot(const std::string& url);
    static std::optional<std::string> BadServerList(const std::string& url);

private:
    std::vector<std::string> lines_;
};

}  // namespace kz9::app
