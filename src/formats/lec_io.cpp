#include "lec_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lec_errors.h"
#include "lec_paths.h"

namespace kerravel {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;

TWriteHook gWriteHook = nullptr;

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
}  // namespace

std::string SystemErrorText(int errorNumber) {
    const char* text = std::strerror(errorNumber);
    // glibc describes a number it does not know as "Unknown error N": that is no description.
    if (text == nullptr || *text == '\0' || std::strncmp(text, "Unknown error", 13) == 0) {
        return "I/O error " + std::to_string(errorNumber);
    }
    return text;
}

std::string WriteErrorText(int errorNumber) {
    return errorNumber == ENOSPC || errorNumber == EDQUOT ? std::string("Disk full")
                                                          : SystemErrorText(errorNumber);
}

void SetWriteHookForTesting(TWriteHook hook) { gWriteHook = hook; }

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

TFileReader::TFileReader(const std::string& path) {
    // O_NONBLOCK so that a FIFO without a writer cannot hang the open.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        throw ECannotOpen(ExtractFileName(path));
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw ECannotOpen(ExtractFileName(path));
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

TFileReader::~TFileReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void TFileReader::Require(std::uint64_t byteCount) const {
    if (byteCount > Remaining()) {
        throw EReadError();
    }
}

void TFileReader::readDirect(std::uint8_t* destination, std::size_t byteCount) {
    while (byteCount > 0) {
        const ssize_t got = ::read(fd_, destination, byteCount);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EReadError(SystemErrorText(errno));
        }
        if (got == 0) {
            // The file shrank while it was read.
            throw EReadError();
        }
        destination += got;
        byteCount -= static_cast<std::size_t>(got);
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

// ---------------------------------------------------------------------------------------------

TSafeFileWriter::TSafeFileWriter(const std::string& path) : targetPath_(path) {
    const std::string name = ExtractFileName(path);
    // Replace what a link points at, not the link itself.
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            targetPath_ = resolved;
            std::free(resolved);
        }
    }
    struct stat info {};
    mode_t mode = 0666 & ~currentUmask();
    if (::stat(targetPath_.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode) || ::access(targetPath_.c_str(), W_OK) != 0) {
            throw ECannotSave(name);
        }
        mode = info.st_mode & 07777;
    }
    const std::string folder = ExtractFileDir(targetPath_);
    std::string pattern = (folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/")) +
                          "." + ExtractFileName(targetPath_) + ".XXXXXX";
    std::vector<char> templateBuffer(pattern.begin(), pattern.end());
    templateBuffer.push_back('\0');
    fd_ = ::mkstemp(templateBuffer.data());
    if (fd_ < 0) {
        throw ECannotSave(name);
    }
    tempPath_ = templateBuffer.data();
    ::fchmod(fd_, mode);
    buffer_.reserve(kBufferSize);
}

TSafeFileWriter::~TSafeFileWriter() {
    if (!committed_) {
        discard();
    }
}

void TSafeFileWriter::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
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
            throw EWriteError(WriteErrorText(errno));
        }
        if (static_cast<std::size_t>(wrote) < left) {
            // Fewer bytes stored than asked: the disk is full.
            throw EWriteError();
        }
        data += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
}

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

void TSafeFileWriter::Commit() {
    flush();
    if (::fsync(fd_) != 0) {
        throw EWriteError(WriteErrorText(errno));
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        throw EWriteError(WriteErrorText(errno));
    }
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        throw EWriteError(SystemErrorText(errno));
    }
    committed_ = true;
    const std::string folder = ExtractFileDir(targetPath_);
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace kerravel
