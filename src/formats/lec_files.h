#pragma once
// The LucasArts game file formats: SFT fonts (read and written), BM images and CMP colormaps
// (read as palette sources). Headers are kept as their raw bytes and written back unchanged;
// the named fields are little-endian views onto them.

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lec_errors.h"

namespace kerravel {

class TFileReader;

constexpr int kPaletteSize = 768;
using TPalette = std::array<std::uint8_t, kPaletteSize>;

// The list message of TList (with "%d" replaced by the index) for an index outside 0..count-1.
[[noreturn]] void ThrowListIndexError(const char* message, std::int32_t index);

template <typename TList>
std::size_t CheckedListIndex(std::int32_t index, std::int32_t count) {
    if (index < 0 || index >= count) {
        ThrowListIndexError(TList::kIndexMessage, index);
    }
    return static_cast<std::size_t>(index);
}

// An ordered list that holds its elements by value. Elements are never removed or reordered, but
// an Add may move all of them: a reference from Get or an iterator lasts only until the next Add.
// The index message is TList::kIndexMessage rather than a member, so an empty list is no bigger
// than its vector.
template <typename T, typename TList>
class TObjectList {
public:
    using value_type = T;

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
    [[nodiscard]] T& Get(std::int32_t index) { return items_[CheckedListIndex<TList>(index, Count())]; }
    [[nodiscard]] const T& Get(std::int32_t index) const { return items_[CheckedListIndex<TList>(index, Count())]; }
    void Reserve(std::size_t count) { items_.reserve(count); }

    [[nodiscard]] auto begin() { return items_.begin(); }
    [[nodiscard]] auto end() { return items_.end(); }
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

private:
    std::vector<T> items_;
};

struct TSFTCharDef {
    std::int32_t XOffset = 0;
    std::int32_t Width = 0;
};

// The definitions of one character table: a view onto the store of the list that holds the table.
// Through a const view they can only be read.
class TSFTCharDefs {
public:
    static constexpr const char* kIndexMessage = "Character definition index is out of bounds: %d";

    TSFTCharDefs() = default;
    TSFTCharDefs(const TSFTCharDefs&) = default;
    // A table's definitions are not rebound to another table's.
    TSFTCharDefs& operator=(const TSFTCharDefs&) = delete;

    [[nodiscard]] std::int32_t Count() const { return count_; }
    [[nodiscard]] TSFTCharDef& Get(std::int32_t index) {
        return data_[CheckedListIndex<TSFTCharDefs>(index, count_)];
    }
    [[nodiscard]] const TSFTCharDef& Get(std::int32_t index) const {
        return data_[CheckedListIndex<TSFTCharDefs>(index, count_)];
    }
    [[nodiscard]] TSFTCharDef* begin() { return data_; }
    [[nodiscard]] TSFTCharDef* end() { return data_ + count_; }
    [[nodiscard]] const TSFTCharDef* begin() const { return data_; }
    [[nodiscard]] const TSFTCharDef* end() const { return data_ + count_; }

private:
    friend class TSFTCharTables;
    TSFTCharDefs(TSFTCharDef* data, std::int32_t count) : data_(data), count_(count) {}

    TSFTCharDef* data_ = nullptr;
    std::int32_t count_ = 0;
};

// One character table as its list hands it out: its codes, and a view onto its definitions. A
// copy is a view onto the same definitions; a table from a const list is const.
struct TSFTCharTable {
    const std::uint16_t FirstChar;
    const std::uint16_t LastChar;
    TSFTCharDefs Defs;
};

// The character tables of a font. A font may hold millions of tables, so they are not objects of
// their own: four bytes of codes each, the definitions of all of them in one store, and where every
// sixteenth table's definitions begin. Tables are only ever appended.
class TSFTCharTables {
public:
    static constexpr const char* kIndexMessage = "Character table index is out of bounds: %d";

    TSFTCharTables() = default;
    TSFTCharTables(const TSFTCharTables&) = delete;
    TSFTCharTables& operator=(const TSFTCharTables&) = delete;
    TSFTCharTables(TSFTCharTables&&) noexcept = default;
    TSFTCharTables& operator=(TSFTCharTables&&) noexcept = default;

    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(codes_.size()); }
    // A table of LastChar - FirstChar + 1 zeroed definitions, none when LastChar < FirstChar.
    TSFTCharTable Add(std::uint16_t firstChar, std::uint16_t lastChar);
    // Fails with the list's own message for an index outside 0..Count-1.
    [[nodiscard]] TSFTCharTable Get(std::int32_t index);
    [[nodiscard]] const TSFTCharTable Get(std::int32_t index) const;
    void Reserve(std::size_t tableCount) { codes_.reserve(tableCount); }

    // Hands out tables by value, as Get does.
    template <typename TList, typename TTable>
    class TIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TSFTCharTable;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TTable;

