// The fonts the PDF writer draws in: cairo font faces made from the font files that text was
// shaped in, one per file, face and synthetic boldness, kept for the whole document. Does not
// choose fonts: TextMeasure::shape has chosen them.
#pragma once

#include "engine/pdf/cairo_handles.h"

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace quillet::engine::pdf {

class FontFaces {
public:
    FontFaces();
    ~FontFaces();
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    // The face `index` of the font file `file`, drawn bolder when `bolder`; null when FreeType
    // cannot read it (it is not tried again). Stays valid while this object lives.
    cairo_font_face_t* face(const std::string& file, int index, bool bolder);

    struct Library;  // FreeType's, shared by the faces made with it

private:
    std::shared_ptr<Library> m_library;
    std::map<std::tuple<std::string, int, bool>, CairoFontFace> m_faces;
};

}  // namespace quillet::engine::pdf
