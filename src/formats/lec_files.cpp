/*
 * Loads fonts, images and colormaps through a TFileReader strictly in file order, and writes fonts
 * back. Each header is read whole first, and its counts and flags then decide how much follows.
 * Counts that come from the file are held against the bytes remaining before room is taken for
 * them. The table and image lists are packed: an element's place is found by starting from the
 * mark kept for every sixteenth one and adding up the sizes after it, so records, marks and stores
 * have to grow in step.
 */
#include "lec_files.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lec_io.h"

namespace kerravel {

namespace {

// The length is given, so zero bytes among the four stay in the string instead of ending it.
std::string magicOf(const std::uint8_t* bytes) { return std::string(reinterpret_cast<const char*>(bytes), 4); }

// A shorter magic is filled up with zeros and a longer one is cut: "BM" is stored as 'B', 'M', 0,
// 0.
void setMagicOf(std::uint8_t* bytes, const std::string& magic) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = i < magic.size() ? static_cast<std::uint8_t>(magic[i]) : 0;
    }
}

// The pixel byte count of an image, refused before anything is allocated when it is negative,
// does not fit in 32 bits, or is more than the file still holds.
std::size_t checkedPixelCount(std::int32_t width, std::int32_t height, int bytesPerPixel,
                              const TFileReader& reader) {
    // Zero comes before the sign check, so an image of 0 x -5 counts as empty and is not refused.
    if (width == 0 || height == 0) {
        return 0;
    }
    // Signs first: two negative sizes would give a positive count, and the product of two
    // int32 extremes doubled does not fit in 64 signed bits.
    if (width < 0 || height < 0) {
        throw EOutOfMemory();
    }
    // Both sides are below 2^31 here, so even at two bytes a pixel the product stays below 2^63
    // and cannot wrap.
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                                static_cast<std::uint64_t>(bytesPerPixel);
    if (count > std::numeric_limits<std::uint32_t>::max()) {
        throw EOutOfMemory();
    }
    reader.Require(count);
    return static_cast<std::size_t>(count);
}

// Room for a count of records read from a file, never for more records of recordSize bytes than
// the rest of the file holds. A file that announces more still fails where it runs out.
std::size_t reservableCount(std::int32_t count, std::uint64_t recordSize, const TFileReader& reader) {
    if (count <= 0) {
        return 0;
    }
    // If a million 8-byte records are announced but 400 bytes remain, room is made for 50.
    return static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count),
                                                            reader.Remaining() / recordSize));
}

// Room for one more element without a reallocation at the push_back, growing as push_back would.
template <typename T>
void roomForOneMore(std::vector<T>& items) {
    // Growing by the current size, and by at least 16, keeps repeated appends cheap; reserving
    // just one more each time could move the whole vector at every call.
    if (items.size() == items.capacity()) {
        items.reserve(items.size() + std::max<std::size_t>(items.size(), 16));
    }
}

// The palette that follows the images when the header's flags say so.
void readPalette(TFileReader& reader, const TBMHeader& header, TPalette& palette) {
    if (header.PaletteFollows()) {
        reader.Read(palette.data(), palette.size());
    }
}

// Definitions in blocks: a field at a time costs a call each for millions of them.
void readDefinitions(TFileReader& reader, TSFTCharDefs defs) {
    std::uint8_t block[8 * 512];
    TSFTCharDef* next = defs.begin();
    while (next != defs.end()) {
        // 1000 definitions are read as one block of 512 and one of 488; an empty view never enters
        // the loop.
        const auto count = static_cast<std::size_t>(std::min<std::ptrdiff_t>(defs.end() - next, 512));
        reader.Read(block, count * 8);
        for (std::size_t i = 0; i < count; ++i, ++next) {
            next->XOffset = GetInt32LE(block + 8 * i);
            next->Width = GetInt32LE(block + 8 * i + 4);
        }
    }
}

}  // namespace

