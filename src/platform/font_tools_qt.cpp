/*
 * Forwards each call unchanged to the free functions that do the work; the class keeps no state,
 * so calls need no particular order.
 */
#include "font_tools_qt.h"

#include "text_renderer_ft.h"
#include "text_renderer_qt.h"

namespace kerravel {

std::unique_ptr<TTextRenderer> TQtFontTools::MakeRenderer(TRenderMode mode) { return MakeTextRenderer(mode); }

TFaceNames TQtFontTools::FaceNames(const std::string& path, std::int32_t index) {
    return FreeTypeFaceNames(path, index);
}

TFaceSizeHints TQtFontTools::FaceSizes(const TChosenFont& font, std::int32_t codePage) {
    return FreeTypeFaceSizes(font, codePage);
}

}  // namespace kerravel
