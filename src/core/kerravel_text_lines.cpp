/*
 * Cuts text into lines one character at a time, from a reader or from memory. readLine takes
 * characters through get, which relies on ensure, which calls refill when the buffer is used up;
 * Next, NextShort and Skip differ only in what they let readLine keep. The flags afterCR_ and
 * pendingCR_ carry a CR over to the next character, so a CR LF pair may be split between two
 * chunks or two calls. Once finished_ is set, it stays set.
 */
#include "kerravel_text_lines.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kerravel {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kChunk = 4096;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TTextLines::TTextLines(TFileReader& reader, TLineEnds ends, bool ctrlZEnds)
    : reader_(&reader), chunk_(kChunk), ctrlZEnds_(ctrlZEnds), decided_(ends == TLineEnds::Any) {}

TTextLines::TTextLines(const std::string& text, TLineEnds ends, bool ctrlZEnds)
    : data_(text.data()),
      end_(std::min(text.size(), kMaxText)),
      ctrlZEnds_(ctrlZEnds),
      decided_(ends == TLineEnds::Any) {}

bool TTextLines::refill() {
    if (reader_ == nullptr || taken_ >= kMaxText) {
        return false;
    }
    // The smallest of the three sizes wins, so reading stops at kMaxText even inside a chunk. The
    // old chunk is overwritten, which is why ensure asks for more only when position_ has reached
    // end_.
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>({chunk_.size(), reader_->Remaining(), kMaxText - taken_}));
    if (size == 0) {
        return false;
    }
    reader_->Read(chunk_.data(), size);
    taken_ += size;
    data_ = chunk_.data();
    position_ = 0;
    end_ = size;
    return true;
}

bool TTextLines::ensure() {
    if (finished_) {
        return false;
    }
    if (position_ == end_ && !refill()) {
        finished_ = true;
        return false;
    }
    if (!started_) {
        started_ = true;
        // The first chunk holds the whole mark whenever the text is long enough for one.
        if (end_ - position_ >= 3 && data_[position_] == '\xEF' && data_[position_ + 1] == '\xBB' &&
            data_[position_ + 2] == '\xBF') {
            position_ += 3;
            // The text may hold nothing but the mark, so the check for a byte is made again.
            // started_ is already set, so this repeats only once.
            return ensure();
        }
    }
    if (ctrlZEnds_ && data_[position_] == kCtrlZ) {
        finished_ = true;
        return false;
    }
    return true;
}

std::optional<char> TTextLines::get() {
    if (!ensure()) {
        return std::nullopt;
    }
    return data_[position_++];
}

bool TTextLines::AtEnd() {
    // Takes the LF of a CR LF whose CR ended the last line; otherwise "a\r\n" would seem to have a
    // second line.
    if (afterCR_ && ensure() && data_[position_] == '\n') {
        ++position_;
    }
    afterCR_ = false;
    return !ensure();
}

// Characters go into `line` (none when it is null) while fewer than `limit` came before them; a
// character after those that is no space or tab stops the reading with false, and so does any
// character past kMaxLine.
bool TTextLines::readLine(std::string* line, std::size_t limit) {
    // After a false the position is just past the character that stopped the reading, so another
    // call goes on inside the same line, yet counts as a new one.
    ++lineNumber_;
    tooLong_ = false;
    std::size_t length = 0;
    std::size_t read = 0;
    auto add = [&](char c) {
        if (++read > kMaxLine) {
            tooLong_ = true;
            return false;
        }
        if (line == nullptr) {
            return true;
        }
        // Blanks beyond the limit are tolerated because they may be trailing: with a limit of 5,
        // "hello  " gives "hello", but "hello x" fails at the x.
        if (length >= limit && !isBlank(c)) {
            return false;
        }
        if (length < limit) {
            line->push_back(c);
        }
        ++length;
        return true;
    };
    for (;;) {
        const std::optional<char> next = get();
        if (!next) {
            if (pendingCR_) {
                pendingCR_ = false;
                if (!add('\r')) {
                    return false;
                }
            }
            break;
        }
        const char c = *next;
        // Where only LF ends lines, a CR waits here for its successor: an LF swallows it, and
        // before anything else it is added as text.
        if (pendingCR_) {
            pendingCR_ = false;
            if (c == '\n') {
                break;
            }
            if (!add('\r')) {
                return false;
            }
        }
        if (afterCR_) {
            afterCR_ = false;
            if (c == '\n') {
                continue;
            }
        }
        if (c == '\r') {
            if (crEnds_) {
                // With TLineEnds::Any, decided_ is true from the start, so both kinds of line end
                // stay in force.
                if (!decided_) {
                    decided_ = true;
                    lfEnds_ = false;
                }
                afterCR_ = true;
                break;
            }
            pendingCR_ = true;
            continue;
        }
        if (c == '\n' && lfEnds_) {
            if (!decided_) {
                decided_ = true;
                crEnds_ = false;
            }
            break;
        }
        if (!add(c)) {
            return false;
        }
    }
    if (line != nullptr) {
        while (!line->empty() && isBlank(line->back())) {
            line->pop_back();
        }
    }
    return true;
}

std::optional<std::string> TTextLines::Next() {
    std::string line;
    if (!readLine(&line, std::numeric_limits<std::size_t>::max())) {
        return std::nullopt;
    }
    return line;
}

std::optional<std::string> TTextLines::NextShort(std::size_t limit) {
    std::string line;
    if (!readLine(&line, limit)) {
        return std::nullopt;
    }
    return line;
}

bool TTextLines::Skip() { return readLine(nullptr, 0); }

}  // namespace kerravel