// Only the first "%d" is replaced, and a message without one is thrown as it stands.
void ThrowListIndexError(const char* message, std::int32_t index) {
    std::string text(message);
    const auto at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(index));
    }
    throw EListError(text);
}

// ---------------------------------------------------------------------------------------------

TSFTCharTable TSFTCharTables::Add(std::uint16_t firstChar, std::uint16_t lastChar) {
    return add(firstChar, lastChar, lastChar >= firstChar ? static_cast<std::size_t>(lastChar - firstChar + 1) : 0);
}

// Appends one table to the parallel vectors. Codes 65 to 90 with 26 definitions need no entry in
// otherCounts_; any count that differs from the codes' range is noted there, because defCountOf
// could not derive it.
TSFTCharTable TSFTCharTables::add(std::uint16_t firstChar, std::uint16_t lastChar, std::size_t defCount) {
    // Indexes and Count are int32, so the list ends where they do.
    if (codes_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw EOutOfMemory();
    }
    const auto index = static_cast<std::int32_t>(codes_.size());
    const std::size_t start = defs_.size();
    // Taken before the push, while the size is still the new table's index: true for tables 0, 16,
    // 32 and so on.
    const bool marked = codes_.size() % kStartEvery == 0;
    const std::size_t ranged = lastChar >= firstChar ? static_cast<std::size_t>(lastChar - firstChar + 1) : 0;
    // Everything that can fail first, so that a failed Add leaves the list as it was.
    roomForOneMore(codes_);
    if (marked) {
        roomForOneMore(starts_);
    }
    if (defCount != ranged) {
        roomForOneMore(otherCounts_);
    }
    // This is the last step that can fail, since the pushes below already have their room. It may
    // move the store, which ends the use of views handed out earlier.
    defs_.resize(start + defCount);
    codes_.push_back(TCodes{firstChar, lastChar});
    if (marked) {
        starts_.push_back(start);
    }
    if (defCount != ranged) {
        // The new index is higher than those already here, which keeps the order that the binary
        // search in defCountOf relies on.
        otherCounts_.emplace_back(index, defCount);
    }
    return tableAt(index, start);
}

std::size_t TSFTCharTables::defCountOf(std::int32_t index) const {
    // Most lookups can skip the search: tables before the first exception have the count their
    // codes give.
    if (!otherCounts_.empty() && index >= otherCounts_.front().first) {
        const auto found = std::lower_bound(otherCounts_.begin(), otherCounts_.end(), index,
                                            [](const auto& entry, std::int32_t i) { return entry.first < i; });
        if (found != otherCounts_.end() && found->first == index) {
            return found->second;
        }
    }
    const TCodes codes = codes_[static_cast<std::size_t>(index)];
    return codes.Last >= codes.First ? static_cast<std::size_t>(codes.Last - codes.First + 1) : 0;
}

std::size_t TSFTCharTables::startOf(std::int32_t index) const {
    // For index 35 the mark is 2, so the sum begins at starts_[2], the start of table 32, and adds
    // the counts of tables 32, 33 and 34.
    const std::size_t mark = static_cast<std::size_t>(index) / kStartEvery;
    std::size_t start = starts_[mark];
    for (auto i = static_cast<std::int32_t>(mark * kStartEvery); i < index; ++i) {
        start += defCountOf(i);
    }
    return start;
}

TSFTCharTable TSFTCharTables::tableAt(std::int32_t index, std::size_t start) const {
    const TCodes codes = codes_[static_cast<std::size_t>(index)];
    // A const list hands out const tables, whose definitions can only be read.
    auto* defs = const_cast<TSFTCharDef*>(defs_.data()) + start;
    return TSFTCharTable{codes.First, codes.Last, TSFTCharDefs(defs, static_cast<std::int32_t>(defCountOf(index)))};
}

// Each call may add up as many as fifteen counts; going through all tables with the iterator
// avoids that, as it carries the start along.
TSFTCharTable TSFTCharTables::Get(std::int32_t index) {
    CheckedListIndex<TSFTCharTables>(index, Count());
    return tableAt(index, startOf(index));
}

