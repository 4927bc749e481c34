#include "platform/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace tarnivex {

Status ReadFileInto(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        bytes.clear();
        return Status::SystemFailure(path, "cannot be opened", errno);
    }
    // Room for a file the size of the last one and a byte more: one read then takes it whole
    // and, coming back short, shows its end.
    bytes.resize(std::max<std::size_t>(bytes.size() + 1, 1 << 12));
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int cause = errno;
            ::close(fd);
            bytes.clear();
            return Status::SystemFailure(path, "cannot be read", cause);
        }
        got += static_cast<std::size_t>(n);
        if (got < bytes.size()) break;
        bytes.resize(2 * bytes.size());
    }
    ::close(fd);
    bytes.resize(got);
    return Status::Success();
}

}  // namespace tarnivex
