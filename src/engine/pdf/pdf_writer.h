// A PDF file written page by page as layout finishes pages: text in the glyphs the layout
// measured (fonts embedded as subsets, the characters kept for search and copying), fills, rules,
// pictures, links, the places links lead to and the outline of headings. Drawn with cairo; lays
// nothing out itself.
#pragma once

#include "engine/fonts/text_measure.h"
#include "engine/layout/page_content.h"
#include "engine/pdf/cairo_handles.h"
#include "engine/pdf/font_faces.h"
#include "engine/pdf/picture_surfaces.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillet::engine::pdf {

// The document information the PDF shows. An empty field is left out. The language is a tag
// ("en-US") that readers (and screen readers) take the text to be in.
struct PdfInfo {
    std::u16string title;
    std::u16string author;
    std::u16string subject;
    std::u16string creator = u"Quillet";
    std::u16string language;
};

class PdfWriter final : public layout::PageSink {
public:
    // Creates `file` (replacing it) for the pages to come; text is shaped through `measure`,
    // which must outlive the writer. Throws std::runtime_error naming the file when it cannot be
    // created.
    PdfWriter(const std::filesystem::path& file, PdfInfo info, fonts::TextMeasure& measure);
    // Without finish(), closes what was written so far without reporting failure.
    ~PdfWriter() override;
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Draws the page and writes it out at once: what stays in memory per page is cairo's
    // bookkeeping for the end of the file (about 1.5 KB: cross-references, outline, links and
    // destinations). The pictures it shows must live until finish(). Throws
    // std::runtime_error when cairo fails (the file could not be written, say); the writer is
    // of no further use then.
    void page(const layout::PageContent& content) override;

    // Writes the fonts, the outline and the links between pages, and closes the file. Throws
    // std::runtime_error when any of it could not be written (a full disk, say). Call once.
    void finish();

private:
    struct FileClose {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    void drawFills(const layout::PageContent& content);
    void drawRules(const layout::PageContent& content);
    void drawPictures(const layout::PageContent& content);
    void drawTexts(const layout::PageContent& content);
    void drawText(const layout::TextPiece& piece);
    void addNavigation(const layout::PageContent& content);
    // Throws when cairo has failed, with its reason.
    void check();
    // The name the PDF knows a destination by: cairo writes destination names as they are, so
    // each gets a short one of letters and digits.
    const std::string& destinationName(const std::u16string& name);

    std::filesystem::path m_file;
    std::string m_language;
    fonts::TextMeasure& m_measure;
    std::unique_ptr<std::FILE, FileClose> m_out;
    bool m_writeFailed = false;
    CairoSurface m_surface;
    CairoContext m_cr;
    FontFaces m_fonts;
    PictureSurfaces m_pictures;
    // Stand-ins for a picture shown more than once on a page: the k-th repeat on any page is
    // drawn from the k-th stand-in, since cairo lists one surface twice in a page's resources.
    std::unordered_map<cairo_surface_t*, std::vector<CairoSurface>> m_repeats;
    // The open items of the outline: their levels and cairo's ids, the deepest last.
    std::vector<std::pair<int, int>> m_outlineParents;
    std::unordered_map<std::u16string, std::string> m_destinationNames;
    int m_pages = 0;
    bool m_finished = false;
};

}  // namespace quillet::engine::pdf
