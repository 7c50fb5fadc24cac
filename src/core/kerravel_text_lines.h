#pragma once
// The lines of a small text file as the palette formats read them, from the file itself (through
// TFileReader, a chunk at a time) or from its text in memory. A UTF-8 byte-order mark at the start
// is skipped, and every line loses its trailing spaces and tabs.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lec_io.h"

namespace kerravel {

class TTextLines {
public:
    enum class TLineEnds {
        // CR, LF and CR LF each end a line.
        Any,
        // The first line end decides. After a CR, lines end at CR, an LF right after it belongs to
        // the line end and an LF alone is text. After an LF, lines end at LF, a CR right before it
        // belongs to the line end and a CR alone is text.
        AsTheFirst,
    };

    // A palette file is a few kilobytes; text beyond this is treated as the end of the file.
    static constexpr std::size_t kMaxText = 16u * 1024 * 1024;
    // No line of a palette comes near this (a colour line is under 20 characters, a name or
    // comment a sentence); a line longer than this, blanks included, is read no further.
    static constexpr std::size_t kMaxLine = 4096;

    // `ctrlZEnds`: a Ctrl-Z character (26) ends the text.
    TTextLines(TFileReader& reader, TLineEnds ends, bool ctrlZEnds);
    // `text` is read where it stands and must outlive the lines.
    TTextLines(const std::string& text, TLineEnds ends, bool ctrlZEnds);
    TTextLines(std::string&& text, TLineEnds ends, bool ctrlZEnds) = delete;
    TTextLines(const TTextLines&) = delete;
    TTextLines& operator=(const TTextLines&) = delete;

    // Whether no line follows. The text "a\r\n" holds one line, "" none.
    [[nodiscard]] bool AtEnd();
    // The next line; past the end of the text, an empty one. None when it is longer than
    // kMaxLine (see TooLong).
    [[nodiscard]] std::optional<std::string> Next();
    // The next line when it has at most `limit` characters; none as soon as it has more, the rest
    // of it unread, so a long line of another kind of file costs a few bytes, not its length.
    [[nodiscard]] std::optional<std::string> NextShort(std::size_t limit);
    // Passes over the next line without keeping it; false when it is longer than kMaxLine.
    [[nodiscard]] bool Skip();
    // Whether the line read last was given up for being longer than kMaxLine characters.
    [[nodiscard]] bool TooLong() const { return tooLong_; }
    // The number of the line read last, the first being 1.
    [[nodiscard]] int LineNumber() const { return lineNumber_; }

private:
    bool readLine(std::string* line, std::size_t limit);
    // The next byte, or none at the end of the text.
    std::optional<char> get();
    // Whether a byte is there to be read.
    bool ensure();
    bool refill();

    TFileReader* reader_ = nullptr;
    std::vector<char> chunk_;
    const char* data_ = nullptr;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::size_t taken_ = 0;  // bytes taken from the reader so far
    bool ctrlZEnds_ = false;
    bool started_ = false;
    bool finished_ = false;
    bool crEnds_ = true;
    bool lfEnds_ = true;
    bool decided_ = true;
    bool afterCR_ = false;    // an LF next belongs to the line end just read
    bool pendingCR_ = false;  // a CR that ends the line if an LF follows
    bool tooLong_ = false;
    int lineNumber_ = 0;
};

}  // namespace kerravel
