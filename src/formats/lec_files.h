#pragma once
// The LucasArts game file formats: SFT fonts (read and written), BM images and CMP colormaps
// (read as palette sources). Headers are kept as their raw bytes and written back unchanged;
// the named fields are little-endian views onto them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lec_errors.h"

namespace kerravel {

constexpr int kPaletteSize = 768;
using TPalette = std::array<std::uint8_t, kPaletteSize>;

// An ordered list that holds its elements by value. Elements are never removed or reordered, but
// an Add may move all of them: a reference from Get or an iterator lasts only until the next Add.
// The index message is TList::kIndexMessage rather than a member, so an empty list is no bigger
// than its vector; a font may hold millions of them.
template <typename T, typename TList>
class TObjectList {
public:
    TObjectList() = default;
    // Moved, never copied: `auto table = Tables.Get(i)` must not quietly edit a copy.
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;
    TObjectList(TObjectList&&) noexcept = default;
    TObjectList& operator=(TObjectList&&) noexcept = default;

    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    T& Add(T item) {
        items_.push_back(std::move(item));
        return items_.back();
    }
    // Fails with the list's own message for an index outside 0..Count-1.
    [[nodiscard]] T& Get(std::int32_t index) { return items_[checkedIndex(index)]; }
    [[nodiscard]] const T& Get(std::int32_t index) const { return items_[checkedIndex(index)]; }
    void Reserve(std::size_t count) { items_.reserve(count); }

    [[nodiscard]] auto begin() { return items_.begin(); }
    [[nodiscard]] auto end() { return items_.end(); }
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

private:
    std::vector<T> items_;

    [[nodiscard]] std::size_t checkedIndex(std::int32_t index) const {
        if (index < 0 || index >= Count()) {
            throw EListError(formatIndexMessage(TList::kIndexMessage, index));
        }
        return static_cast<std::size_t>(index);
    }
    static std::string formatIndexMessage(const char* message, std::int32_t index);
};

template <typename T, typename TList>
std::string TObjectList<T, TList>::formatIndexMessage(const char* message, std::int32_t index) {
    std::string text(message);
    const auto at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(index));
    }
    return text;
}

struct TSFTCharDef {
    std::int32_t XOffset = 0;
    std::int32_t Width = 0;
};

class TSFTCharDefs : public TObjectList<TSFTCharDef, TSFTCharDefs> {
public:
    static constexpr const char* kIndexMessage = "Character definition index is out of bounds: %d";
};

struct TSFTCharTable {
    std::uint16_t FirstChar = 0;
    std::uint16_t LastChar = 0;
    TSFTCharDefs Defs;
};

class TSFTCharTables : public TObjectList<TSFTCharTable, TSFTCharTables> {
public:
    static constexpr const char* kIndexMessage = "Character table index is out of bounds: %d";
};

struct TBMImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // Exactly Width * Height * bytes-per-pixel bytes, top row first, no row padding.
    std::vector<std::uint8_t> Pixels;
};

class TBMImages : public TObjectList<TBMImage, TBMImages> {
public:
    static constexpr const char* kIndexMessage = "Image index is out of bounds: %d";
};

struct TSFTHeader {
    static constexpr std::size_t kSize = 40;
    std::array<std::uint8_t, kSize> Bytes{};

    [[nodiscard]] std::string Magic() const;
    void SetMagic(const std::string& magic);
    [[nodiscard]] std::int32_t Version() const { return field(4); }
    void SetVersion(std::int32_t v) { setField(4, v); }
    [[nodiscard]] std::int32_t HeaderParam1() const { return field(8); }
    void SetHeaderParam1(std::int32_t v) { setField(8, v); }
    [[nodiscard]] std::int32_t HeaderParam2() const { return field(12); }
    void SetHeaderParam2(std::int32_t v) { setField(12, v); }
    [[nodiscard]] std::int32_t HeaderParam3() const { return field(16); }
    void SetHeaderParam3(std::int32_t v) { setField(16, v); }
    [[nodiscard]] std::int32_t NumTables() const { return field(20); }
    void SetNumTables(std::int32_t v) { setField(20, v); }

private:
    [[nodiscard]] std::int32_t field(std::size_t offset) const;
    void setField(std::size_t offset, std::int32_t value);
};

