// The pictures the PDF writer paints, as cairo surfaces: a JPEG keeps its own bytes (the PDF
// holds them as they are), a PNG is read by cairo, a GIF or BMP decoded with stb_image. Decoded
// pictures are kept, within a bound on memory, so that a picture shown on many pages is decoded
// once; a picture dropped from the cache and shown again is still stored once in the PDF.
#pragma once

#include "engine/pdf/cairo_handles.h"
#include "engine/picture.h"

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

namespace quillet::engine::pdf {

class PictureSurfaces {
public:
    // Decoded pictures are kept up to about `budget` bytes of pixels.
    explicit PictureSurfaces(std::size_t budget = std::size_t{96} << 20) : m_budget(budget) {}

    // The picture as a surface to paint, its size in pixels; null when its bytes (or its linked
    // file) cannot be read as an image. Valid until the next call.
    cairo_surface_t* surface(const PictureData& picture);

private:
    struct Entry {
        CairoSurface surface;  // null: cannot be read
        std::size_t cost = 0;
        std::list<std::string>::iterator age;
    };
    void evictTo(std::size_t budget);

    std::size_t m_budget;
    std::size_t m_used = 0;
    std::unordered_map<std::string, Entry> m_entries;
    std::list<std::string> m_ages;  // most recently used first
};

// The picture file `bytes` as a surface, its size in pixels; null when it is not a PNG, JPEG,
// GIF or BMP image. `uniqueId` names the picture to cairo, which stores a picture once per name.
CairoSurface decodePicture(const SharedBytes& bytes, const std::string& uniqueId);

}  // namespace quillet::engine::pdf
