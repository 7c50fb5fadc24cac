// The Windows file layer: paths are UTF-8 turned into UTF-16 for the wide calls, only regular files
// are read or replaced, and a save goes into a named temporary file beside its target that the
// system deletes when its handle closes (however the program ends) until it is complete; it is
// then flushed and moved over the target. Errors say what the POSIX layer says for the same cause.

#ifdef _WIN32

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "lec_errors.h"
#include "lec_io.h"
#include "lec_io_system.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

constexpr std::size_t kBufferSize = kIoBufferSize;
// ReadFile and WriteFile take a DWORD: larger blocks go a gigabyte at a time.
constexpr std::size_t kMaxCall = std::size_t{1} << 30;

// None when the path is no UTF-8: no file can have that name.
std::optional<std::wstring> widePath(const std::string& path) {
    if (path.empty() || path.size() > static_cast<std::size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(),
                          length);
    return wide;
}

// The errno number of a Windows error, so that messages read as on the other systems.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_NETWORK_ACCESS_DENIED:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_DIRECTORY:
            return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

int lastErrno() { return errnoOf(::GetLastError()); }

std::string joinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    const char last = folder.back();
    return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

class TWindowsFileSource : public TByteSource {
public:
    explicit TWindowsFileSource(const std::string& path) {
        const std::optional<std::wstring> wide = widePath(path);
        // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
        handle_ = wide ? ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
        if (handle_ == INVALID_HANDLE_VALUE) {
            const DWORD attributes = wide ? ::GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
            const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            throw ECannotOpen(MessageFileName(path), folder ? kFolderText : "");
        }
        LARGE_INTEGER size{};
        // Devices (NUL, CON, COM1) and pipes are no files to read.
        if (::GetFileType(handle_) != FILE_TYPE_DISK || !::GetFileSizeEx(handle_, &size) || size.QuadPart < 0) {
            ::CloseHandle(handle_);
            throw ECannotOpen(MessageFileName(path), kNotRegularFileText);
        }
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    }
    ~TWindowsFileSource() override { ::CloseHandle(handle_); }

    [[nodiscard]] std::uint64_t Size() const override { return size_; }
    [[nodiscard]] std::size_t ReadSome(std::uint8_t* destination, std::size_t byteCount) override {
        DWORD got = 0;
        if (!::ReadFile(handle_, destination, static_cast<DWORD>(std::min(byteCount, kMaxCall)), &got, nullptr)) {
            throw EReadError(SystemErrorText(lastErrno()));
        }
        return got;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::uint64_t size_ = 0;
};

// Whether the system deletes the file when its last handle closes.
bool setDeleteOnClose(HANDLE handle, bool deleteIt) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

TUnnamedOpenHook gUnnamedOpenHook = nullptr;

}  // namespace

std::unique_ptr<TByteSource> OpenFileSource(const std::string& path) {
    return std::make_unique<TWindowsFileSource>(path);
}

// Nothing to install: the temporary file of a save in progress is deleted by the system when its
// handle closes, which any end of the program does.
void InstallSaveSignalCleanup() {}

std::uint32_t OtherHardLinks(const std::string& path) {
    const std::optional<std::wstring> wide = widePath(path);
    if (!wide) {
        return 0;
    }
    HANDLE handle = ::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known && info.nNumberOfLinks > 1 ? static_cast<std::uint32_t>(info.nNumberOfLinks - 1) : 0;
}

// There are no unnamed files on Windows: the hook is kept and never called.
void SetUnnamedOpenHookForTesting(TUnnamedOpenHook hook) { gUnnamedOpenHook = hook; }

// ---------------------------------------------------------------------------------------------

// Delegates, so that a failure part way runs the destructor, which removes what was made.
TSafeFileWriter::TSafeFileWriter(const std::string& path) : TSafeFileWriter() {
    name_ = MessageFileName(path);
    buffer_.reserve(kBufferSize);
    folder_ = ExtractFileDir(path);
    targetName_ = ExtractFileName(path);
    const std::optional<std::wstring> target = widePath(path);
    if (targetName_.empty() || !target) {
        throw ECannotSave(name_, SystemErrorText(targetName_.empty() && !path.empty() ? EISDIR : EINVAL));
    }
    // Opened for its attributes only, folders included, to see what is there.
    const HANDLE existing =
        ::CreateFileW(target->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool disk = ::GetFileType(existing) == FILE_TYPE_DISK;
        const bool known = disk && ::GetFileInformationByHandle(existing, &info) != 0;
        ::CloseHandle(existing);
        if (!known) {
            throw ECannotSave(name_, kNotRegularFileText);
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            throw ECannotSave(name_, SystemErrorText(EISDIR));
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            throw ECannotSave(name_, SystemErrorText(EACCES));
        }
        targetExists_ = true;
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        throw ECannotSave(name_, SystemErrorText(lastErrno()));  // a missing folder, a name the system refuses
    }
    createNamed();
    removeStaleTemporaries();
}