struct TBMHeader {
    static constexpr std::size_t kSize = 128;
    std::array<std::uint8_t, kSize> Bytes{};

    [[nodiscard]] std::string Magic() const;
    void SetMagic(const std::string& magic);
    [[nodiscard]] std::int32_t BMParam() const { return field(4); }
    void SetBMParam(std::int32_t v) { setField(4, v); }
    [[nodiscard]] std::int32_t PaletteIncluded() const { return field(12); }
    void SetPaletteIncluded(std::int32_t v) { setField(12, v); }
    [[nodiscard]] std::int32_t NumImages() const { return field(16); }
    void SetNumImages(std::int32_t v) { setField(16, v); }
    [[nodiscard]] std::int32_t ImageOffsetX() const { return field(20); }
    void SetImageOffsetX(std::int32_t v) { setField(20, v); }
    [[nodiscard]] std::int32_t ImageOffsetY() const { return field(24); }
    void SetImageOffsetY(std::int32_t v) { setField(24, v); }
    [[nodiscard]] std::int32_t TransparentColor() const { return field(28); }
    void SetTransparentColor(std::int32_t v) { setField(28, v); }
    [[nodiscard]] std::int32_t BitsPerPixel() const { return field(36); }
    void SetBitsPerPixel(std::int32_t v) { setField(36, v); }

    // Two bytes per pixel at 16 bits, one for every other value.
    [[nodiscard]] int BytesPerPixel() const { return BitsPerPixel() == 16 ? 2 : 1; }

private:
    [[nodiscard]] std::int32_t field(std::size_t offset) const;
    void setField(std::size_t offset, std::int32_t value);
};

class TSFTFile {
public:
    // A new empty document: "Untitled.sft", no tables, BM header ready for one 8-bit image.
    TSFTFile();
    TSFTFile(const TSFTFile&) = delete;
    TSFTFile& operator=(const TSFTFile&) = delete;

    [[nodiscard]] static std::unique_ptr<TSFTFile> CreateFromFile(const std::string& path);
    // Writes to a temporary file and replaces the target only when every byte is stored.
    void SaveToFile(const std::string& path) const;
    void AddCharTable(std::int32_t first, std::int32_t last);

    std::string FileName;
    std::int32_t TemplateIndex = 0;
    TSFTHeader Header;
    TSFTCharTables Tables;
    TBMHeader BMHeader;
    TBMImages Images;
    TPalette Palette{};
};

class TBMFile {
public:
    TBMFile() = default;
    TBMFile(const TBMFile&) = delete;
    TBMFile& operator=(const TBMFile&) = delete;

    [[nodiscard]] static std::unique_ptr<TBMFile> CreateFromFile(const std::string& path);

    std::string FileName;
    TBMHeader Header;
    TBMImages Images;
    TPalette Palette{};
};

struct TCMPHeader {
    static constexpr std::size_t kSize = 64;
    std::array<std::uint8_t, kSize> Bytes{};
    [[nodiscard]] std::int32_t TransTablesIncluded() const;
    void SetTransTablesIncluded(std::int32_t v);
};

struct TCMPLightTable {
    std::array<std::uint8_t, 256> Data{};
};
struct TCMPTransTable {
    std::array<std::uint8_t, 256> Data{};
};

class TCMPLightTables : public TObjectList<TCMPLightTable, TCMPLightTables> {
public:
    static constexpr const char* kIndexMessage = "Light table index is out of bounds: %d";
};
class TCMPTransTables : public TObjectList<TCMPTransTable, TCMPTransTables> {
public:
    static constexpr const char* kIndexMessage = "Transparency table index is out of bounds: %d";
};

class TCMPFile {
public:
    static constexpr int kNumLightTables = 64;
    static constexpr int kNumTransTables = 256;

    TCMPFile() = default;
    TCMPFile(const TCMPFile&) = delete;
    TCMPFile& operator=(const TCMPFile&) = delete;

    [[nodiscard]] static std::unique_ptr<TCMPFile> CreateFromFile(const std::string& path);

    std::string FileName;
    TCMPHeader Header;
    TPalette Palette{};
    TCMPLightTables LightTables;
    std::unique_ptr<TCMPTransTables> TransTables;  // none when the header says so
};

}  // namespace kerravel
