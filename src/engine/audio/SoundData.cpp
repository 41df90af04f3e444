/*
 * Turns the bytes of a sound file into interleaved 16-bit PCM. DecodeSound gives libsndfile a set
 * of callbacks over a MemoryFile, and libsndfile pulls the bytes it needs through them. The header
 * is checked first, then samples are appended block by block until no more come. Failures found
 * here throw AudioError prefixed with the caller's name, so a returned SoundData holds at least
 * one sample.
 */
#include "engine/audio/SoundData.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "engine/audio/AudioError.h"

namespace kz9::engine {
namespace {

constexpr sf_count_t kBlockFrames = 65536;
// 256 MiB of samples: ten minutes of 48 kHz stereo is a tenth of it.
constexpr std::size_t kMaxSamples = std::size_t{1} << 27;

// libsndfile's virtual I/O over a byte span.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    // Stays within 0..bytes.size(): Seek refuses to leave that range and Read stops at its end,
    // which keeps the clamp in Read valid.
    sf_count_t pos = 0;

    static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Self(user).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
        auto& f = Self(user);
        sf_count_t base = whence == SEEK_CUR ? f.pos : whence == SEEK_END ? static_cast<sf_count_t>(f.bytes.size()) : 0;
        sf_count_t to = base + offset;
        // Landing exactly on the end is allowed; past it, pos keeps its old value.
        if (to < 0 || to > static_cast<sf_count_t>(f.bytes.size())) return -1;
        f.pos = to;
        return f.pos;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* user) {
        auto& f = Self(user);
        // With 100 bytes and pos at 90, a request for 20 copies 10, and the next request returns
        // 0.
        sf_count_t n = std::clamp<sf_count_t>(count, 0, static_cast<sf_count_t>(f.bytes.size()) - f.pos);
        if (n > 0) std::memcpy(out, f.bytes.data() + f.pos, static_cast<std::size_t>(n));
        f.pos += n;
        return n;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* user) { return Self(user).pos; }
    static MemoryFile& Self(void* user) { return *static_cast<MemoryFile*>(user); }
};

}  // namespace

SoundData DecodeSound(std::span<const std::uint8_t> bytes, const std::string& name) {
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write, &MemoryFile::Tell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) throw AudioError(name + ": not a readable sound file (" + sf_strerror(nullptr) + ")");
    // Declared after `file`, so the handle closes before the object its callbacks use goes away,
    // on a throw as well as on return.
    struct Closer {
        SNDFILE* sf;
        ~Closer() { sf_close(sf); }
    } closer{sf};

    if (info.channels < 1 || info.channels > 2)
        throw AudioError(name + ": " + std::to_string(info.channels) + " channels (mono or stereo only)");
    if (info.frames <= 0 || info.samplerate <= 0) throw AudioError(name + ": no sound in the file");
    // A header can claim any length: read in blocks and stop at a cap instead of trusting it.
    SoundData out;
    out.channels = info.channels;
    out.sampleRate = info.samplerate;
    const auto ch = static_cast<std::size_t>(info.channels);
    out.samples.reserve(static_cast<std::size_t>(std::min<sf_count_t>(info.frames, kBlockFrames)) * ch);
    std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames) * ch);
    for (;;) {
        sf_count_t got = sf_readf_short(sf, block.data(), kBlockFrames);
        if (got <= 0) break;
        // The cap counts samples, not frames: stereo reaches it at 67,108,864 frames.
        if (out.samples.size() + static_cast<std::size_t>(got) * ch > kMaxSamples)
            throw AudioError(name + ": longer than the longest sound a bank may hold");
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + got * static_cast<sf_count_t>(ch));
    }
    // The loop ends alike at the end of the file and on a decoding error; this tells them apart
    // and rejects a partly decoded sound.
    if (sf_error(sf) != SF_ERR_NO_ERROR) throw AudioError(name + ": " + sf_strerror(sf));
    if (out.samples.empty()) throw AudioError(name + ": the sound data does not decode");
    return out;
}

}  // namespace kz9::engine
