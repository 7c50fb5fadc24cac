#pragma once
// Error kinds of the game-file layer. The command layer decides how each kind is shown:
// ECannotOpen/ECannotSave as a plain message that ends the command, everything else as an
// error report.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kerravel {

class EKerravelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot open "/"Cannot save " + the bare file name.
class EFileAccessError : public EKerravelError {
public:
    EFileAccessError(const std::string& prefix, const std::string& fileName)
        : EKerravelError(prefix + fileName), FileName(fileName) {}
    std::string FileName;
};

class ECannotOpen : public EFileAccessError {
public:
    explicit ECannotOpen(const std::string& fileName) : EFileAccessError("Cannot open ", fileName) {}
};

class ECannotSave : public EFileAccessError {
public:
    explicit ECannotSave(const std::string& fileName) : EFileAccessError("Cannot save ", fileName) {}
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

class EWriteError : public EInOutError {
public:
    EWriteError() : EInOutError("Disk full") {}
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
// A save that failed once its temporary file existed: "Cannot save " + name + ": " + the system's text.
std::string SaveErrorText(const std::string& fileName, int errorNumber);

// At most this many characters of a file's content go into a message: a box that has to lay out a
// whole malformed line of megabytes keeps the program busy for minutes.
constexpr std::size_t kMaxQuotedCharacters = 40;
// `text` from a file in single quotes, for a message: its first kMaxQuotedCharacters characters
// (UTF-8 sequences count as one, any other byte as one), with "..." where it was cut.
std::string QuoteFileText(const std::string& text);

}  // namespace kerravel
