#pragma once
// The editor's font tools on this computer's rasterisers: Qt's renderer and FreeType's, and FreeType
// to read what a font file holds.

#include "kerravel_editor.h"

namespace kerravel {

class TQtFontTools : public TFontTools {
public:
    std::unique_ptr<TTextRenderer> MakeRenderer(TRenderMode mode) override;
    TFaceNames FaceNames(const std::string& path, std::int32_t index) override;
    TFaceSizeHints FaceSizes(const TChosenFont& font, std::int32_t codePage) override;
};

}  // namespace kerravel