        [[nodiscard]] TTable operator*() const { return list_->tableAt(index_, start_); }
        TIterator& operator++() {
            start_ += list_->defCountOf(index_);
            ++index_;
            return *this;
        }
        [[nodiscard]] bool operator==(const TIterator& other) const { return index_ == other.index_; }
        [[nodiscard]] bool operator!=(const TIterator& other) const { return index_ != other.index_; }

    private:
        friend class TSFTCharTables;
        TIterator(TList* list, std::int32_t index, std::size_t start) : list_(list), index_(index), start_(start) {}
        TList* list_;
        std::int32_t index_;
        std::size_t start_;
    };
    using iterator = TIterator<TSFTCharTables, TSFTCharTable>;
    using const_iterator = TIterator<const TSFTCharTables, const TSFTCharTable>;

    [[nodiscard]] iterator begin() { return iterator(this, 0, 0); }
    [[nodiscard]] iterator end() { return iterator(this, Count(), defs_.size()); }
    [[nodiscard]] const_iterator begin() const { return const_iterator(this, 0, 0); }
    [[nodiscard]] const_iterator end() const { return const_iterator(this, Count(), defs_.size()); }

private:
    friend class TSFTFile;
    struct TCodes {
        std::uint16_t First;
        std::uint16_t Last;
    };
    static constexpr std::size_t kStartEvery = 16;

    // `defCount` may differ from the codes' range only for a table a caller made that way.
    TSFTCharTable add(std::uint16_t firstChar, std::uint16_t lastChar, std::size_t defCount);
    [[nodiscard]] std::size_t defCountOf(std::int32_t index) const;
    [[nodiscard]] std::size_t startOf(std::int32_t index) const;
    [[nodiscard]] TSFTCharTable tableAt(std::int32_t index, std::size_t start) const;

    std::vector<TCodes> codes_;
    std::vector<std::size_t> starts_;  // where the definitions of tables 0, 16, 32, ... begin
    std::vector<TSFTCharDef> defs_;
    // (index, count) of the tables whose count is not their codes' range, in index order.
    std::vector<std::pair<std::int32_t, std::size_t>> otherCounts_;
};

// An image to put into a list: it holds its pixels.
struct TBMImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // Exactly Width * Height * bytes-per-pixel bytes, top row first, no row padding.
    std::vector<std::uint8_t> Pixels;
};

// Pixels held elsewhere, to be read: the bytes of an image in a list, or of a TBMImage.
class TBMPixels {
public:
    using value_type = std::uint8_t;
    using size_type = std::size_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    TBMPixels() = default;
    TBMPixels(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // NOLINTNEXTLINE(google-explicit-constructor): compared with and passed as bytes in a vector
    TBMPixels(const std::vector<std::uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] const std::uint8_t* data() const { return data_; }
    [[nodiscard]] const std::uint8_t* begin() const { return data_; }
    [[nodiscard]] const std::uint8_t* end() const { return data_ + size_; }
    [[nodiscard]] std::uint8_t operator[](std::size_t index) const { return data_[index]; }

    friend bool operator==(TBMPixels a, TBMPixels b) {
        return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
    }
    friend bool operator!=(TBMPixels a, TBMPixels b) { return !(a == b); }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// An image as its list hands it out, to be read; a TBMImage can be read through one too.
struct TBMImageView {
    // NOLINTNEXTLINE(google-explicit-constructor): whatever reads an image reads either kind
    TBMImageView(const TBMImage& image) : Width(image.Width), Height(image.Height), Pixels(image.Pixels) {}
    TBMImageView(std::int32_t width, std::int32_t height, TBMPixels pixels)
        : Width(width), Height(height), Pixels(pixels) {}

    const std::int32_t Width;
    const std::int32_t Height;
    const TBMPixels Pixels;
};

// The images of a font or BM file. A file may announce millions of tiny ones, so they are not
// objects of their own: twelve bytes each, the pixels of small images in one store, where every
// sixteenth image's pixels begin, and a buffer of its own for each large image (taken over from
// the TBMImage added, never copied). Images are only ever appended.
class TBMImages {
public:
    static constexpr const char* kIndexMessage = "Image index is out of bounds: %d";

    TBMImages() = default;
    TBMImages(const TBMImages&) = delete;
    TBMImages& operator=(const TBMImages&) = delete;
    TBMImages(TBMImages&&) noexcept = default;
    TBMImages& operator=(TBMImages&&) noexcept = default;

    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(records_.size()); }
    TBMImageView Add(TBMImage image);
    // Fails with the list's own message for an index outside 0..Count-1.
    [[nodiscard]] TBMImageView Get(std::int32_t index) const;
    // The image's pixels to change in place; valid until the next Add or Replace.
    [[nodiscard]] std::uint8_t* MutablePixels(std::int32_t index);
    // The image at `index` becomes `image`, of any size; the others stay as they are.
    void Replace(std::int32_t index, TBMImage image);
    void Reserve(std::size_t count) { records_.reserve(count); }

    class TIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TBMImageView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TBMImageView;

        [[nodiscard]] TBMImageView operator*() const { return list_->imageAt(index_, place_); }
        TIterator& operator++() {
            list_->advance(index_, place_);
            ++index_;
            return *this;
        }
        [[nodiscard]] bool operator==(const TIterator& other) const { return index_ == other.index_; }
        [[nodiscard]] bool operator!=(const TIterator& other) const { return index_ != other.index_; }

    private:
        friend class TBMImages;
        TIterator(const TBMImages* list, std::int32_t index) : list_(list), index_(index) {}
        const TBMImages* list_;
        std::int32_t index_;
        std::pair<std::size_t, std::size_t> place_{0, 0};
    };
    using iterator = TIterator;
    using const_iterator = TIterator;

