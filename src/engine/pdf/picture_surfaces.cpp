#include "engine/pdf/picture_surfaces.h"

#include "platform/utf.h"

#include <stb_image.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

namespace quillet::engine::pdf {

namespace {

// A picture of more pixels than this is not decoded: 160 MB of pixels, more than any page needs,
// and a hostile file's claim would otherwise decide how much memory a conversion takes.
constexpr std::size_t kMaxPixels = std::size_t{40} << 20;
// Linked files larger than this are not read, as the document engine refuses them too.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} << 20;
// What an entry costs beside its pixels.
constexpr std::size_t kEntryCost = 256;

bool isJpeg(std::string_view b) {
    return b.size() > 3 && b.substr(0, 3) == "\xFF\xD8\xFF";
}
bool isPng(std::string_view b) {
    return b.substr(0, 8) == "\x89PNG\r\n\x1A\n";
}

// cairo's PNG reader takes its bytes from here.
cairo_status_t readPng(void* closure, unsigned char* data, unsigned length) {
    auto& rest = *static_cast<std::string_view*>(closure);
    if (rest.size() < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, rest.data(), length);
    rest.remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
}

// The JPEG bytes a surface shows stay alive (shared with the document) while cairo holds them.
void releaseBytes(void* bytes) {
    delete static_cast<SharedBytes*>(bytes);
}
void releaseString(void* text) {
    delete static_cast<std::string*>(text);
}

bool ok(const CairoSurface& surface) {
    return surface && cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

// A GIF, BMP (or any other image stb_image reads) decoded into premultiplied ARGB.
CairoSurface decodeWithStb(const std::string& bytes) {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &width, &height, &channels, 4),
        &stbi_image_free);
    if (!pixels) return nullptr;
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!ok(surface)) return nullptr;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const stbi_uc* from = pixels.get();
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x, from += 4) {
            const std::uint32_t a = from[3];
            const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | premultiply(from[0]) << 16 | premultiply(from[1]) << 8 |
                     premultiply(from[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// The bytes of a linked picture's file; empty when it cannot be read.
SharedBytes readLinked(const std::u16string& path) {
    std::error_code ec;
    const std::filesystem::path file = toPath(path);
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size == 0 || size > kMaxFileBytes) return {};
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return {};
    return SharedBytes(std::move(bytes));
}

}  // namespace

CairoSurface decodePicture(const SharedBytes& bytes, const std::string& uniqueId) {
    const std::string& b = bytes.str();
    int width = 0, height = 0, channels = 0;
    if (b.empty() || b.size() > INT_MAX ||
        !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(b.data()),
                               static_cast<int>(b.size()), &width, &height, &channels) ||
        width <= 0 || height <= 0 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPixels)
        return nullptr;

    CairoSurface surface;
    if (isJpeg(b)) {
        // The PDF holds the JPEG's own bytes; the surface only gives their size, and its
        // pixels are never drawn.
        surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
        if (!ok(surface)) return nullptr;
        auto held = std::make_unique<SharedBytes>(bytes);
        if (cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG,
                                        reinterpret_cast<const unsigned char*>(held->str().data()),
                                        held->size(), &releaseBytes,
                                        held.get()) != CAIRO_STATUS_SUCCESS)
            return nullptr;
        held.release();
    } else if (isPng(b)) {
        std::string_view rest = b;
        surface.reset(cairo_image_surface_create_from_png_stream(&readPng, &rest));
    } else {
        surface = decodeWithStb(b);
    }
    if (!ok(surface)) return nullptr;

    auto id = std::make_unique<std::string>(uniqueId);
    if (cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_UNIQUE_ID,
                                    reinterpret_cast<const unsigned char*>(id->data()), id->size(),
                                    &releaseString, id.get()) == CAIRO_STATUS_SUCCESS)
        id.release();
    return surface;
}

cairo_surface_t* PictureSurfaces::surface(const PictureData& picture) {
    // A stored picture is known by its bytes, which pictures showing the same file share; a
    // linked one by its file.
    std::string key;
    if (picture.linked) {
        key = "file:" + toUtf8(picture.sourcePath);
    } else {
        if (picture.bytes.empty()) return nullptr;
        key = "bytes:" + std::to_string(reinterpret_cast<std::uintptr_t>(&picture.bytes.str()));
    }
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        m_ages.splice(m_ages.begin(), m_ages, found->second.age);
        return found->second.surface.get();
    }

    SharedBytes bytes = picture.linked ? readLinked(picture.sourcePath) : picture.bytes;
    if (bytes.empty() && picture.linked) bytes = picture.bytes;  // kept when the file is gone
    Entry entry;
    entry.surface = decodePicture(bytes, key);
    entry.cost = kEntryCost;
    if (entry.surface) {
        cairo_surface_t* s = entry.surface.get();
        // A JPEG's pixels are never written, so the memory behind them is never touched.
        entry.cost += isJpeg(bytes.str())
                          ? bytes.size()
                          : static_cast<std::size_t>(cairo_image_surface_get_stride(s)) *
                                static_cast<std::size_t>(cairo_image_surface_get_height(s));
    }
    evictTo(m_budget > entry.cost ? m_budget - entry.cost : 0);
    m_ages.push_front(key);
    entry.age = m_ages.begin();
    m_used += entry.cost;
    return m_entries.insert_or_assign(std::move(key), std::move(entry)).first->second.surface.get();
}

void PictureSurfaces::evictTo(std::size_t budget) {
    while (m_used > budget && !m_ages.empty()) {
        const auto oldest = m_entries.find(m_ages.back());
        m_used -= oldest->second.cost;
        m_entries.erase(oldest);
        m_ages.pop_back();
    }
}

}  // namespace quillet::engine::pdf
