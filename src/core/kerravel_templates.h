#pragma once
// The fifteen game font templates and building a document skeleton from one of them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lec_files.h"

namespace kerravel {

struct TFontTemplate {
    std::string Caption;   // the New Font dialog's row: description, "   -   ", file name
    std::string FileName;
    std::int32_t HeaderParam1;
    std::int32_t HeaderParam2;
    std::int32_t HeaderParam3;
    bool TextSet;          // fourteen text ranges; otherwise the digit set 48..58
    // The 16-bit variant the games' 3D modes load; empty when the games have none.
    std::string FileName16 = {};
};

struct TCharRange {
    std::int32_t First;
    std::int32_t Last;
};

constexpr std::int32_t kNumTemplates = 15;

// Row i is template i.
[[nodiscard]] const std::vector<TFontTemplate>& FontTemplates();
// The fourteen ranges of the text set, in layout order.
[[nodiscard]] const std::vector<TCharRange>& TextRanges();
// The index of the template with that file name, or -1.
[[nodiscard]] std::int32_t FindTemplate(const std::string& fileName);
// A template index 0-14 in decimal or a template's file name (any case); -1 when neither.
[[nodiscard]] std::int32_t TemplateIndexOf(const std::string& text);

// The background of a new 16-bit font unless another is chosen: the games take a key of 0 as no key.
constexpr std::uint16_t kDefaultColourKey = 0x0001;
// Why a key of 0 is refused.
extern const char* const kZeroKeyText;

// Whether template `index` has a 16-bit variant, and the file name of the template at that depth.
[[nodiscard]] bool Has16BitVariant(std::int32_t index);
[[nodiscard]] std::string TemplateFileName(std::int32_t index, std::int32_t bitsPerPixel);
// Fails, saying why, unless template `index` can be made at that depth with that colour key: 8 bits,
// or 16 for a template with a 16-bit variant and a key other than 0.
void CheckTemplateDepth(std::int32_t index, std::int32_t bitsPerPixel, std::uint16_t key);
// The image header of a 16-bit font as the games load it: 5-6-5, the key valid and at +28, no palette.
void Set16BitFormat(TBMHeader& header, std::uint16_t key);

void AddTextRanges(TSFTFile& document);
// Replaces the document in the given slot with a fresh skeleton of template `index`; an index
// outside 0..14 gives the empty "Untitled.sft" skeleton with that TemplateIndex.
void BuildFromTemplate(std::unique_ptr<TSFTFile>& current, std::int32_t index);

}  // namespace kerravel
