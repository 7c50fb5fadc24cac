#pragma once
// Text rendering on Qt: QFont at 96 dpi without smoothing, drawn with QPainter on a QImage.
// Needs a QGuiApplication (the offscreen platform is enough).

#include <string>

#include "kerravel_render.h"

namespace kerravel {

class TQtTextRenderer : public TTextRenderer {
public:
    [[nodiscard]] std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override;
};

// Makes Qt know the faces of a font file, once for each path, from the file's bytes (ReadFontFile):
// Qt never opens the file itself. A file that cannot be read is left out, as one that holds no font.
void RegisterFontFile(const std::string& path);

// The renderer of any mode: Qt's, or FreeType's.
[[nodiscard]] std::unique_ptr<TTextRenderer> MakeTextRenderer(TRenderMode mode);

}  // namespace kerravel
