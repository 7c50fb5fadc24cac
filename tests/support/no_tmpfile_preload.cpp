// Preloaded into kerravel-cli by the kill test: a file system that cannot make unnamed files
// (O_TMPFILE fails with EOPNOTSUPP), so that the tool saves through named temporary files. Each
// refusal appends a byte to the file KERRAVEL_REFUSED_TMPFILES names, when it is set.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using TOpenAt = int (*)(int, const char*, int, ...);

TOpenAt nextOpenAt(const char* name) {
    void* symbol = ::dlsym(RTLD_NEXT, name);
    TOpenAt call = nullptr;
    std::memcpy(&call, &symbol, sizeof call);
    return call;
}

int openAt(TOpenAt next, int folderFd, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) != O_TMPFILE) {
        return next(folderFd, path, flags, mode);
    }
    // One byte per refusal, so that a test can tell that the tool met this file system.
    if (const char* log = std::getenv("KERRAVEL_REFUSED_TMPFILES")) {
        const int fd = next(AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!::write(fd, "r", 1);
            ::close(fd);
        }
    }
    errno = EOPNOTSUPP;
    return -1;
}

mode_t modeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" {

int openat(int folderFd, const char* path, int flags, ...) {
    static const TOpenAt next = nextOpenAt("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openAt(next, folderFd, path, flags, mode);
}

int openat64(int folderFd, const char* path, int flags, ...) {
    static const TOpenAt next = nextOpenAt("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openAt(next, folderFd, path, flags, mode);
}

}  // extern "C"
