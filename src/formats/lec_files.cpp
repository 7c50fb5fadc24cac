#include "lec_files.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lec_io.h"

namespace kerravel {

namespace {

std::string magicOf(const std::uint8_t* bytes) { return std::string(reinterpret_cast<const char*>(bytes), 4); }

void setMagicOf(std::uint8_t* bytes, const std::string& magic) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = i < magic.size() ? static_cast<std::uint8_t>(magic[i]) : 0;
    }
}

// The pixel byte count of an image, refused before anything is allocated when it is negative,
// does not fit in 32 bits, or is more than the file still holds.
std::size_t checkedPixelCount(std::int32_t width, std::int32_t height, int bytesPerPixel,
                              const TFileReader& reader) {
    if (width == 0 || height == 0) {
        return 0;
    }
    // Signs first: two negative sizes would give a positive count, and the product of two
    // int32 extremes doubled does not fit in 64 signed bits.
    if (width < 0 || height < 0) {
        throw EOutOfMemory();
    }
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
    return static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count),
                                                            reader.Remaining() / recordSize));
}

// The image records and the optional palette that follow a BM header, in an SFT font or a BM file.
void readImageBlock(TFileReader& reader, const TBMHeader& header, TBMImages& images, TPalette& palette) {
    const std::int32_t numImages = header.NumImages();
    images.Reserve(reservableCount(numImages, 8, reader));  // width and height
    for (std::int32_t i = 0; i < numImages; ++i) {
        TBMImage image;
        image.Width = reader.ReadInt32();
        image.Height = reader.ReadInt32();
        const std::size_t count = checkedPixelCount(image.Width, image.Height, header.BytesPerPixel(), reader);
        if (count > 0) {
            image.Pixels.resize(count);
            reader.Read(image.Pixels.data(), count);
        }
        images.Add(std::move(image));
    }
    if (header.PaletteIncluded() == 2) {
        reader.Read(palette.data(), palette.size());
    }
}

}  // namespace

std::string TSFTHeader::Magic() const { return magicOf(Bytes.data()); }
void TSFTHeader::SetMagic(const std::string& magic) { setMagicOf(Bytes.data(), magic); }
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
    TSFTCharTable table;
    table.FirstChar = static_cast<std::uint16_t>(first);
    table.LastChar = static_cast<std::uint16_t>(last);
    if (last >= first) {
        const std::int64_t count = static_cast<std::int64_t>(last) - first + 1;
        table.Defs.Reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            table.Defs.Add(TSFTCharDef{});
        }
    }
    Tables.Add(std::move(table));
    Header.SetNumTables(Tables.Count());
}

std::unique_ptr<TSFTFile> TSFTFile::CreateFromFile(const std::string& path) {
    TFileReader reader(path);
    auto file = std::make_unique<TSFTFile>();
    file->FileName = path;
    file->TemplateIndex = -1;
    reader.Read(file->Header.Bytes.data(), TSFTHeader::kSize);

    const std::int32_t numTables = file->Header.NumTables();
    file->Tables.Reserve(reservableCount(numTables, 4, reader));  // first and last code
    for (std::int32_t t = 0; t < numTables; ++t) {
        TSFTCharTable table;
        table.FirstChar = reader.ReadUInt16();
        table.LastChar = reader.ReadUInt16();
        const std::int32_t count = static_cast<std::int32_t>(table.LastChar) - table.FirstChar + 1;
        if (count > 0) {
            reader.Require(static_cast<std::uint64_t>(count) * 8);
            table.Defs.Reserve(static_cast<std::size_t>(count));
            for (std::int32_t i = 0; i < count; ++i) {
                TSFTCharDef def;
                def.XOffset = reader.ReadInt32();
                def.Width = reader.ReadInt32();
                table.Defs.Add(def);
            }
        }
        file->Tables.Add(std::move(table));
    }

    reader.Read(file->BMHeader.Bytes.data(), TBMHeader::kSize);
    readImageBlock(reader, file->BMHeader, file->Images, file->Palette);
    return file;
}

void TSFTFile::SaveToFile(const std::string& path) const {
    TSafeFileWriter writer(path);
    writer.Write(Header.Bytes.data(), TSFTHeader::kSize);
    for (const TSFTCharTable& table : Tables) {
        writer.WriteUInt16(table.FirstChar);
        writer.WriteUInt16(table.LastChar);
        for (const TSFTCharDef& def : table.Defs) {
            writer.WriteInt32(def.XOffset);
            writer.WriteInt32(def.Width);
        }
    }
    writer.Write(BMHeader.Bytes.data(), TBMHeader::kSize);
    const std::int32_t numImages = BMHeader.NumImages();
    for (std::int32_t i = 0; i < numImages; ++i) {
        const TBMImage& image = Images.Get(i);
        writer.WriteInt32(image.Width);
        writer.WriteInt32(image.Height);
        if (image.Width > 0 && image.Height > 0) {
            const std::uint64_t count = static_cast<std::uint64_t>(image.Width) *
                                        static_cast<std::uint64_t>(image.Height) *
                                        static_cast<std::uint64_t>(BMHeader.BytesPerPixel());
            if (image.Pixels.size() != count) {
                throw EKerravelError("Image " + std::to_string(i) + " does not hold Width x Height pixels");
            }
            writer.Write(image.Pixels.data(), image.Pixels.size());
        }
    }
    if (BMHeader.PaletteIncluded() == 2) {
        writer.Write(Palette.data(), Palette.size());
    }
    writer.Commit();
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TBMFile> TBMFile::CreateFromFile(const std::string& path) {
    TFileReader reader(path);
    auto file = std::make_unique<TBMFile>();
    file->FileName = path;
    reader.Read(file->Header.Bytes.data(), TBMHeader::kSize);
    readImageBlock(reader, file->Header, file->Images, file->Palette);
    return file;
}

std::unique_ptr<TCMPFile> TCMPFile::CreateFromFile(const std::string& path) {
    TFileReader reader(path);
    auto file = std::make_unique<TCMPFile>();
    file->FileName = path;
    reader.Read(file->Header.Bytes.data(), TCMPHeader::kSize);
    reader.Read(file->Palette.data(), file->Palette.size());
    file->LightTables.Reserve(kNumLightTables);
    for (int i = 0; i < kNumLightTables; ++i) {
        TCMPLightTable table;
        reader.Read(table.Data.data(), table.Data.size());
        file->LightTables.Add(table);
    }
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
