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

void AddTextRanges(TSFTFile& document);
// Replaces the document in the given slot with a fresh skeleton of template `index`; an index
// outside 0..14 gives the empty "Untitled.sft" skeleton with that TemplateIndex.
void BuildFromTemplate(std::unique_ptr<TSFTFile>& current, std::int32_t index);

}  // namespace kerravel
