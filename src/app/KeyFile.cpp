#include "app/KeyFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kz9::app {

// O_EXCL with mode 0600: there is no moment at which others may read the key, and an existing key
// is never replaced by accident.
void WriteNewPrivateKeyFile(const std::string& path, const std::string& pem) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error(path + ": " + std::strerror(errno) +
                                 (errno == EEXIST ? " (an existing key is never overwritten)" : ""));
    std::size_t done = 0;
    while (done < pem.size()) {
        const ssize_t n = ::write(fd, pem.data() + done, pem.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(path.c_str());
            throw std::runtime_error(path + ": " + why);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        throw std::runtime_error(path + ": " + why);
    }
    if (::close(fd) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

}  // namespace kz9::app
