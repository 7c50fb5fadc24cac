#include "lec_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <ctime>
#include <optional>

#ifdef _WIN32
#include <process.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "lec_errors.h"
#include "lec_io_system.h"
#include "lec_paths.h"

namespace kerravel {

namespace {
constexpr std::size_t kBufferSize = kIoBufferSize;

TWriteHook gWriteHook = nullptr;

#ifndef _WIN32
TUnnamedOpenHook gUnnamedOpenHook = nullptr;

long systemWrite(int fd, const void* data, std::size_t byteCount) {
    if (gWriteHook) {
        return gWriteHook(fd, data, byteCount);
    }
    return static_cast<long>(::write(fd, data, byteCount));
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
#endif
}  // namespace

TWriteHook WriteHookForTesting() { return gWriteHook; }

std::string SystemErrorText(int errorNumber) {
    const char* text = std::strerror(errorNumber);
    // glibc describes a number it does not know as "Unknown error N": that is no description.
    if (text == nullptr || *text == '\0' || std::strncmp(text, "Unknown error", 13) == 0) {
        return "I/O error " + std::to_string(errorNumber);
    }
    return text;
}

std::string WriteErrorText(int errorNumber) {
#ifdef EDQUOT
    const bool quota = errorNumber == EDQUOT;
#else
    const bool quota = false;
#endif
    return errorNumber == ENOSPC || quota ? std::string("Disk full") : SystemErrorText(errorNumber);
}

void SetWriteHookForTesting(TWriteHook hook) { gWriteHook = hook; }
#ifndef _WIN32
void SetUnnamedOpenHookForTesting(TUnnamedOpenHook hook) { gUnnamedOpenHook = hook; }
#endif

std::string OtherHardLinksText(const std::string& fileName, std::uint32_t others) {
    if (others == 0) {
        return {};
    }
    return fileName + " had " + std::to_string(others) + (others == 1 ? " other name (a hard link)" : " other names (hard links)") +
           ": " + (others == 1 ? "it keeps" : "they keep") + " the earlier content";
}

std::int32_t GetInt32LE(const std::uint8_t* bytes) {
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) |
                                (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

void SetInt32LE(std::uint8_t* bytes, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    bytes[0] = static_cast<std::uint8_t>(v);
    bytes[1] = static_cast<std::uint8_t>(v >> 8);
    bytes[2] = static_cast<std::uint8_t>(v >> 16);
    bytes[3] = static_cast<std::uint8_t>(v >> 24);
}

// ---------------------------------------------------------------------------------------------

std::size_t TMemorySource::ReadSome(std::uint8_t* destination, std::size_t byteCount) {
    const std::size_t count = std::min(byteCount, size_ - position_);
    if (count > 0) {
        std::memcpy(destination, data_ + position_, count);
        position_ += count;
    }
    return count;
}

#ifndef _WIN32
namespace {

class TPosixFileSource : public TByteSource {
public:
    explicit TPosixFileSource(const std::string& path) {
        const std::string name = MessageFileName(path);
        // O_NONBLOCK so that a FIFO without a writer cannot hang the open.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            throw ECannotOpen(name);
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            const bool folder = S_ISDIR(info.st_mode);
            ::close(fd_);
            throw ECannotOpen(name, folder ? kFolderText : kNotRegularFileText);
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        }
        size_ = static_cast<std::uint64_t>(info.st_size);
    }
    ~TPosixFileSource() override { ::close(fd_); }

    [[nodiscard]] std::uint64_t Size() const override { return size_; }
    [[nodiscard]] std::size_t ReadSome(std::uint8_t* destination, std::size_t byteCount) override {
        for (;;) {
            const ssize_t got = ::read(fd_, destination, byteCount);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                throw EReadError(SystemErrorText(errno));
            }
        }
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<TByteSource> OpenFileSource(const std::string& path) {
    return std::make_unique<TPosixFileSource>(path);
}

std::uint32_t OtherHardLinks(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink < 2) {
        return 0;
    }
    return static_cast<std::uint32_t>(info.st_nlink - 1);
}
#endif

TFileReader::TFileReader(const std::string& path) : TFileReader(OpenFileSource(path)) {}

TFileReader::TFileReader(std::unique_ptr<TByteSource> source) : source_(std::move(source)), size_(source_->Size()) {}

TFileReader::~TFileReader() = default;

void TFileReader::Require(std::uint64_t byteCount) const {
    if (byteCount > Remaining()) {
        throw EReadError();
    }
}

void TFileReader::readDirect(std::uint8_t* destination, std::size_t byteCount) {
    while (byteCount > 0) {
        const std::size_t got = source_->ReadSome(destination, byteCount);
        if (got == 0) {
            // The file shrank while it was read.
            throw EReadError();
        }
        destination += got;
        byteCount -= got;
    }
}

void TFileReader::fill() {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, Remaining()));
    buffer_.resize(kBufferSize);
    readDirect(buffer_.data(), wanted);
    bufferStart_ = 0;
    bufferEnd_ = wanted;
}

void TFileReader::Read(void* destination, std::size_t byteCount) {
    Require(byteCount);
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::size_t buffered = std::min(byteCount, bufferEnd_ - bufferStart_);
    if (buffered > 0) {
        std::memcpy(out, buffer_.data() + bufferStart_, buffered);
        bufferStart_ += buffered;
        out += buffered;
        byteCount -= buffered;
        position_ += buffered;
    }
    if (byteCount == 0) {
        return;
    }
    if (byteCount >= kBufferSize) {
        // Large blocks (pixel data) go straight into their destination.
        readDirect(out, byteCount);
        position_ += byteCount;
        return;
    }
    fill();
    std::memcpy(out, buffer_.data(), byteCount);
    bufferStart_ = byteCount;
    position_ += byteCount;
}

std::int32_t TFileReader::ReadInt32() {
    std::uint8_t bytes[4];
    Read(bytes, sizeof bytes);
    return GetInt32LE(bytes);
}

std::uint16_t TFileReader::ReadUInt16() {
    std::uint8_t bytes[2];
    Read(bytes, sizeof bytes);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes, const std::string& what) {
    TFileReader reader(path);
    if (reader.Remaining() > maxBytes) {
        throw EKerravelError(MessageFileName(path) + " is larger than " + what + " can be (" +
                             std::to_string(maxBytes >> 20) + " MiB)");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(reader.Remaining()));
    reader.Read(bytes.data(), bytes.size());
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Named temporary files: their one form, and the names the signal handler removes.

namespace {

// Constants only, no objects built at start-up: the fault tests save before main.
constexpr char kTemporaryTag[] = ".kerravel-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr std::size_t kTagLength = sizeof kTemporaryTag - 1;
constexpr std::size_t kSuffixLength = sizeof kTemporarySuffix - 1;
constexpr std::size_t kRandomLength = 6;
#ifdef NAME_MAX
constexpr std::size_t kNameMax = NAME_MAX;
#else
constexpr std::size_t kNameMax = 255;  // Windows: UTF-16 units, at least as many as bytes of ASCII
#endif
// What of the target's name fits in "." + name + tag + random + suffix within the name limit.
constexpr std::size_t kMaxNamePart = kNameMax - 1 - kTagLength - kRandomLength - kSuffixLength;

std::string temporaryPrefix(const std::string& targetName) {
    std::size_t end = std::min(targetName.size(), kMaxNamePart);
    // Not inside a UTF-8 sequence, so the temporary name stays readable.
    for (int back = 0; back < 3 && end > 0 && end < targetName.size() &&
                       (static_cast<unsigned char>(targetName[end]) & 0xC0) == 0x80;
         ++back) {
        --end;
    }
    return "." + targetName.substr(0, end) + kTemporaryTag;
}

#ifdef _WIN32
int currentProcessId() { return ::_getpid(); }
#else
int currentProcessId() { return static_cast<int>(::getpid()); }
#endif

const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kLetterCount = sizeof kLetters - 1;

std::string randomLetters() {
    unsigned char bytes[kRandomLength];
#ifdef _WIN32
    const bool random = false;
#else
    const bool random = ::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bytes);
#endif
    if (!random) {
        // No entropy yet (early boot), or Windows: the clock, the process and a counter differ
        // enough for names that are created exclusively anyway.
        static std::atomic<std::uint64_t> counter{0};
        const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        std::uint64_t x = now ^ (static_cast<std::uint64_t>(currentProcessId()) << 40) ^
                          (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
        for (unsigned char& byte : bytes) {
            x ^= x >> 31;
            x *= 0xBF58476D1CE4E5B9ULL;
            byte = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string letters;
    for (const unsigned char byte : bytes) {
        letters += kLetters[byte % kLetterCount];
    }
    return letters;
}

}  // namespace

std::string NewTemporaryFileName(const std::string& targetName) {
    return temporaryPrefix(targetName) + randomLetters() + kTemporarySuffix;
}

bool IsTemporaryFileNameFor(const std::string& fileName, const std::string& targetName) {
    const std::string prefix = temporaryPrefix(targetName);
    if (fileName.size() != prefix.size() + kRandomLength + kSuffixLength ||
        fileName.compare(0, prefix.size(), prefix) != 0 ||
        fileName.compare(prefix.size() + kRandomLength, std::string::npos, kTemporarySuffix) != 0) {
        return false;
    }
    return std::all_of(fileName.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       fileName.begin() + static_cast<std::ptrdiff_t>(prefix.size() + kRandomLength),
                       [](char c) { return std::memchr(kLetters, c, kLetterCount) != nullptr; });
}

#ifndef _WIN32
// ---------------------------------------------------------------------------------------------
// The POSIX file layer: unnamed files, links, ownership and the signal clean-up.

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

std::string newTemporaryName(const std::string& targetName) { return NewTemporaryFileName(targetName); }

std::string joinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Whether the kernel's rule for links planted in shared folders (fs.protected_symlinks) lets this
// program follow `link`: not where the folder is sticky and world-writable and the link belongs
// neither to the folder's owner nor to the user. Our own following must keep the rule the kernel
// would, or root's save through another user's link in /tmp replaces whatever it points at.
bool mayFollow(const std::string& link, const struct stat& linkInfo) {
    const std::string folder = ExtractFileDir(link);
    struct stat folderInfo {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0) {
        return false;
    }
    const bool shared = (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0;
    return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folderInfo.st_uid;
}

// The final target of a chain of symbolic links, whether it exists or not. A loop, a link that
// cannot be read or one the kernel's rule does not follow is "Cannot save " + name + why.
std::string followLinks(std::string path, const std::string& name) {
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        if (!mayFollow(path, info)) {
            const std::string folder = ExtractFileDir(path);
            throw ECannotSave(name, path + " is a symbolic link that another user made in the shared folder " +
                                        (folder.empty() ? std::string(".") : folder) +
                                        ", so it is not followed; save under another name, or remove the link");
        }
        std::vector<char> buffer(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 64);
        ssize_t length = 0;
        while ((length = ::readlink(path.c_str(), buffer.data(), buffer.size())) >= 0 &&
               static_cast<std::size_t>(length) == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        if (length < 0) {
            throw ECannotSave(name, SystemErrorText(errno));
        }
        if (length == 0) {
            throw ECannotSave(name, SystemErrorText(ENOENT));
        }
        const std::string target(buffer.data(), static_cast<std::size_t>(length));
        // A relative target names a place from the link's own folder.
        path = target.front() == '/' ? target : joinFolder(ExtractFileDir(path), target);
    }
    throw ECannotSave(name, SystemErrorText(ELOOP));
}

bool sameFile(int fd, int folderFd, const std::string& name) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Held from creation until the file has its place: the kernel drops the lock however the program
// ends, so a temporary file that can be locked belongs to no save in progress.
void lockFile(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void removeIfStale(int folderFd, const std::string& name) {
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;  // another user's: not ours to judge
    }
    // Checked again once locked: the name may have been given to another file meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        sameFile(fd, folderFd, name)) {
        ::unlinkat(folderFd, name.c_str(), 0);
    }
    ::close(fd);
}

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// linkat gives an unnamed file its name through /proc; without /proc the named form is used.
bool procPathWorks(int fd) {
    struct stat viaProc {};
    struct stat direct {};
    return ::stat(procPathOf(fd).c_str(), &viaProc) == 0 && ::fstat(fd, &direct) == 0 &&
           viaProc.st_dev == direct.st_dev && viaProc.st_ino == direct.st_ino;
}

int openUnnamed(int folderFd) {
#ifdef O_TMPFILE
    const int flags = O_TMPFILE | O_WRONLY | O_CLOEXEC;
    if (gUnnamedOpenHook) {
        return gUnnamedOpenHook(folderFd, ".", flags, 0600);
    }
    return ::openat(folderFd, ".", flags, 0600);
#else
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// What a file system without O_TMPFILE answers (older kernels take the flag for O_DIRECTORY).
bool unnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL;
}

// Ownership a file system or the user's rights do not allow is not kept, as a copy would not.
bool ownershipRefused(int error) {
    return error == EPERM || error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP;
}

// The names of temporary files in progress, for the signal handler: fixed slots, filled and
// emptied with atomic state changes only, so that the handler may read them at any moment.
struct TPendingName {
    std::atomic<int> State{0};
    int FolderFd = -1;
    char Name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
constexpr int kFree = 0;
constexpr int kFilling = 1;
constexpr int kPending = 2;
TPendingName gPendingNames[16];

int registerPending(int folderFd, const std::string& name) {
    if (name.size() > NAME_MAX) {
        return -1;
    }
    for (int slot = 0; slot < static_cast<int>(std::size(gPendingNames)); ++slot) {
        TPendingName& pending = gPendingNames[slot];
        int expected = kFree;
        if (pending.State.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
            pending.FolderFd = folderFd;
            std::memcpy(pending.Name, name.c_str(), name.size() + 1);
            pending.State.store(kPending, std::memory_order_release);
            return slot;
        }
    }
    // All slots taken: this file is left to the next save's clean-up.
    return -1;
}

void forgetPending(int slot) noexcept {
    if (slot >= 0) {
        gPendingNames[slot].State.store(kFree, std::memory_order_release);
    }
}

const int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlinkat, sigaction, pthread_sigmask, raise.
void removePendingAndEnd(int signalNumber) {
    for (TPendingName& pending : gPendingNames) {
        if (pending.State.load(std::memory_order_acquire) == kPending) {
            ::unlinkat(pending.FolderFd, pending.Name, 0);
        }
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
    ::raise(signalNumber);
}

}  // namespace

void InstallSaveSignalCleanup() {
    for (const int signalNumber : kCleanedSignals) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL) {
            continue;  // ignored (nohup, a background job), handled by the program, or done already
        }
        struct sigaction action {};
        action.sa_handler = removePendingAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int other : kCleanedSignals) {
            sigaddset(&action.sa_mask, other);
        }
        ::sigaction(signalNumber, &action, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------

// Delegates, so that a failure part way runs the destructor, which removes what was made.
TSafeFileWriter::TSafeFileWriter(const std::string& path) : TSafeFileWriter() {
    name_ = MessageFileName(path);
    buffer_.reserve(kBufferSize);
    // Replace what a link points at, not the link itself; a dangling link gets its file.
    const std::string target = followLinks(path, name_);
    folder_ = ExtractFileDir(target);
    targetName_ = ExtractFileName(target);
    if (targetName_.empty()) {
        throw ECannotSave(name_, SystemErrorText(path.empty() ? ENOENT : EISDIR));
    }
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            throw ECannotSave(name_, SystemErrorText(EISDIR));
        }
        if (!S_ISREG(info.st_mode)) {
            throw ECannotSave(name_, kNotRegularFileText);
        }
        if (::access(target.c_str(), W_OK) != 0) {
            throw ECannotSave(name_, SystemErrorText(errno));
        }
        targetExists_ = true;
        targetOwner_ = info.st_uid;
        targetGroup_ = info.st_gid;
        // Never setuid, setgid or sticky: a saved font is no program.
        mode_ = info.st_mode & 0777;
    } else if (errno == ENOENT) {
        mode_ = 0666 & ~currentUmask();
    } else {
        throw ECannotSave(name_, SystemErrorText(errno));  // a name too long, a folder that may not be entered
    }
    const std::string folderPath = folder_.empty() ? std::string(".") : folder_;
    folderFd_ = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        // A folder that may be written but not listed.
        folderFd_ = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (folderFd_ < 0) {
        throw ECannotSave(name_, SystemErrorText(errno));
    }
    const int unnamedFd = openUnnamed(folderFd_);
    if (unnamedFd >= 0 && procPathWorks(unnamedFd)) {
        fd_ = unnamedFd;
        unnamed_ = true;
        lockFile(fd_);
    } else {
        const int error = unnamedFd >= 0 ? EOPNOTSUPP : errno;
        if (unnamedFd >= 0) {
            ::close(unnamedFd);
        }
        if (!unnamedUnsupported(error)) {
            throw ECannotSave(name_, WriteErrorText(error));
        }
        createNamed();
    }
    removeStaleTemporaries();
}

TSafeFileWriter::~TSafeFileWriter() { discard(); }

void TSafeFileWriter::createNamed() {
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = newTemporaryName(targetName_);
        // Known to the signal handler before it exists: a signal between the two leaves nothing.
        pendingSlot_ = registerPending(folderFd_, name);
        const int fd = ::openat(folderFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = errno;
            forgetTemporaryName();
            if (error == EEXIST) {
                continue;
            }
            break;
        }
        tempName_ = name;
        lockFile(fd);
        // Another save may have found it in the moment before the lock and removed it as stale.
        if (sameFile(fd, folderFd_, name)) {
            fd_ = fd;
            return;
        }
        ::close(fd);
        forgetTemporaryName();
    }
    throw ECannotSave(name_, WriteErrorText(error));
}

void TSafeFileWriter::linkUnnamed() {
    const std::string procPath = procPathOf(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = newTemporaryName(targetName_);
        pendingSlot_ = registerPending(folderFd_, name);
        if (::linkat(AT_FDCWD, procPath.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tempName_ = name;
            return;
        }
        const int error = errno;
        forgetTemporaryName();
        if (error != EEXIST) {
            throw EWriteError(SaveErrorText(name_, error));
        }
    }
    throw EWriteError(SaveErrorText(name_, EEXIST));
}

// Left by saves whose program was killed: named like ours for this target, and locked by no one.
void TSafeFileWriter::removeStaleTemporaries() const {
    const int listFd = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return;
    }
    DIR* folder = ::fdopendir(listFd);
    if (folder == nullptr) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(folder)) {
        if (IsTemporaryFileNameFor(entry->d_name, targetName_) && entry->d_name != tempName_) {
            candidates.emplace_back(entry->d_name);
        }
    }
    ::closedir(folder);
    for (const std::string& name : candidates) {
        removeIfStale(folderFd_, name);
    }
}

std::string TSafeFileWriter::TemporaryPath() const {
    return tempName_.empty() ? std::string() : joinFolder(folder_, tempName_);
}

void TSafeFileWriter::forgetTemporaryName() noexcept {
    forgetPending(pendingSlot_);
    pendingSlot_ = -1;
    tempName_.clear();
}

void TSafeFileWriter::discard() noexcept {
    if (!tempName_.empty() && folderFd_ >= 0) {
        ::unlinkat(folderFd_, tempName_.c_str(), 0);
    }
    forgetTemporaryName();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

void TSafeFileWriter::flush() {
    writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void TSafeFileWriter::writeAll(const std::uint8_t* data, std::size_t left) {
    while (left > 0) {
        const long wrote = systemWrite(fd_, data, left);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EWriteError(SaveErrorText(name_, errno));
        }
        if (static_cast<std::size_t>(wrote) < left) {
            // Fewer bytes stored than asked: the disk is full.
            throw EWriteError(SaveErrorText(name_, ENOSPC));
        }
        data += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
}

// Group and owner first: a change of owner may clear mode bits that the mode then sets.
void TSafeFileWriter::applyOwnership() {
    struct stat now {};
    if (targetExists_ && ::fstat(fd_, &now) == 0) {
        const bool root = ::geteuid() == 0;
        if ((root && now.st_uid != targetOwner_) || now.st_gid != targetGroup_) {
            const uid_t owner = root ? static_cast<uid_t>(targetOwner_) : static_cast<uid_t>(-1);
            if (::fchown(fd_, owner, static_cast<gid_t>(targetGroup_)) != 0 && !ownershipRefused(errno)) {
                throw EWriteError(SaveErrorText(name_, errno));
            }
        }
    }
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0 && !ownershipRefused(errno)) {
        throw EWriteError(SaveErrorText(name_, errno));
    }
}

void TSafeFileWriter::Commit() {
    flush();
    applyOwnership();
    if (::fsync(fd_) != 0) {
        throw EWriteError(SaveErrorText(name_, errno));
    }
    // A new file takes its name at once and never has another.
    const bool linkedAsTarget =
        unnamed_ && !targetExists_ &&
        ::linkat(AT_FDCWD, procPathOf(fd_).c_str(), folderFd_, targetName_.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!linkedAsTarget) {
        // No rename puts a file in place of another by its descriptor: the unnamed file gets a
        // temporary name first, for as long as the rename takes.
        if (unnamed_) {
            linkUnnamed();
        }
        if (::renameat(folderFd_, tempName_.c_str(), folderFd_, targetName_.c_str()) != 0) {
            throw EWriteError(SaveErrorText(name_, errno));
        }
    }
    forgetTemporaryName();
    // Open, and so locked, until the file had its place; fsync has reported what close could.
    ::close(fd_);
    fd_ = -1;
    ::fsync(folderFd_);
    ::close(folderFd_);
    folderFd_ = -1;
}
#endif

// Both systems buffer alike; flush and writeAll are their own.
void TSafeFileWriter::Write(const void* source, std::size_t byteCount) {
    const auto* in = static_cast<const std::uint8_t*>(source);
    if (buffer_.size() + byteCount > kBufferSize) {
        flush();
    }
    if (byteCount >= kBufferSize) {
        // Large blocks (pixel data) go straight from the document to the file.
        writeAll(in, byteCount);
        return;
    }
    buffer_.insert(buffer_.end(), in, in + byteCount);
}

void TSafeFileWriter::WriteInt32(std::int32_t value) {
    std::uint8_t bytes[4];
    SetInt32LE(bytes, value);
    Write(bytes, sizeof bytes);
}

void TSafeFileWriter::WriteUInt16(std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    Write(bytes, sizeof bytes);
}

}  // namespace kerravel
