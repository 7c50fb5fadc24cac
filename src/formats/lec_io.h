#pragma once
// The one read primitive and the one write primitive of the game-file layer. Every byte a
// reader takes passes through TFileReader, which knows how much the file still holds; every
// file written goes through TSafeFileWriter, which never leaves a half-written target.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kerravel {

class TFileReader {
public:
    // Regular files only: a directory, FIFO or device fails as "Cannot open" without blocking.
    explicit TFileReader(const std::string& path);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    [[nodiscard]] std::uint64_t Remaining() const { return size_ - position_; }
    // Fails with "Read beyond end of file" when the file holds fewer than byteCount more bytes.
    void Require(std::uint64_t byteCount) const;
    void Read(void* destination, std::size_t byteCount);
    [[nodiscard]] std::int32_t ReadInt32();
    [[nodiscard]] std::uint16_t ReadUInt16();

private:
    void fill();
    void readDirect(std::uint8_t* destination, std::size_t byteCount);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferStart_ = 0;
    std::size_t bufferEnd_ = 0;
};

class TSafeFileWriter {
public:
    // Creates a temporary file beside the target; "Cannot save" + name when that is not possible.
    explicit TSafeFileWriter(const std::string& path);
    // Without Commit the temporary file is removed and the target stays as it was.
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    void Write(const void* source, std::size_t byteCount);
    void WriteInt32(std::int32_t value);
    void WriteUInt16(std::uint16_t value);
    // Flushes, syncs and only then puts the file in the target's place.
    void Commit();

    [[nodiscard]] const std::string& TemporaryPath() const { return tempPath_; }

private:
    void flush();
    void writeAll(const std::uint8_t* data, std::size_t byteCount);
    void discard() noexcept;

    std::string targetPath_;
    std::string tempPath_;
    int fd_ = -1;
    bool committed_ = false;
    std::vector<std::uint8_t> buffer_;
};

// Tests stand in for write(2) to simulate a disk that fills up. Null restores the real call.
using TWriteHook = long (*)(int fd, const void* data, std::size_t byteCount);
void SetWriteHookForTesting(TWriteHook hook);

// Little-endian views onto raw header bytes.
[[nodiscard]] std::int32_t GetInt32LE(const std::uint8_t* bytes);
void SetInt32LE(std::uint8_t* bytes, std::int32_t value);

}  // namespace kerravel
