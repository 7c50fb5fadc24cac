#pragma once
// Reading the files a command takes in, so that every failure names the file and says what is
// wrong with it, in the window and kerravel-cli alike.

#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "lec_errors.h"
#include "lec_files.h"

namespace kerravel {

// What a failed read of an input file says: its message, after the file's name where the message
// does not begin with it ("cut.sft: Read beyond end of file").
[[nodiscard]] std::string InputErrorText(const std::string& path, const std::string& message);

// `read` of the input file at `path`, whose read errors and lack of memory name the file.
template <class TRead>
auto ReadInput(const std::string& path, const TRead& read) -> decltype(read()) {
    try {
        return read();
    } catch (const EInOutError& error) {
        throw EReadError(InputErrorText(path, error.what()));
    } catch (const EOutOfMemory& error) {
        throw EKerravelError(InputErrorText(path, error.what()));
    } catch (const std::bad_alloc&) {
        throw EKerravelError(InputErrorText(path, EOutOfMemory().what()));
    }
}

// The SFT font at `path`. A file that fails to read and does not begin as a font does ("SFNT", or
// the start of it) is called not an SFT font and quoted ("x.sft is not an SFT font: it starts with
// '\x89PNG...'"); one that ends early says where ("cut.sft ends after 40 bytes, inside table 3");
// any other failure names the file. One that reads is a font whatever its magic.
[[nodiscard]] std::unique_ptr<TSFTFile> ReadInputFont(const std::string& path);

// Up to `limit` characters of the file's first bytes: printable ASCII as it is, the rest escaped.
[[nodiscard]] std::string QuotedStart(const std::string& bytes, std::size_t limit);

}  // namespace kerravel
