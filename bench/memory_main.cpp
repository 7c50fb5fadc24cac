// kerravel_memory [--size-mib N] [--strip-mib N]: the peak memory of the readers, the exports and
// kerravel-cli info on the files that cost them most for their size, against the ceilings of
// twice the file plus 16 MiB (readers, info) and the BMP plus the strip (exports).
//
// Each case runs in a process of its own (this program started again), so that one case's peak
// does not hide in another's; the peak is that process's getrusage ru_maxrss. The files are
// written a block at a time, never held whole. Exits 1 when a case is over its ceiling.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_fonts.h"
#include "cli_commands.h"
#include "kerravel_preview.h"
#include "lec_files.h"

// Generates worst-case font files, has a fresh copy of this program process each one, and prints a
// table of peaks against ceilings. main stores the program's path in gSelf and calls measure,
// which writes a file through TBlockWriter and hands it to run. run starts gSelf with --run, so
// the child's main goes to runCase, which looks the case up in work() and prints its peak and
// gWritten on stdout. A pipe carries that line back to run, which parses it. gSelf therefore has
// to be set before measure, and gWritten has meaning only inside the child.
extern char** environ;

namespace kerravel::bench {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Writes a file a block at a time.
class TBlockWriter {
public:
    explicit TBlockWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
        if (file_ == nullptr) {
            throw std::runtime_error("cannot write " + path);
        }
    }
    // Closes the file when an exception skipped Close. A failing fclose goes unnoticed here, so
    // the writers below call Close themselves.
    ~TBlockWriter() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    TBlockWriter(const TBlockWriter&) = delete;
    TBlockWriter& operator=(const TBlockWriter&) = delete;

    void U8(std::uint8_t value) { put(&value, 1); }
    // Low byte first whatever the host's byte order: 66 is written as 42 00 in hexadecimal.
    void U16(std::uint16_t value) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
        put(bytes, 2);
    }
    // Goes through unsigned so that the shifts work on the plain bit pattern of a negative value
    // too.
    void I32(std::int32_t value) {
        const auto v = static_cast<std::uint32_t>(value);
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                       static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        put(bytes, 4);
    }
    void Text(const char* text) { put(text, std::strlen(text)); }
    // Repeats one block of at most 64 KiB, which keeps this process small however large the count.
    // A count of 150000 goes out as 65536, 65536 and 18928 bytes; a count of 0 writes nothing.
    void Fill(std::size_t count, std::uint8_t value) {
        const std::vector<std::uint8_t> block(std::min<std::size_t>(count, 1 << 16), value);
        for (std::size_t left = count; left > 0;) {
            const std::size_t now = std::min(left, block.size());
            put(block.data(), now);
            left -= now;
        }
    }
    // Comes to 40 bytes: 4 of text, five 4-byte fields and 16 zeros. The size sums of the table
    // writers below rely on it.
    void SFTHeader(std::int32_t numTables) {
        Text("SFNT");
        for (const std::int32_t field : {10, 1, 2, 3, numTables}) {
            I32(field);
        }
        Fill(16, 0);
    }
    // 8 bits per pixel, no palette.
    void BMHeader(std::int32_t numImages) {
        // Comes to 128 bytes: 4 of text, nine 4-byte fields and 88 zeros. The writers below
        // subtract the same 128.
        Text("BM  ");
        for (const std::int32_t field : {70, 0, 0, numImages, 0, 0, 0, 0, 8}) {
            I32(field);
        }
        Fill(88, 0);
    }
    // Reports what fails only when the last buffered bytes are flushed. file_ becomes null on both
    // paths, because fclose ends the stream even when it fails and the destructor must not close
    // it again.
    void Close() {
        if (std::fclose(file_) != 0) {
            file_ = nullptr;
            throw std::runtime_error("cannot finish a file");
        }
        file_ = nullptr;
    }

private:
    void put(const void* data, std::size_t size) {
        if (std::fwrite(data, 1, size, file_) != size) {
            throw std::runtime_error("cannot write a file");
        }
    }
    std::FILE* file_;
};