const TSFTCharTable TSFTCharTables::Get(std::int32_t index) const {
    CheckedListIndex<TSFTCharTables>(index, Count());
    return tableAt(index, startOf(index));
}

// ---------------------------------------------------------------------------------------------

void TBMImages::appendRecord(std::int32_t width, std::int32_t height, std::uint32_t smallSize, const TPlace& place) {
    // The place has to be noted before the record is pushed, while the size is still the new
    // image's index. roomForRecord must have run before, so that neither push has to allocate.
    if (records_.size() % kPlaceEvery == 0) {
        places_.push_back(place);
    }
    records_.push_back(TRecord{width, height, smallSize});
}

void TBMImages::roomForRecord() {
    if (records_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw EOutOfMemory();
    }
    roomForOneMore(records_);
    // The same test as in appendRecord, made on the same size, so room for a mark is made exactly
    // when one will be pushed.
    if (records_.size() % kPlaceEvery == 0) {
        roomForOneMore(places_);
    }
}

std::uint8_t* TBMImages::append(std::int32_t width, std::int32_t height, std::size_t byteCount) {
    // Everything that can fail first, so that a failed append leaves the list as it was.
    roomForRecord();
    // Taken before either store grows: the first number is where new small pixels would begin, the
    // second the index a new large buffer would get.
    const TPlace place{small_.size(), large_.size()};
    // 4095 bytes still go into the shared store; 4096 get a buffer of their own.
    if (byteCount < kSmallLimit) {
        small_.resize(place.first + byteCount);
        appendRecord(width, height, static_cast<std::uint32_t>(byteCount), place);
        // Good only until the small store grows again, so the caller fills it at once. For an
        // empty image it points at no byte that may be written.
        return small_.data() + place.first;
    }
    large_.emplace_back(byteCount);
    appendRecord(width, height, kLarge, place);
    return large_.back().data();
}

TBMImageView TBMImages::Add(TBMImage image) {
    const std::size_t byteCount = image.Pixels.size();
    // The size of the buffer decides here; Width and Height are stored as given and not compared
    // with it.
    if (byteCount >= kSmallLimit) {
        // The buffer is taken over as it is: a strip of hundreds of megabytes is not copied.
        roomForRecord();
        const TPlace place{small_.size(), large_.size()};
        large_.push_back(std::move(image.Pixels));
        appendRecord(image.Width, image.Height, kLarge, place);
    } else {
        std::uint8_t* pixels = append(image.Width, image.Height, byteCount);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (byteCount > 0) {
            std::memcpy(pixels, image.Pixels.data(), byteCount);
        }
    }
    return Get(Count() - 1);
}

// Steps a place past one image: a large image uses up one buffer and no small bytes, a small one
// its bytes and no buffer.
void TBMImages::advance(std::int32_t index, TPlace& place) const {
    const std::uint32_t size = records_[static_cast<std::size_t>(index)].SmallSize;
    if (size == kLarge) {
        ++place.second;
    } else {
        place.first += size;
    }
}

// For index 18 the walk starts at places_[1], the place of image 16. If image 16 has 100 small
// bytes and image 17 is large, the result is 100 bytes and one buffer further on.
TBMImages::TPlace TBMImages::placeOf(std::int32_t index) const {
    const std::size_t mark = static_cast<std::size_t>(index) / kPlaceEvery;
    TPlace place = places_[mark];
    for (auto i = static_cast<std::int32_t>(mark * kPlaceEvery); i < index; ++i) {
        advance(i, place);
    }
    return place;
}

// Only the half of the place that fits the record's kind is used. The place must belong to this
// index, as nothing here checks it.
TBMImageView TBMImages::imageAt(std::int32_t index, const TPlace& place) const {
    const TRecord& record = records_[static_cast<std::size_t>(index)];
    if (record.SmallSize == kLarge) {
        const std::vector<std::uint8_t>& pixels = large_[place.second];
        return TBMImageView(record.Width, record.Height, TBMPixels(pixels.data(), pixels.size()));
    }
    return TBMImageView(record.Width, record.Height, TBMPixels(small_.data() + place.first, record.SmallSize));
}

