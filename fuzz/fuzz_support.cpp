/*
 * Gives the harnesses one scratch folder and whole-file reads and writes in it, with Fail as the
 * common way out when a step or a check goes wrong. ScratchPath goes through ScratchDir, so asking
 * for a path is enough to create the folder. The file helpers end the process on an error they
 * detect, so callers get no status to test. The folder serves all inputs of a process, and files
 * written for one input are still there for the next unless overwritten or unlinked.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

namespace kerravel::fuzz {

namespace {
// Held by a static, so the destructor runs at a normal exit; the abort() in Fail skips it and
// leaves the folder in place.
struct TScratch {
    std::string Dir;
    TScratch() {
        // run.sh names a folder of its own so that nothing is left behind when a run is stopped.
        const char* chosen = std::getenv("KERRAVEL_FUZZ_SCRATCH");
        const std::string base = chosen != nullptr && *chosen != '\0' ? chosen
                                 : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                            : "/tmp";
        // mkdtemp overwrites the six X in place, hence the writable string, which then holds the
        // real path.
        std::string pattern = base + "/kerravel-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            Fail("cannot make a scratch folder under " + base);
        }
        Dir = pattern;
    }
    ~TScratch() {
        // Taking the error code keeps remove_all from throwing file system errors out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
};
}  // namespace

const std::string& ScratchDir() {
    static const TScratch scratch;
    return scratch.Dir;
}

std::string ScratchPath(const std::string& name) { return ScratchDir() + "/" + name; }

void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        Fail("cannot write " + path);
    }
    // An empty input gives an empty file, without handing fwrite a pointer that may be null.
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::fclose(file);
        Fail("short write to " + path);
    }
    std::fclose(file);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail("cannot read " + path);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> StrayFiles(const std::vector<std::string>& expected) {
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDir())) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
            stray.push_back(name);
        }
    }
    return stray;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "kerravel fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

bool IsLongLineRefusal(const std::string& message, const std::string& name, std::size_t limit) {
    const std::string head = name + ": line ";
    const std::string tail = " is longer than " + std::to_string(limit) + " characters";
    // At least one character must remain between head and tail, or the substr length below would
    // wrap and number[0] would be no digit.
    if (!StartsWith(message, head) || !EndsWith(message, tail) || message.size() <= head.size() + tail.size()) {
        return false;
    }
    const std::string number = message.substr(head.size(), message.size() - head.size() - tail.size());
    return number.find_first_not_of("0123456789") == std::string::npos && number[0] != '0';
}

}  // namespace kerravel::fuzz
