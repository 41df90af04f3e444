#pragma once
// Every failure of the audio layer: a missing bank or event, a sound file that does not decode, a
// mixer that cannot open. The message names what was at fault.
#include <stdexcept>

namespace kz9::engine {

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kz9::engine
