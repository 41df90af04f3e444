#pragma once
// Private key files of signed content: created with mode 0600 from the start, never overwritten.
#include <string>

namespace kz9::app {

// Throws std::runtime_error naming the file (an existing file included).
void WriteNewPrivateKeyFile(const std::string& path, const std::string& pem);

}  // namespace kz9::app