TBMImageView TBMImages::Get(std::int32_t index) const {
    CheckedListIndex<TBMImages>(index, Count());
    return imageAt(index, placeOf(index));
}

// The bytes may change but not their number, since the places of later images are summed from the
// recorded sizes.
std::uint8_t* TBMImages::MutablePixels(std::int32_t index) {
    CheckedListIndex<TBMImages>(index, Count());
    const TPlace place = placeOf(index);
    if (records_[static_cast<std::size_t>(index)].SmallSize == kLarge) {
        return large_[place.second].data();
    }
    return small_.data() + place.first;
}

void TBMImages::Replace(std::int32_t index, TBMImage image) {
    CheckedListIndex<TBMImages>(index, Count());
    const TPlace place = placeOf(index);
    TRecord& record = records_[static_cast<std::size_t>(index)];
    // Both the old and the new image must be large. A change from large to small would shift the
    // buffer index of every later large image, and a small one of another size the offsets after
    // it.
    if (record.SmallSize == kLarge && image.Pixels.size() >= kSmallLimit) {
        // A large image stays large: its buffer is swapped, nothing else moves.
        large_[place.second] = std::move(image.Pixels);
        record.Width = image.Width;
        record.Height = image.Height;
        return;
    }
    // Anything else changes where later pixels lie: the list is made again.
    TBMImages rebuilt;
    rebuilt.Reserve(records_.size());
    for (std::int32_t i = 0; i < Count(); ++i) {
        if (i == index) {
            rebuilt.Add(std::move(image));  // NOLINT(bugprone-use-after-move): one index is this one
            continue;
        }
        // The pixels are copied, not moved out, so this list stays whole until the assignment at
        // the end, even if memory runs out halfway. Until then both lists take up room.
        const TBMImageView view = Get(i);
        TBMImage copy;
        copy.Width = view.Width;
        copy.Height = view.Height;
        copy.Pixels.assign(view.Pixels.begin(), view.Pixels.end());
        rebuilt.Add(std::move(copy));
    }
    *this = std::move(rebuilt);
}

void TBMImages::read(TFileReader& reader, std::int32_t numImages, int bytesPerPixel) {
    // A negative count reserves nothing and the loop below does not run.
    Reserve(reservableCount(numImages, 8, reader));  // width and height
    for (std::int32_t i = 0; i < numImages; ++i) {
        const std::int32_t width = reader.ReadInt32();
        const std::int32_t height = reader.ReadInt32();
        // The size is checked before append takes room, so a false width or height fails without a
        // large allocation.
        const std::size_t count = checkedPixelCount(width, height, bytesPerPixel, reader);
        // An image without pixels still gets its record, so that list indexes match the order in
        // the file.
        std::uint8_t* pixels = append(width, height, count);
        if (count > 0) {
            reader.Read(pixels, count);
        }
    }
}

// ---------------------------------------------------------------------------------------------

std::string TSFTHeader::Magic() const { return magicOf(Bytes.data()); }
void TSFTHeader::SetMagic(const std::string& magic) { setMagicOf(Bytes.data(), magic); }
// Offsets are not checked: four bytes from the offset on must lie within Bytes.
std::int32_t TSFTHeader::field(std::size_t offset) const { return GetInt32LE(Bytes.data() + offset); }
void TSFTHeader::setField(std::size_t offset, std::int32_t value) { SetInt32LE(Bytes.data() + offset, value); }

std::string TBMHeader::Magic() const { return magicOf(Bytes.data()); }
void TBMHeader::SetMagic(const std::string& magic) { setMagicOf(Bytes.data(), magic); }
std::int32_t TBMHeader::field(std::size_t offset) const { return GetInt32LE(Bytes.data() + offset); }
void TBMHeader::setField(std::size_t offset, std::int32_t value) { SetInt32LE(Bytes.data() + offset, value); }