std::uint64_t fileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw std::runtime_error("cannot stat " + path);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// The ways of filling a file of about `bytes` bytes with the records that cost most for their size.
void writeEmptyTables(const std::string& path, std::uint64_t bytes) {
    // What remains after the 40-byte and 128-byte headers, at 4 bytes a table: 100 MiB gives
    // 26214358 tables. The subtraction is unsigned, so bytes must be at least 168; main's smallest
    // size is 1 MiB.
    const auto tables = static_cast<std::int32_t>((bytes - 40 - 128) / 4);
    TBlockWriter out(path);
    out.SFTHeader(tables);
    for (std::int32_t t = 0; t < tables; ++t) {
        out.U16(66);
        out.U16(65);  // last before first: no definitions
    }
    out.BMHeader(0);
    out.Close();
}

void writeOneCharacterTables(const std::string& path, std::uint64_t bytes) {
    // A table here takes 12 bytes, two 2-byte and two 4-byte values, so 100 MiB gives 8738119
    // tables and the file ends 4 bytes short of the size asked for.
    const auto tables = static_cast<std::int32_t>((bytes - 40 - 128) / 12);
    TBlockWriter out(path);
    out.SFTHeader(tables);
    for (std::int32_t t = 0; t < tables; ++t) {
        out.U16(65);
        out.U16(65);
        out.I32(t);
        out.I32(1);
    }
    out.BMHeader(0);
    out.Close();
}

void writeImages(const std::string& path, std::uint64_t bytes, std::int32_t side) {
    // Two 4-byte sides, then one byte a pixel: 8 bytes a record for side 0, 9 for side 1 and 72
    // for side 8.
    const std::uint64_t record = 8 + static_cast<std::uint64_t>(side) * static_cast<std::uint64_t>(side);
    const auto images = static_cast<std::int32_t>((bytes - 128) / record);
    TBlockWriter out(path);
    out.BMHeader(images);
    for (std::int32_t i = 0; i < images; ++i) {
        out.I32(side);
        out.I32(side);
        // The fill value wraps after 255, so neighbouring images differ. With side 0 nothing is
        // written and the record is its two sides alone.
        out.Fill(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), static_cast<std::uint8_t>(i));
    }
    out.Close();
}

// A font whose image 0 is one pixel wide and `bytes` pixels high.
void writeTallStrip(const std::string& path, std::uint64_t bytes) {
    TBlockWriter out(path);
    out.SFTHeader(1);
    out.U16(65);
    out.U16(65);
    out.I32(0);
    out.I32(1);
    out.BMHeader(1);
    out.I32(1);
    // The height is stored as a signed 32-bit number, so bytes has to fit in one; the default of
    // 200 MiB does.
    out.I32(static_cast<std::int32_t>(bytes));
    out.Fill(bytes, 7);
    out.Close();
}

TPalette grey() {
    TPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Integer division gives the three bytes of an entry the same value: indexes 3 to 5 get 1,
        // and 765 to 767 get 255.
        palette[i] = static_cast<std::uint8_t>(i / 3);
    }
    return palette;
}

// What a case wrote that it does not keep.
std::uint64_t gWritten = 0;

// The work of each case, run in the process started for it.
const std::vector<std::pair<std::string, std::function<void(const std::string& file, const std::string& out)>>>&
work() {
    // Built on the first call and kept, so the reference returned stays valid until the process
    // ends.
    static const std::vector<std::pair<std::string, std::function<void(const std::string&, const std::string&)>>>
        cases = {
            {"nothing", [](const std::string&, const std::string&) {}},
            {"read-sft", [](const std::string& file, const std::string&) { (void)TSFTFile::CreateFromFile(file); }},
            {"read-bm", [](const std::string& file, const std::string&) { (void)TBMFile::CreateFromFile(file); }},
            {"info",
             [](const std::string& file, const std::string& out) {
                 std::FILE* sink = std::fopen(out.c_str(), "wb");
                 const auto font = TSFTFile::CreateFromFile(file);
                 // Counts each piece as it passes, so the length of the text is known without
                 // holding the text in memory, which would add to the peak being measured.
                 cli::WriteFontInfo(*font, file, false, [&](const std::string& piece) {
                     std::fwrite(piece.data(), 1, piece.size(), sink);
                     gWritten += piece.size();
                 });
                 std::fclose(sink);
             }},
            {"export-cli", [](const std::string& file, const std::string& out) { cli::ExportFont(file, out, grey()); }},
            {"export-window",
             [](const std::string& file, const std::string& out) {
                 // What the window does: the preview it shows, then that picture exported.
                 const auto font = TSFTFile::CreateFromFile(file);
                 // The font and the preview both stay alive until the export returns, so the peak
                 // covers all three together.
                 const std::optional<TPreview> picture = BuildPreview(font.get(), grey());
                 ExportBitmap(*picture, out);
             }},
        };
    return cases;
}

