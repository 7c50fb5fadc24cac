#pragma once
// The one read primitive and the one write primitive of the game-file layer. Every byte a
// reader takes passes through TFileReader, which knows how much the file still holds; every
// file written goes through TSafeFileWriter, which never leaves a half-written target.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kerravel {

// Where a reader's bytes come from: a regular file, or bytes in memory (parsers read fixtures and
// fuzz inputs without a file).
class TByteSource {
public:
    TByteSource() = default;
    virtual ~TByteSource() = default;
    TByteSource(const TByteSource&) = delete;
    TByteSource& operator=(const TByteSource&) = delete;

    // How many bytes there are to read, as known when reading starts.
    [[nodiscard]] virtual std::uint64_t Size() const = 0;
    // Up to byteCount bytes from where the last read ended; 0 only where the bytes end. A failure
    // is an EReadError with the system's text.
    [[nodiscard]] virtual std::size_t ReadSome(std::uint8_t* destination, std::size_t byteCount) = 0;
};

// Bytes the caller keeps while they are read.
class TMemorySource : public TByteSource {
public:
    TMemorySource(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    [[nodiscard]] std::uint64_t Size() const override { return size_; }
    [[nodiscard]] std::size_t ReadSome(std::uint8_t* destination, std::size_t byteCount) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

class TFileReader {
public:
    // Regular files only: a folder, FIFO or device fails as "Cannot open NAME: " + why, without
    // blocking.
    explicit TFileReader(const std::string& path);
    explicit TFileReader(std::unique_ptr<TByteSource> source);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    [[nodiscard]] std::uint64_t Remaining() const { return size_ - position_; }
    [[nodiscard]] std::uint64_t Size() const { return size_; }
    // Fails with "Read beyond end of file" when the file holds fewer than byteCount more bytes.
    void Require(std::uint64_t byteCount) const;
    void Read(void* destination, std::size_t byteCount);
    [[nodiscard]] std::int32_t ReadInt32();
    [[nodiscard]] std::uint16_t ReadUInt16();

private:
    void fill();
    void readDirect(std::uint8_t* destination, std::size_t byteCount);

    std::unique_ptr<TByteSource> source_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferStart_ = 0;
    std::size_t bufferEnd_ = 0;
};

// The whole of a regular file, opened as TFileReader opens it, for a library that reads bytes: the
// library never sees the path, so a FIFO or device cannot block it. A file over maxBytes (whole
// MiB) is refused as "NAME is larger than " + what + " can be (N MiB)".
[[nodiscard]] std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes,
                                                      const std::string& what);

// How many names besides `path` (hard links) the file it names has, symbolic links followed; 0
// for a file with one name, or no file. A save replaces the file under the saved name only.
[[nodiscard]] std::uint32_t OtherHardLinks(const std::string& path);
// What a save tells when the file it replaced had other names: empty for none.
[[nodiscard]] std::string OtherHardLinksText(const std::string& fileName, std::uint32_t others);

// Writes a file so that the target is always either the earlier file or the complete new one.
// On Linux the data goes into an unnamed file in the target's folder (O_TMPFILE), which nothing
// can leave behind, and gets a name only once it is complete and synced; where the file system
// cannot do that, into a named temporary file ".NAME.kerravel-XXXXXX.tmp" beside the target.
// Either is then renamed over the target, so a file with several hard links is replaced under the
// saved name only: its other names keep the earlier content. A symbolic link (or chain of them)
// is followed to the file it names, which is created when it does not exist yet; as the kernel's
// fs.protected_symlinks rule would, not a link in a sticky world-writable folder (/tmp) that
// belongs neither to the user nor to the folder's owner, which another user may have planted
// there to make the save replace a file of their choosing. The new file
// takes the target's permissions without setuid, setgid and sticky bits, its group where the user
// may set it and, for root, its owner.
// On Windows the data goes into a named temporary file of the same form, which the system deletes
// when its handle closes until it is complete and flushed; it is then moved over the target
// (MoveFileExW, replacing, write-through). A read-only or non-file target cannot be saved; links
// are not followed and no ownership is copied.
class TSafeFileWriter {
public:
    // Creates the temporary file; "Cannot save NAME: " + why when that is not possible (NAME is
    // the path as given where it names no file, "fonts/"). Temporary files
    // of the named form left for this target by saves that ended without cleaning up (their
    // program was killed) are removed here.
    explicit TSafeFileWriter(const std::string& path);
    // Without Commit the temporary file is removed and the target stays as it was.
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    void Write(const void* source, std::size_t byteCount);
    void WriteInt32(std::int32_t value);
    void WriteUInt16(std::uint16_t value);
    // Flushes, syncs and only then puts the file in the target's place. A failure once the
    // temporary file exists is an EWriteError: "Cannot save NAME: " + "Disk full" or the system's
    // text.
    void Commit();

    // The temporary file's path while it has a name; empty for an unnamed file.
    [[nodiscard]] std::string TemporaryPath() const;

private:
    TSafeFileWriter() = default;
    void createNamed();
    void removeStaleTemporaries() const;
    void flush();
    void writeAll(const std::uint8_t* data, std::size_t byteCount);
    void discard() noexcept;
    void forgetTemporaryName() noexcept;

    std::string name_;        // the name the caller gave, for messages
    std::string folder_;      // the folder of the target, links followed
    std::string targetName_;  // the target's own name in that folder
    std::string tempName_;    // the temporary file's name in the folder, while it has one
    bool targetExists_ = false;
    std::vector<std::uint8_t> buffer_;
#ifdef _WIN32
    void closeHandle() noexcept;

    void* handle_ = nullptr;  // the temporary file's HANDLE
    int hookFd_ = -1;         // a C runtime descriptor onto it, for the write hook of the tests
    bool deleteOnClose_ = false;
#else
    void linkUnnamed();
    void applyOwnership();

    int folderFd_ = -1;
    int fd_ = -1;
    bool unnamed_ = false;
    int pendingSlot_ = -1;
    unsigned targetOwner_ = 0;
    unsigned targetGroup_ = 0;
    unsigned mode_ = 0;
#endif
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of saves in progress that have a
// name before the program ends as the signal asks. Signals the program ignores or handles itself
// stay so. Called from main, before anything is saved. Nothing to do on Windows (see above).
void InstallSaveSignalCleanup();

// Whether `fileName` has the form of a named temporary file of a save to `targetName`.
[[nodiscard]] bool IsTemporaryFileNameFor(const std::string& fileName, const std::string& targetName);

// Tests stand in for write(2) to simulate a disk that fills up. Null restores the real call.
using TWriteHook = long (*)(int fd, const void* data, std::size_t byteCount);
void SetWriteHookForTesting(TWriteHook hook);
// Tests stand in for the openat(2) that creates the unnamed file, to simulate a file system
// without O_TMPFILE (fail with EOPNOTSUPP) or another failure. Null restores the real call.
using TUnnamedOpenHook = int (*)(int folderFd, const char* name, int flags, unsigned mode);
void SetUnnamedOpenHookForTesting(TUnnamedOpenHook hook);

// Little-endian views onto raw header bytes.
[[nodiscard]] std::int32_t GetInt32LE(const std::uint8_t* bytes);
void SetInt32LE(std::uint8_t* bytes, std::int32_t value);

}  // namespace kerravel
