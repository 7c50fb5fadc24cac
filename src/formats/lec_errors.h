#pragma once
// Error kinds of the game-file layer. The command layer decides how each kind is shown:
// ECannotOpen/ECannotSave as a plain message that ends the command, everything else as an
// error report.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace kerravel {

class EKerravelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot open "/"Cannot save " + the bare file name, and ": " + the reason where one is known.
class EFileAccessError : public EKerravelError {
public:
    EFileAccessError(const std::string& prefix, const std::string& fileName, const std::string& reason)
        : EKerravelError(FileAccessText(prefix, fileName, reason)), FileName(fileName), Reason(reason) {}
    std::string FileName;
    std::string Reason;

private:
    static std::string FileAccessText(const std::string& prefix, const std::string& fileName, const std::string& reason) {
        return prefix + fileName + (reason.empty() ? std::string() : ": " + reason);
    }
};

class ECannotOpen : public EFileAccessError {
public:
    explicit ECannotOpen(const std::string& fileName, const std::string& reason = std::string())
        : EFileAccessError("Cannot open ", fileName, reason) {}
};

class ECannotSave : public EFileAccessError {
public:
    explicit ECannotSave(const std::string& fileName, const std::string& reason = std::string())
        : EFileAccessError("Cannot save ", fileName, reason) {}
};

class EInOutError : public EKerravelError {
public:
    using EKerravelError::EKerravelError;
};

class EReadError : public EInOutError {
public:
    EReadError() : EInOutError("Read beyond end of file") {}
    explicit EReadError(const std::string& message) : EInOutError(message) {}
};

// A font file that ends before what its headers announce: where the reading was, for the message
// that names the file; what() stays the reader's own.
class EFileEndsEarly : public EReadError {
public:
    EFileEndsEarly(std::uint64_t size, std::string where) : Size(size), Where(std::move(where)) {}
    std::uint64_t Size;
    std::string Where;  // "the font header", "table 3", "the image header", "image 0", "the palette"
};

class EWriteError : public EInOutError {
public:
    explicit EWriteError(const std::string& message) : EInOutError(message) {}
};

class EListError : public EKerravelError {
public:
    using EKerravelError::EKerravelError;
};

class EOutOfMemory : public EKerravelError {
public:
    EOutOfMemory() : EKerravelError("Out of memory") {}
};

class EConvertError : public EKerravelError {
public:
    using EKerravelError::EKerravelError;
};

// The system's description of errno, or "I/O error N" where it has none.
std::string SystemErrorText(int errorNumber);
// A failed write's message: "Disk full" when the disk or the user's quota is full, else the system's.
std::string WriteErrorText(int errorNumber);
// A save that failed: "Cannot save " + name + ": " + the system's text, "Disk full" for a full disk.
std::string SaveErrorText(const std::string& fileName, int errorNumber);
// Why a file that is no regular file (a folder, a FIFO, a device) cannot be opened or saved.
constexpr const char* kFolderText = "it is a folder";
constexpr const char* kNotRegularFileText = "it is not a regular file";

// At most this many characters of a file's content go into a message: a box that has to lay out a
// whole malformed line of megabytes keeps the program busy for minutes.
constexpr std::size_t kMaxQuotedCharacters = 40;
// `text` from a file in single quotes, for a message: its first kMaxQuotedCharacters characters
// (UTF-8 sequences count as one, any other byte as one), with "..." where it was cut.
std::string QuoteFileText(const std::string& text);

}  // namespace kerravel
