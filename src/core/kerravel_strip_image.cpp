/*
 * Maps the pixels of a decoded image onto the values of a font's glyph strip, then writes those
 * values into the document. The import first has a complete vector of values worked out, which
 * checks size and pixel counts and matches colours, and touches the strip's bytes only afterwards.
 * An image that is refused therefore throws before any pixel is replaced. At 16 bits the colour
 * alone decides a value; otherwise indices are kept, or colours are looked up in the palette.
 */
#include "kerravel_strip_image.h"

#include <cstdio>
#include <map>
#include <string>


namespace kerravel {

namespace {

// Limits how many stray pixels a message names; those beyond it are still counted.
constexpr std::size_t kPlacesNamed = 5;

// Entries are three bytes in red, green, blue order: index 2 is read from bytes 6, 7 and 8. The
// index is not checked here.
std::uint32_t paletteColour(const TPalette& palette, std::size_t index) {
    return (std::uint32_t{palette[3 * index]} << 16) | (std::uint32_t{palette[3 * index + 1]} << 8) |
           palette[3 * index + 2];
}

// Keeps the top 5, 6 and 5 bits of the channels: 0xFF8040 gives 31, 32 and 8, packed as 0xFC08.
std::uint16_t rgb565(std::uint32_t colour) {
    return static_cast<std::uint16_t>((((colour >> 19) & 0x1F) << 11) | (((colour >> 10) & 0x3F) << 5) |
                                      ((colour >> 3) & 0x1F));
}

// The mask keeps the number to six hex digits, which fit the buffer with their terminator.
std::string placeText(std::int32_t x, std::int32_t y, std::uint32_t colour) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") #" + hex;
}

}  // namespace

TStripSize StripSizeOf(const TSFTFile& document) {
    const TBMImageView strip = document.Images.Get(0);
    return TStripSize{strip.Width, strip.Height};
}

void CheckStripImageSize(const TStripSize& strip, std::int32_t width, std::int32_t height) {
    if (width != strip.Width || height != strip.Height) {
        throw EKerravelError("The image is " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels; the glyph strip of this font is " + std::to_string(strip.Width) + " x " +
                             std::to_string(strip.Height));
    }
}

std::vector<std::uint16_t> StripValuesFromImage(const TSFTFile& document, const TStripImage& image,
                                                const TPalette& palette) {
    const TBMImageView strip = document.Images.Get(0);
    CheckStripImageSize(StripSizeOf(document), image.Width, image.Height);
    const std::size_t count = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
    const int bytesPerPixel = document.BMHeader.BytesPerPixel();
    // The loops below index both pixel arrays without further checks, so they rely on these
    // counts. The strip's count is in bytes, twice the pixels at two bytes each.
    if ((image.Indexed ? image.Indices.size() : image.Colours.size()) != count ||
        strip.Pixels.size() != count * static_cast<std::size_t>(bytesPerPixel)) {
        throw EKerravelError("The image does not hold the pixels its size announces");
    }
    const bool deep = document.BMHeader.BitsPerPixel() == 16;
    std::vector<std::uint16_t> values(count, 0);
    // The image's colour table is not compared with the palette here: an index stands even where
    // the two give it different colours.
    if (image.Indexed && !deep) {
        values.assign(image.Indices.begin(), image.Indices.end());
        return values;
    }
    std::map<std::uint32_t, std::uint8_t> lowest;
    // Running from 255 down to 0 lets a lower index overwrite a higher one of the same colour.
    // With black at 3 and 7, the map ends up holding 3.
    for (std::size_t i = 256; i-- > 0;) {
        lowest[paletteColour(palette, i)] = static_cast<std::uint8_t>(i);
    }
    std::size_t strays = 0;
    std::string places;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        for (std::int32_t x = 0; x < image.Width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                                   static_cast<std::size_t>(x);
            std::uint32_t colour = 0;
            if (image.Indexed) {
                const std::uint8_t index = image.Indices[at];
                // Indexed images get this far only at 16 bits, where an index needs a colour to
                // convert.
                if (index >= image.Colours.size()) {
                    throw EKerravelError("The pixel at (" + std::to_string(x) + ", " + std::to_string(y) +
                                         ") has index " + std::to_string(index) +
                                         ", which the image's colour table does not have");
                }
                colour = image.Colours[index];
            } else {
                colour = image.Colours[at];
            }
            // Drops the bits above the three channels, which would otherwise keep a colour from
            // equalling a palette entry.
            colour &= 0xFFFFFF;
            if (deep) {
                values[at] = rgb565(colour);
                continue;
            }
            // Trying the present index first keeps untouched pixels unchanged when the palette
            // repeats a colour: a 7 stays 7 even if entry 3 looks the same.
            const std::uint8_t now = strip.Pixels[at];
            if (paletteColour(palette, now) == colour) {
                values[at] = now;
                continue;
            }
            const auto entry = lowest.find(colour);
            if (entry != lowest.end()) {
                values[at] = entry->second;
                continue;
            }
            // The count rises for each stray pixel, so the scan runs to the end and the message
            // can give the full total.
            if (strays++ < kPlacesNamed) {
                places += (places.empty() ? "" : ", ") + placeText(x, y, colour);
            }
        }
    }
    if (strays == 1) {
        throw EKerravelError("The image has 1 pixel in a colour the palette does not have, at " + places);
    }
    if (strays > 1) {
        throw EKerravelError("The image has " + std::to_string(strays) +
                             " pixels in colours the palette does not have; the first at " + places);
    }
    return values;
}

void ImportStripImage(TSFTFile& document, const TStripImage& image, const TPalette& palette) {
    const std::vector<std::uint16_t> values = StripValuesFromImage(document, image, palette);
    std::uint8_t* pixels = document.Images.MutablePixels(0);
    const bool twoBytes = document.BMHeader.BytesPerPixel() == 2;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The low byte goes first: 0xFC08 is stored as 08, then FC.
        if (twoBytes) {
            pixels[2 * i] = static_cast<std::uint8_t>(values[i]);
            pixels[2 * i + 1] = static_cast<std::uint8_t>(values[i] >> 8);
        } else {
            pixels[i] = static_cast<std::uint8_t>(values[i]);
        }
    }
}

}  // namespace kerravel