// Path of this executable, set by main; run uses it both as the program to start and as the
// child's first argument.
std::string gSelf;

// The peak resident memory in bytes of a process that does `caseName` on `file`, and what it wrote
// that it did not keep.
std::pair<std::uint64_t, std::uint64_t> run(const std::string& caseName, const std::string& file,
                                            const std::string& out) {
    int ends[2];
    if (::pipe(ends) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the write end of the pipe, so what runCase prints arrives here
    // instead of in the report.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    // Five arguments in the order main expects: it tests for exactly five with --run second, then
    // passes the other three to runCase.
    std::vector<std::string> arguments = {gSelf, "--run", caseName, file, out};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // These pointers lead into the strings of arguments, which must stay unchanged until the
        // spawn is done.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, gSelf.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string answer;
    char buffer[256];
    ssize_t got = 0;
    // Reads until end of file, which comes only once every write end is closed; that is why the
    // parent closes its own first. Reading before waitpid also keeps a child with much to say from
    // blocking on a full pipe. After a failed spawn the loop is skipped.
    while (spawned == 0 && (got = ::read(ends[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    // The order matters: waitpid runs only when a child was started, and status is examined only
    // after it was collected. A failing child has printed its reason on stdout, so answer supplies
    // the error text.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        answer.empty()) {
        throw std::runtime_error("case " + caseName + " failed: " + answer);
    }
    std::size_t end = 0;
    // For an answer of "51200 1234", end is 5 and the peak is 51200 * 1024 bytes, or 50 MiB. The
    // second stoull skips the space before 1234.
    const std::uint64_t peak = std::stoull(answer, &end) * 1024;
    return {peak, std::stoull(answer.substr(end))};
}

std::uint64_t peakOf(const std::string& caseName, const std::string& file, const std::string& out) {
    return run(caseName, file, out).first;
}

int runCase(const std::string& caseName, const std::string& file, const std::string& out) {
    for (const auto& [name, action] : work()) {
        if (name == caseName) {
            try {
                action(file, out);
            } catch (const std::exception& error) {
                // Goes to stdout, not stderr, because stdout is what the parent collects and
                // quotes in its exception.
                std::printf("error: %s\n", error.what());
                return 1;
            }
            // Taken after the action has returned. ru_maxrss is a high-water mark, so memory the
            // action has already freed still counts.
            rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            std::printf("%ld %llu\n", usage.ru_maxrss, static_cast<unsigned long long>(gWritten));  // KiB on Linux
            return 0;
        }
    }
    std::printf("no case %s\n", caseName.c_str());
    return 1;
}

double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / static_cast<double>(kMiB); }

int measure(std::uint64_t readBytes, std::uint64_t stripBytes) {
    TTempFolder folder;
    const std::uint64_t floor = peakOf("nothing", "", "");
    std::printf("Process floor (the program doing nothing): %.1f MiB\n\n", mib(floor));
    std::printf("| Case | File | Peak | Peak / file | Ceiling | |\n|---|---|---|---|---|---|\n");
    bool allMet = true;
    // Prints one row and clears allMet on a miss; no later row can set it again, so one miss
    // decides the exit code.
    const auto report = [&](const char* what, std::uint64_t size, std::uint64_t peak, std::uint64_t ceiling) {
        const bool met = peak <= ceiling;
        allMet = allMet && met;
        std::printf("| %s | %.1f MiB | %.1f MiB | %.2f | %.1f MiB | %s |\n", what, mib(size), mib(peak),
                    static_cast<double>(peak) / static_cast<double>(size), mib(ceiling), met ? "met" : "NOT MET");
        // Shows each row as soon as its case ends, even when the output goes to a file or a pipe.
        std::fflush(stdout);
    };
    // Reader has to be a name from work(), or the child exits with 1 and run throws. File is the
    // name used inside the temporary folder.
    struct TReadCase {
        const char* Name;
        const char* File;
        const char* Reader;
        std::function<void(const std::string&, std::uint64_t)> Write;
    };
    const TReadCase reads[] = {
        {"SFT, empty tables", "empty.sft", "read-sft", writeEmptyTables},
        {"SFT, one-character tables", "one.sft", "read-sft", writeOneCharacterTables},
        {"BM, 1 x 1 images", "one.bm", "read-bm", [](const std::string& p, std::uint64_t b) { writeImages(p, b, 1); }},
        {"BM, 0 x 0 images", "none.bm", "read-bm", [](const std::string& p, std::uint64_t b) { writeImages(p, b, 0); }},
        {"BM, 8 x 8 images", "eight.bm", "read-bm", [](const std::string& p, std::uint64_t b) { writeImages(p, b, 8); }},
    };
    for (const TReadCase& c : reads) {
        const std::string path = folder.Path(c.File);
        c.Write(path, readBytes);
        const std::uint64_t size = fileSize(path);
        // Uses the size on disk, since the writers round down to whole records. A file of 100 MiB
        // may cost 216 MiB.
        report(c.Name, size, peakOf(c.Reader, path, ""), 2 * size + 16 * kMiB);
        // Only this file is also put through info. Its row is printed by hand because it includes
        // the amount of text, and it has to update allMet itself.
        if (std::string(c.File) == "empty.sft") {
            const auto [peak, text] = run("info", path, "/dev/null");
            std::printf("|   kerravel-cli info of it (%.0f MiB of text) | %.1f MiB | %.1f MiB | %.2f | %.1f MiB | %s |\n",
                        mib(text), mib(size), mib(peak), static_cast<double>(peak) / static_cast<double>(size),
                        mib(2 * size + 16 * kMiB), peak <= 2 * size + 16 * kMiB ? "met" : "NOT MET");
            allMet = allMet && peak <= 2 * size + 16 * kMiB;
        }
        // Removed before the next file is written, so the large read files do not pile up on disk.
        std::remove(path.c_str());
    }
    const std::string strip = folder.Path("strip.sft");
    writeTallStrip(strip, stripBytes);
    const std::uint64_t size = fileSize(strip);
    for (const char* exporter : {"export-cli", "export-window"}) {
        const std::string out = folder.Path("strip.bmp");
        const std::uint64_t peak = peakOf(exporter, strip, out);
        const std::uint64_t bmp = fileSize(out);
        report(std::string(exporter) == "export-cli" ? "export of a 1-pixel-wide strip, kerravel-cli"
                                                     : "export of a 1-pixel-wide strip, the window's way",
               size, peak, bmp + stripBytes + 16 * kMiB);
        std::remove(out.c_str());
    }
    // A BMP row is padded to 4 bytes, so each one-byte row takes four. The 1078 bytes are the
    // 14-byte and 40-byte headers and 256 colours of 4 bytes. A strip of 200 MiB makes a BMP of
    // about 800 MiB.
    std::printf("\nThe export ceiling is the BMP (%.1f MiB) plus the strip plus 16 MiB.\n",
                mib(4 * stripBytes + 1078));
    return allMet ? 0 : 1;
}

}  // namespace

}  // namespace kerravel::bench

int main(int argc, char** argv) {
    using namespace kerravel::bench;
    if (argc == 5 && std::string(argv[1]) == "--run") {
        return runCase(argv[2], argv[3], argv[4]);
    }
    std::uint64_t readBytes = 100 * kMiB;
    std::uint64_t stripBytes = 200 * kMiB;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        // Text that is not a number becomes 0, which the tests below turn into the usage message.
        const std::uint64_t value = std::strtoull(argv[i + 1], nullptr, 10) * kMiB;
        if (option == "--size-mib" && value > 0) {
            readBytes = value;
        } else if (option == "--strip-mib" && value > 0) {
            stripBytes = value;
        } else {
            std::fprintf(stderr, "usage: kerravel_memory [--size-mib N] [--strip-mib N]\n");
            return 2;
        }
    }
    // An even argc means an argument was left without a partner, which the loop above passes over:
    // with "--size-mib" alone it never runs.
    if (argc % 2 == 0) {
        std::fprintf(stderr, "usage: kerravel_memory [--size-mib N] [--strip-mib N]\n");
        return 2;
    }
    char self[4096];
    // readlink adds no terminating zero, so the length it returns is what delimits the path when
    // gSelf is assigned.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "cannot find this program's own file\n");
        return 1;
    }
    gSelf.assign(self, static_cast<std::size_t>(length));
    try {
        return measure(readBytes, stripBytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
