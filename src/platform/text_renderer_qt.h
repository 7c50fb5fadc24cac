#pragma once
// Text rendering on Qt: QFont at 96 dpi without smoothing, drawn with QPainter on a QImage.
// Needs a QGuiApplication (the offscreen platform is enough).

#include "kerravel_render.h"

namespace kerravel {

class TQtTextRenderer : public TTextRenderer {
public:
    [[nodiscard]] std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override;
};

// The renderer of any mode: Qt's, or FreeType's.
[[nodiscard]] std::unique_ptr<TTextRenderer> MakeTextRenderer(TRenderMode mode);

}  // namespace kerravel