std::int32_t TCMPHeader::TransTablesIncluded() const { return GetInt32LE(Bytes.data() + 8); }
void TCMPHeader::SetTransTablesIncluded(std::int32_t v) { SetInt32LE(Bytes.data() + 8, v); }

// ---------------------------------------------------------------------------------------------

TSFTFile::TSFTFile() : FileName("Untitled.sft") {
    Header.SetMagic("SFNT");
    Header.SetVersion(10);
    BMHeader.SetMagic("BM  ");
    BMHeader.SetBMParam(70);
    BMHeader.SetPaletteIncluded(0);
    BMHeader.SetNumImages(1);
    BMHeader.SetBitsPerPixel(8);
}

void TSFTFile::AddCharTable(std::int32_t first, std::int32_t last) {
    // The codes keep their low 16 bits; the count comes from the arguments as given.
    const std::int64_t count = last >= first ? static_cast<std::int64_t>(last) - first + 1 : 0;
    // 65530 to 65540 is stored with the codes 65530 and 4 and 11 definitions. Those codes alone
    // would give none, so add notes the 11 separately.
    Tables.add(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last), static_cast<std::size_t>(count));
    // Tables.Add leaves the header alone; here its count is brought in line, because SaveToFile
    // writes the header's bytes as they are.
    Header.SetNumTables(Tables.Count());
}

std::unique_ptr<TSFTFile> TSFTFile::CreateFromFile(const std::string& path) {
    TFileReader reader(path);
    return CreateFromReader(reader, path);
}

std::unique_ptr<TSFTFile> TSFTFile::CreateFromReader(TFileReader& reader, const std::string& fileName) {
    // The constructor's header values do not last: both headers are read whole over them.
    auto file = std::make_unique<TSFTFile>();
    file->FileName = fileName;
    file->TemplateIndex = -1;
    // Where a short file ends, for a message that says more than that it does.
    std::string where = "the font header";
    try {
        reader.Read(file->Header.Bytes.data(), TSFTHeader::kSize);

        const std::int32_t numTables = file->Header.NumTables();
        // Only the codes are reserved for, at four bytes a table, as that is the least a table
        // takes in the file.
        file->Tables.Reserve(reservableCount(numTables, 4, reader));  // first and last code
        for (std::int32_t t = 0; t < numTables; ++t) {
            where = "table " + std::to_string(t);
            const std::uint16_t firstChar = reader.ReadUInt16();
            const std::uint16_t lastChar = reader.ReadUInt16();
            // Codes in reverse order mean a table without definitions. Otherwise 16-bit codes
            // limit a table to 65536 definitions, or 524288 bytes.
            if (lastChar >= firstChar) {
                // Checked before the definitions take room.
                reader.Require(static_cast<std::uint64_t>(lastChar - firstChar + 1) * 8);
            }
            // The view from Add is filled before the next Add can move the store under it.
            readDefinitions(reader, file->Tables.Add(firstChar, lastChar).Defs);
        }

        where = "the image header";
        reader.Read(file->BMHeader.Bytes.data(), TBMHeader::kSize);
        where = "the images";
        // The pixel size comes from the image header, so that has to be complete before the images
        // are read.
        file->Images.read(reader, file->BMHeader.NumImages(), file->BMHeader.BytesPerPixel());
        where = "the palette";
        readPalette(reader, file->BMHeader, file->Palette);
    } catch (const EReadError& error) {
        // The end of the file is told from other read errors only by the default message of
        // EReadError. A change to how that text is made must keep this comparison true; other read
        // errors pass on unchanged.
        if (std::string(error.what()) != EReadError().what()) {
            throw;
        }
        throw EFileEndsEarly(reader.Size(), where);
    }
    return file;
}

