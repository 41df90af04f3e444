/*
 * Unpacks one named entry of an open libzip archive into a byte vector under a size limit. The
 * declared size is tested first, then the read loop counts the real bytes against the same limit,
 * because the declaration may be absent or wrong.
 */
#include "engine/assets/ZipEntryReader.h"

#include <zip.h>

#include <algorithm>

#include "engine/core/BuildSettings.h"

namespace kz9::engine {

std::uint64_t ZipEntryReader::MaxEntryBytes() {
    // A negative setting becomes 0 instead of wrapping to a huge unsigned limit.
    return static_cast<std::uint64_t>(std::max(0LL, BuildSettings::GetInt("assets.maxEntryBytes")));
}

std::optional<std::vector<std::uint8_t>> ZipEntryReader::Read(zip_t* z, const std::string& entry, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<std::uint8_t>> {
        if (error) *error = entry + ": " + why;
        return std::nullopt;
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, entry.c_str(), 0, &st) != 0) return fail("no such entry");
    const std::uint64_t limit = MaxEntryBytes();
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit)
        return fail("declares " + std::to_string(st.size) + " bytes, above the entry size limit of " +
                    std::to_string(limit) + " bytes");
    zip_file_t* f = zip_fopen(z, entry.c_str(), 0);
    if (!f) return fail(zip_strerror(z));
    std::uint64_t reserve = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // With 1000 compressed bytes at most 16000 are reserved, whatever size is declared. Comparing
    // by division first keeps the multiplication from overflowing.
    if (st.valid & ZIP_STAT_COMP_SIZE)
        reserve = std::min(reserve, st.comp_size > limit / kReserveRatio ? limit : st.comp_size * kReserveRatio);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(reserve));
    std::uint8_t buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
        // Tested before the insert, so the vector does not grow past the limit.
        if (out.size() + static_cast<std::uint64_t>(n) > limit) {
            zip_fclose(f);
            return fail("holds more than the entry size limit of " + std::to_string(limit) + " bytes");
        }
        out.insert(out.end(), buf, buf + n);
    }
    // The text belongs to the open entry, so it is copied before zip_fclose.
    std::string why = n < 0 ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (n < 0) return fail(why);
    return out;
}

}  // namespace kz9::engine