TSafeFileWriter::~TSafeFileWriter() { discard(); }

void TSafeFileWriter::createNamed() {
    std::string reason = SystemErrorText(EEXIST);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = NewTemporaryFileName(targetName_);
        const std::optional<std::wstring> wide = widePath(joinFolder(folder_, name));
        if (!wide) {
            reason = SystemErrorText(EINVAL);
            break;
        }
        // Shared with no one: another save's clean-up cannot delete a file in progress.
        const HANDLE handle =
            ::CreateFileW(wide->c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            reason = WriteErrorText(errnoOf(error));
            break;
        }
        handle_ = handle;
        tempName_ = name;
        // Where the file system cannot, the destructor and the next save's clean-up remove it.
        deleteOnClose_ = setDeleteOnClose(handle_, true);
        return;
    }
    throw ECannotSave(name_, reason);
}

// Left by saves that ended between closing their file and moving it, or where the file system
// could not delete on close: named like ours for this target, and open in no save.
void TSafeFileWriter::removeStaleTemporaries() const {
    const std::optional<std::wstring> pattern = widePath(joinFolder(folder_, ".*.kerravel-*.tmp"));
    WIN32_FIND_DATAW found{};
    const HANDLE search = pattern ? ::FindFirstFileW(pattern->c_str(), &found) : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    std::vector<std::wstring> candidates;
    do {
        const int length = ::WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, nullptr, 0, nullptr, nullptr);
        if (length <= 1 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        std::string name(static_cast<std::size_t>(length - 1), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name.data(), length, nullptr, nullptr);
        if (name != tempName_ && IsTemporaryFileNameFor(name, targetName_)) {
            if (const auto wide = widePath(joinFolder(folder_, name))) {
                candidates.push_back(*wide);
            }
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const std::wstring& candidate : candidates) {
        // A file in progress is open without sharing: deleting it fails, and it stays.
        ::DeleteFileW(candidate.c_str());
    }
}

std::string TSafeFileWriter::TemporaryPath() const {
    return tempName_.empty() ? std::string() : joinFolder(folder_, tempName_);
}

void TSafeFileWriter::forgetTemporaryName() noexcept { tempName_.clear(); }

void TSafeFileWriter::closeHandle() noexcept {
    if (hookFd_ >= 0) {
        ::_close(hookFd_);  // closes the handle too
    } else if (handle_ != nullptr) {
        ::CloseHandle(handle_);
    }
    hookFd_ = -1;
    handle_ = nullptr;
}

void TSafeFileWriter::discard() noexcept {
    const bool open = handle_ != nullptr;
    closeHandle();
    if (!tempName_.empty() && (!open || !deleteOnClose_)) {
        if (const auto wide = widePath(joinFolder(folder_, tempName_))) {
            ::DeleteFileW(wide->c_str());
        }
    }
    forgetTemporaryName();
}

void TSafeFileWriter::flush() {
    writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void TSafeFileWriter::writeAll(const std::uint8_t* data, std::size_t left) {
    const TWriteHook hook = WriteHookForTesting();
    if (hook != nullptr && hookFd_ < 0) {
        // The tests' stand-ins for write(2) take a C runtime descriptor.
        hookFd_ = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle_), _O_BINARY | _O_WRONLY);
    }
    while (left > 0) {
        const std::size_t now = std::min(left, kMaxCall);
        std::size_t wrote = 0;
        if (hook != nullptr) {
            const long result = hook(hookFd_, data, now);
            if (result < 0) {
                throw EWriteError(SaveErrorText(name_, errno));
            }
            wrote = static_cast<std::size_t>(result);
        } else {
            DWORD done = 0;
            if (!::WriteFile(handle_, data, static_cast<DWORD>(now), &done, nullptr)) {
                throw EWriteError(SaveErrorText(name_, lastErrno()));
            }
            wrote = done;
        }
        if (wrote < now) {
            // Fewer bytes stored than asked: the disk is full.
            throw EWriteError(SaveErrorText(name_, ENOSPC));
        }
        data += wrote;
        left -= wrote;
    }
}

void TSafeFileWriter::Commit() {
    flush();
    if (!::FlushFileBuffers(handle_)) {
        throw EWriteError(SaveErrorText(name_, lastErrno()));
    }
    if (deleteOnClose_ && !setDeleteOnClose(handle_, false)) {
        throw EWriteError(SaveErrorText(name_, lastErrno()));
    }
    deleteOnClose_ = false;
    // The move opens the file itself, which no one may while this handle holds it unshared.
    closeHandle();
    const std::optional<std::wstring> from = widePath(joinFolder(folder_, tempName_));
    const std::optional<std::wstring> to = widePath(joinFolder(folder_, targetName_));
    if (!from || !to || !::MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const int error = from && to ? lastErrno() : EINVAL;
        discard();
        throw EWriteError(SaveErrorText(name_, error));
    }
    forgetTemporaryName();
}

}  // namespace kerravel

#endif
