// Owning handles for the cairo objects the PDF writer makes: each holds one reference and drops
// it when it goes. cairo counts references itself, so a handle may be released while cairo still
// uses the object.
#pragma once

#include <cairo.h>

#include <memory>

namespace quillet::engine::pdf {

struct CairoRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};

using CairoContext = std::unique_ptr<cairo_t, CairoRelease>;
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoRelease>;
using CairoFontFace = std::unique_ptr<cairo_font_face_t, CairoRelease>;

}  // namespace quillet::engine::pdf
