#pragma once
// Composite formatting as the scripts and the start-up texts use it: "{0}", "{1}" ... replaced by
// the arguments, "{{" and "}}" for literal braces. An alignment or format part ("{0,5}", "{0:F1}")
// is accepted and ignored; a placeholder without an argument is kept as written.
#include <string>
#include <string_view>
#include <vector>

namespace kz9 {

std::string CompositeFormat(std::string_view format, const std::vector<std::string>& args);

}  // namespace kz9
