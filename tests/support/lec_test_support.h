#pragma once
// Builds game-file fixtures byte by byte and gives each test a temporary folder of its own.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "lec_files.h"
#include "lec_io.h"

namespace kerravel::testing {

using TBytes = std::vector<std::uint8_t>;

class TByteBuilder {
public:
    TByteBuilder& U8(std::uint8_t value) {
        Data.push_back(value);
        return *this;
    }
    TByteBuilder& U16(std::uint16_t value) {
        Data.push_back(static_cast<std::uint8_t>(value));
        Data.push_back(static_cast<std::uint8_t>(value >> 8));
        return *this;
    }
    TByteBuilder& I32(std::int32_t value) {
        const auto v = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            Data.push_back(static_cast<std::uint8_t>(v >> shift));
        }
        return *this;
    }
    TByteBuilder& Text(const std::string& text) {
        Data.insert(Data.end(), text.begin(), text.end());
        return *this;
    }
    TByteBuilder& Fill(std::size_t count, std::uint8_t value) {
        Data.insert(Data.end(), count, value);
        return *this;
    }
    // Bytes that differ from their neighbours, so a shifted or dropped byte shows.
    TByteBuilder& Pattern(std::size_t count, std::uint8_t seed) {
        for (std::size_t i = 0; i < count; ++i) {
            Data.push_back(static_cast<std::uint8_t>(seed + i * 7));
        }
        return *this;
    }
    TByteBuilder& Append(const TBytes& bytes) {
        Data.insert(Data.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // A 40-byte font header; `reserved` fills its last 16 bytes.
    TByteBuilder& SFTHeader(std::int32_t numTables, std::int32_t p1 = 1, std::int32_t p2 = 2, std::int32_t p3 = 3,
                            std::uint8_t reserved = 0) {
        return Text("SFNT").I32(10).I32(p1).I32(p2).I32(p3).I32(numTables).Fill(16, reserved);
    }
    // A character table with the given definitions as (XOffset, Width) pairs.
    TByteBuilder& Table(std::uint16_t first, std::uint16_t last, const std::vector<std::int32_t>& offsetWidthPairs) {
        U16(first).U16(last);
        for (std::int32_t v : offsetWidthPairs) {
            I32(v);
        }
        return *this;
    }
    // Table with one definition per code, offsets and widths made up from the code.
    TByteBuilder& FullTable(std::uint16_t first, std::uint16_t last) {
        U16(first).U16(last);
        for (std::int32_t code = first; code <= last; ++code) {
            I32(code * 3).I32(code % 11 + 1);
        }
        return *this;
    }
    // A 128-byte BM header; `reserved` fills the two reserved int32s and the last 88 bytes.
    TByteBuilder& BMHeader(std::int32_t paletteIncluded, std::int32_t numImages, std::int32_t bitsPerPixel,
                           std::uint8_t reserved = 0) {
        Text("BM  ").I32(70).Fill(4, reserved).I32(paletteIncluded).I32(numImages);
        I32(4).I32(-5).I32(17);  // offsets and transparent colour
        Fill(4, reserved).I32(bitsPerPixel).Fill(88, reserved);
        return *this;
    }
    // An image record with made-up pixels.
    TByteBuilder& Image(std::int32_t width, std::int32_t height, int bytesPerPixel, std::uint8_t seed = 1) {
        I32(width).I32(height);
        return Pattern(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                           static_cast<std::size_t>(bytesPerPixel),
                       seed);
    }
    TByteBuilder& Palette(std::uint8_t seed = 9) { return Pattern(768, seed); }

    TBytes Data;
};

inline TBytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("test cannot read " + path.string());
    }
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("test cannot write " + path.string());
    }
}

// The same for text, byte for byte.
inline std::string ReadText(const std::filesystem::path& path) {
    const TBytes bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    WriteAll(path, TBytes(text.begin(), text.end()));
}

// A font, image or colormap read from the bytes themselves, with no file in between.
template <typename TFile>
std::unique_ptr<TFile> ReadBytes(const TBytes& bytes, const std::string& fileName) {
    TFileReader reader(std::make_unique<TMemorySource>(bytes.data(), bytes.size()));
    return TFile::CreateFromReader(reader, fileName);
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
public:
    TTempDir() {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device seed;
        std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^
                               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::string name = "kerravel-test-";
            for (int i = 0; i < 8; ++i) {
                name += letters[random() % (sizeof letters - 1)];
            }
            std::error_code error;
            if (std::filesystem::create_directory(base / name, error)) {
                path_ = base / name;
            }
        }
        if (path_.empty()) {
            throw std::runtime_error("test cannot make a temporary folder");
        }
        // Others may not look in, as with mkdtemp; tests that need more say so.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }
    ~TTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    [[nodiscard]] std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Names of everything in the folder, sorted.
    [[nodiscard]] std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

}  // namespace kerravel::testing
