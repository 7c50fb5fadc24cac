#pragma once
// Text rendering on Qt: QFont at 96 dpi without smoothing, drawn with QPainter on a QImage.
// Needs a QGuiApplication (the offscreen platform is enough).

#include "kerravel_render.h"

namespace kerravel {

struct TStripMemo;

class TQtTextRenderer : public TTextRenderer {
public:
    [[nodiscard]] std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override;

private:
    // The last strip its surfaces drew, for drawing it again in another colour.
    std::shared_ptr<TStripMemo> memo_;
};

}  // namespace kerravel
