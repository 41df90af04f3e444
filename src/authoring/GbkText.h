#pragma once
// Text saved by the level designers' editors in GB2312. GBK (code page 936) is its superset, so
// decoding as GBK also reads the characters those editors add beyond GB2312.
#include <string>
#include <string_view>

namespace kz9 {

// UTF-8 text of GBK bytes; a byte sequence that is not GBK becomes U+FFFD.
std::string DecodeGbk(std::string_view bytes);
// GBK bytes of UTF-8 text (the sample data and the tests write files as an editor would).
std::string EncodeGbk(std::string_view utf8);

}  // namespace kz9