void TSFTFile::SaveToFile(const std::string& path) const {
    TSafeFileWriter writer(path);
    writer.Write(Header.Bytes.data(), TSFTHeader::kSize);
    // The tables written are those in the list, while the count in the header goes out as stored,
    // so the two must agree before a save.
    for (const TSFTCharTable& table : Tables) {
        writer.WriteUInt16(table.FirstChar);
        writer.WriteUInt16(table.LastChar);
        for (const TSFTCharDef& def : table.Defs) {
            writer.WriteInt32(def.XOffset);
            writer.WriteInt32(def.Width);
        }
    }
    writer.Write(BMHeader.Bytes.data(), TBMHeader::kSize);
    // Here the header's count leads: if it is higher than the list's, Get throws and the save ends
    // before Commit.
    const std::int32_t numImages = BMHeader.NumImages();
    for (std::int32_t i = 0; i < numImages; ++i) {
        const TBMImageView image = Images.Get(i);
        writer.WriteInt32(image.Width);
        writer.WriteInt32(image.Height);
        // An image with a side of zero is written as its two sizes alone, just as
        // checkedPixelCount expects no bytes for it on loading.
        if (image.Width > 0 && image.Height > 0) {
            const std::uint64_t count = static_cast<std::uint64_t>(image.Width) *
                                        static_cast<std::uint64_t>(image.Height) *
                                        static_cast<std::uint64_t>(BMHeader.BytesPerPixel());
            // A 16 x 8 image holds 128 bytes at 8 bits. If BitsPerPixel is then set to 16 without
            // new pixels, 256 are expected and the save is refused, as a reader would take the
            // bytes after it for pixels.
            if (image.Pixels.size() != count) {
                throw EKerravelError("Image " + std::to_string(i) + " does not hold Width x Height pixels");
            }
            writer.Write(image.Pixels.data(), image.Pixels.size());
        }
    }
    if (BMHeader.PaletteFollows()) {
        writer.Write(Palette.data(), Palette.size());
    }
    // Must stay last: an exception from any step above leaves the function without reaching it.
    writer.Commit();
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TBMFile> TBMFile::CreateFromFile(const std::string& path) {
    TFileReader reader(path);
    return CreateFromReader(reader, path);
}

std::unique_ptr<TBMFile> TBMFile::CreateFromReader(TFileReader& reader, const std::string& fileName) {
    auto file = std::make_unique<TBMFile>();
    file->FileName = fileName;
    // No error is caught here, so a short file is reported with the reader's own exception,
    // without the place that the font loader adds.
    reader.Read(file->Header.Bytes.data(), TBMHeader::kSize);
    file->Images.read(reader, file->Header.NumImages(), file->Header.BytesPerPixel());
    readPalette(reader, file->Header, file->Palette);
    return file;
}

std::unique_ptr<TCMPFile> TCMPFile::CreateFromFile(const std::string& path) {
    TFileReader reader(path);
    return CreateFromReader(reader, path);
}

std::unique_ptr<TCMPFile> TCMPFile::CreateFromReader(TFileReader& reader, const std::string& fileName) {
    auto file = std::make_unique<TCMPFile>();
    file->FileName = fileName;
    reader.Read(file->Header.Bytes.data(), TCMPHeader::kSize);
    reader.Read(file->Palette.data(), file->Palette.size());
    // The number of light tables is fixed and not read from the header: 64 tables of 256 bytes,
    // 16384 bytes in all.
    file->LightTables.Reserve(kNumLightTables);
    for (int i = 0; i < kNumLightTables; ++i) {
        TCMPLightTable table;
        reader.Read(table.Data.data(), table.Data.size());
        file->LightTables.Add(table);
    }
    // For zero or a negative value TransTables stays null, so callers have to test it before use.
    // Otherwise 256 tables of 256 bytes follow, 65536 bytes.
    if (file->Header.TransTablesIncluded() > 0) {
        file->TransTables = std::make_unique<TCMPTransTables>();
        file->TransTables->Reserve(kNumTransTables);
        for (int i = 0; i < kNumTransTables; ++i) {
            TCMPTransTable table;
            reader.Read(table.Data.data(), table.Data.size());
            file->TransTables->Add(table);
        }
    }
    return file;
}

}  // namespace kerravel
