/*
 * Reads a font file and turns failures into messages that name the file. ReadInputFont runs the
 * loader inside ReadInput, and only after a failure does it look at the file's first bytes to
 * decide whether to report a broken font or no font at all. The quoted bytes are escaped so that
 * binary content stays readable in a message.
 */
#include "kerravel_inputs.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

const std::string kFontMagic = "SFNT";
constexpr std::size_t kQuotedLength = 40;

// Enough bytes for kQuotedLength characters: no byte shows as less than one.
std::string fileStart(const std::string& path) {
    TFileReader reader(path);
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(kQuotedLength, reader.Remaining())), '\0');
    reader.Read(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

std::string QuotedStart(const std::string& bytes, std::size_t limit) {
    std::string text;
    for (const char c : bytes) {
        // Unsigned, since char may be signed and a byte such as 0x89 would then give a negative
        // index into the digits.
        const auto byte = static_cast<std::uint8_t>(c);
        std::string shown;
        switch (c) {
            case '\\': shown = "\\\\"; break;
            case '\n': shown = "\\n"; break;
            case '\r': shown = "\\r"; break;
            case '\t': shown = "\\t"; break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    static const char* digits = "0123456789ABCDEF";
                    shown = std::string("\\x") + digits[byte >> 4] + digits[byte & 0x0F];
                } else {
                    shown = std::string(1, c);
                }
        }
        // The limit counts characters shown, not bytes read: the bytes 89 50 4E 47 with a limit of
        // 6 give \x89PN, the escape taking four.
        if (text.size() + shown.size() > limit) {
            break;  // an escape is never cut in two
        }
        text += shown;
    }
    return text;
}

std::string InputErrorText(const std::string& path, const std::string& message) {
    const std::string name = MessageFileName(path);
    // Tests only the beginning, so a message that already starts with the name does not get it
    // twice.
    return message.rfind(name, 0) == 0 ? message : name + ": " + message;
}

std::unique_ptr<TSFTFile> ReadInputFont(const std::string& path) {
    // What went wrong, if the file is a font at all: a picture or a text file is said to be none.
    auto notAFont = [&path]() -> std::optional<std::string> {
        const std::string start = fileStart(path);
        // A file shorter than the magic is compared as far as it goes: "SF" still passes as a cut
        // font, and so does an empty file, which then keeps its original error.
        const std::size_t compared = std::min(start.size(), kFontMagic.size());
        if (start.compare(0, compared, kFontMagic, 0, compared) == 0) {
            return std::nullopt;
        }
        return MessageFileName(path) + " is not an SFT font: it starts with '" + QuotedStart(start, kQuotedLength) + "'";
    };
    try {
        return ReadInput(path, [&path] {
            try {
                return TSFTFile::CreateFromFile(path);
            } catch (const EFileEndsEarly& early) {
                throw EReadError(MessageFileName(path) + " ends after " + std::to_string(early.Size) +
                                 (early.Size == 1 ? " byte" : " bytes") + ", inside " + early.Where);
            }
        });
    } catch (const EFileAccessError&) {
        // Passed on before the handler below, which would open the file again to quote it.
        throw;
    } catch (const EKerravelError&) {
        if (const auto text = notAFont()) {
            throw EKerravelError(*text);
        }
        throw;
    }
}

}  // namespace kerravel