    [[nodiscard]] TIterator begin() const { return TIterator(this, 0); }
    [[nodiscard]] TIterator end() const { return TIterator(this, Count()); }

private:
    friend class TSFTFile;
    friend class TBMFile;
    struct TRecord {
        std::int32_t Width;
        std::int32_t Height;
        std::uint32_t SmallSize;  // the byte count in the small store, or kLarge
    };
    static constexpr std::uint32_t kLarge = 0xFFFFFFFF;
    // Below this many bytes an image's pixels go into the small store.
    static constexpr std::size_t kSmallLimit = 4096;
    static constexpr std::size_t kPlaceEvery = 16;
    // (where in the small store, which large buffer): the place of an image's pixels.
    using TPlace = std::pair<std::size_t, std::size_t>;

    // The image records and their pixels as a file holds them, `bytesPerPixel` bytes a pixel.
    void read(TFileReader& reader, std::int32_t numImages, int bytesPerPixel);
    // Room for the pixels of a new image of `byteCount` bytes.
    std::uint8_t* append(std::int32_t width, std::int32_t height, std::size_t byteCount);
    void roomForRecord();
    void appendRecord(std::int32_t width, std::int32_t height, std::uint32_t smallSize, const TPlace& place);
    void advance(std::int32_t index, TPlace& place) const;
    [[nodiscard]] TPlace placeOf(std::int32_t index) const;
    [[nodiscard]] TBMImageView imageAt(std::int32_t index, const TPlace& place) const;

    std::vector<TRecord> records_;
    std::vector<TPlace> places_;  // where the pixels of images 0, 16, 32, ... are
    std::vector<std::uint8_t> small_;
    std::vector<std::vector<std::uint8_t>> large_;
};

// The header's values the games draw text with: +8, +12 and +16.
struct TTextValues {
    std::int32_t Gap = 0;           // added to each character's width, and to the strip height between lines
    std::int32_t SpaceAdvance = 0;  // what the codes 9-13 and 32 move the pen by
    std::int32_t DefaultChar = 0;   // drawn for a code in no table

    bool operator==(const TTextValues& other) const {
        return Gap == other.Gap && SpaceAdvance == other.SpaceAdvance && DefaultChar == other.DefaultChar;
    }
    bool operator!=(const TTextValues& other) const { return !(*this == other); }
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
    // The same three fields by what the games do with them.
    [[nodiscard]] std::int32_t Gap() const { return HeaderParam1(); }
    [[nodiscard]] std::int32_t SpaceAdvance() const { return HeaderParam2(); }
    [[nodiscard]] std::int32_t DefaultChar() const { return HeaderParam3(); }
    [[nodiscard]] TTextValues TextValues() const { return {Gap(), SpaceAdvance(), DefaultChar()}; }
    void SetTextValues(const TTextValues& values) {
        SetHeaderParam1(values.Gap);
        SetHeaderParam2(values.SpaceAdvance);
        SetHeaderParam3(values.DefaultChar);
    }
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
    // +12 is a set of flags, as the games read it: kPaletteFollows, kTransparentColorValid.
    static constexpr std::int32_t kTransparentColorValid = 1;  // +28 holds the transparent colour
    static constexpr std::int32_t kPaletteFollows = 2;         // a palette follows the images
    [[nodiscard]] std::int32_t PaletteIncluded() const { return field(12); }
    void SetPaletteIncluded(std::int32_t v) { setField(12, v); }
    [[nodiscard]] bool PaletteFollows() const { return (PaletteIncluded() & kPaletteFollows) != 0; }
    [[nodiscard]] bool TransparentColorValid() const { return (PaletteIncluded() & kTransparentColorValid) != 0; }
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
    // The font the reader's bytes hold, named `fileName`.
    [[nodiscard]] static std::unique_ptr<TSFTFile> CreateFromReader(TFileReader& reader, const std::string& fileName);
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
    [[nodiscard]] static std::unique_ptr<TBMFile> CreateFromReader(TFileReader& reader, const std::string& fileName);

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
    [[nodiscard]] static std::unique_ptr<TCMPFile> CreateFromReader(TFileReader& reader, const std::string& fileName);

    std::string FileName;
    TCMPHeader Header;
    TPalette Palette{};
    TCMPLightTables LightTables;
    std::unique_ptr<TCMPTransTables> TransTables;  // none when the header says so
};

}  // namespace kerravel
