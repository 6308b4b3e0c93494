#include "engine/pdf/font_faces.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <utility>

namespace quillet::engine::pdf {

// A FreeType library for this object's faces. cairo may keep a face (in its cache of scaled
// fonts) after the writer has gone, so each face holds the library too, and the last one out
// closes it.
struct FontFaces::Library {
    FT_Library ft = nullptr;
    Library() {
        if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
    }
    ~Library() {
        if (ft) FT_Done_FreeType(ft);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

namespace {

// What a cairo face keeps alive: its FreeType face, and the library that made it.
struct HeldFace {
    std::shared_ptr<FontFaces::Library> library;
    FT_Face face = nullptr;
    ~HeldFace() { FT_Done_Face(face); }
};

const cairo_user_data_key_t kHeldFaceKey{};

void releaseHeldFace(void* held) {
    delete static_cast<HeldFace*>(held);
}

}  // namespace

FontFaces::FontFaces() : m_library(std::make_shared<Library>()) {}

FontFaces::~FontFaces() = default;

cairo_font_face_t* FontFaces::face(const std::string& file, int index, bool bolder) {
    auto [slot, added] = m_faces.try_emplace({file, index, bolder});
    if (!added) return slot->second.get();
    if (!m_library->ft) return nullptr;

    FT_Face ftFace = nullptr;
    if (FT_New_Face(m_library->ft, file.c_str(), index, &ftFace) != 0) return nullptr;
    auto held = std::make_unique<HeldFace>();
    held->library = m_library;
    held->face = ftFace;
    // The glyphs are placed where shaping put them; hinting would only move outlines about.
    CairoFontFace face(
        cairo_ft_font_face_create_for_ft_face(ftFace, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP));
    if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // cairo reads the FreeType face until it drops the cairo face, maybe later than we do.
    if (cairo_font_face_set_user_data(face.get(), &kHeldFaceKey, held.get(), &releaseHeldFace) !=
        CAIRO_STATUS_SUCCESS)
        return nullptr;
    held.release();
    if (bolder) cairo_ft_font_face_set_synthesize(face.get(), CAIRO_FT_SYNTHESIZE_BOLD);
    slot->second = std::move(face);
    return slot->second.get();
}

}  // namespace quillet::engine::pdf
