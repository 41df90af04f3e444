/*
 * Sends collected issues to the error log in list order.
 */
#include "authoring/DataIssue.h"

#include "engine/console/Console.h"

namespace kz9 {

void LogIssues(const std::vector<DataIssue>& issues) {
    for (const auto& i : issues) engine::Console::Error(i.Text());
}

}  // namespace kz9
