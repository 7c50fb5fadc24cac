#pragma once
// What every harness needs. Inputs reach the readers from memory (a TMemorySource); what a harness
// writes, and the settings store's input, goes into one folder per process in /dev/shm (memory, no
// disk traffic), removed when the process ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kerravel::fuzz {

// The process's scratch folder, made on first use.
[[nodiscard]] const std::string& ScratchDir();
// ScratchDir() + "/" + name.
[[nodiscard]] std::string ScratchPath(const std::string& name);
void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size);
[[nodiscard]] std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// Names left in the scratch folder apart from the ones given; a save must not leave temporaries.
[[nodiscard]] std::vector<std::string> StrayFiles(const std::vector<std::string>& expected);

[[nodiscard]] inline bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}
[[nodiscard]] inline bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "NAME: line N is longer than LIMIT characters", a text reader's refusal of a line past its limit.
[[nodiscard]] bool IsLongLineRefusal(const std::string& message, const std::string& name, std::size_t limit);

// Prints what broke and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what);

}  // namespace kerravel::fuzz
