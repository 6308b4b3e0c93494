#include "engine/pdf/pdf_writer.h"

#include "engine/formats.h"
#include "engine/pdf/document_language.h"
#include "platform/utf.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace quillet::engine::pdf {

namespace {

// Where underline and strikethrough sit and how thick they are, in ems of the text.
constexpr double kUnderlineDrop = 0.12;
constexpr double kStrikeRise = 0.28;
constexpr double kLineThickness = 0.055;
// The structure element of a page, around its links. cairo makes each link an element of the
// document's structure; one outside any other element, on a page that shows text, is referred to
// but never written (the file is damaged). An element that spans pages does not help once the
// page size changes, so each page has its own.
constexpr const char* kPageTag = "Part";

// A copy of `image` (its pixels, and its JPEG file when it keeps one), which cairo takes for
// another picture.
CairoSurface standInFor(cairo_surface_t* image) {
    CairoSurface copy(cairo_surface_create_similar_image(
        image, cairo_image_surface_get_format(image), cairo_image_surface_get_width(image),
        cairo_image_surface_get_height(image)));
    CairoContext cr(cairo_create(copy.get()));
    cairo_set_source_surface(cr.get(), image, 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    cr.reset();
    cairo_surface_flush(copy.get());
    const unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    cairo_surface_get_mime_data(image, CAIRO_MIME_TYPE_JPEG, &jpeg, &length);
    if (jpeg) {
        auto* bytes = new std::string(reinterpret_cast<const char*>(jpeg), length);
        cairo_surface_set_mime_data(
            copy.get(), CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(bytes->data()),
            bytes->size(), [](void* held) { delete static_cast<std::string*>(held); }, bytes);
    }
    return copy;
}

void setColor(cairo_t* cr, int color) {
    if (color == kAutoColor || color < 0) color = 0;  // automatic text and lines are black
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         ((color >> 16) & 0xFF) / 255.0);
}

// A number in a tag's attributes, with a full stop whatever the locale.
std::string number(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// A string in a tag's attributes: in single quotes, with quotes and backslashes escaped.
std::string attributeString(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// A web address as cairo can write it: cairo puts it in the PDF as it is, between parentheses, so
// bytes that would end the string or escape (and any not ASCII) are percent-encoded.
std::string uriForPdf(std::u16string_view uri) {
    std::string out;
    for (const char c : toUtf8(uri)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '(' || c == ')' || c == '\\') {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string rect(double x, double y, double width, double height) {
    return "[" + number(x) + " " + number(y) + " " + number(width) + " " + number(height) + "]";
}

cairo_status_t writeTo(void* closure, const unsigned char* data, unsigned length) {
    auto* file = static_cast<std::FILE*>(closure);
    return std::fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS
                                                        : CAIRO_STATUS_WRITE_ERROR;
}

// The clusters of a glyph run for cairo: which glyphs set which bytes of the run's text, so that
// a reader of the PDF gets the characters back. Glyphs sharing a cluster value set the
// characters from it to the next cluster's; right-to-left runs count their clusters backwards.
// Glyphs in an order of clusters neither way (rare) form one cluster together.
struct Clusters {
    std::string utf8;
    std::vector<cairo_text_cluster_t> clusters;
    cairo_text_cluster_flags_t flags = cairo_text_cluster_flags_t(0);
};

Clusters clustersOf(std::u16string_view text, const fonts::GlyphRun& run) {
    Clusters out;
    std::vector<std::pair<std::size_t, int>> groups;  // cluster value, glyphs
    for (const fonts::ShapedGlyph& g : run.glyphs) {
        if (!groups.empty() && groups.back().first == g.cluster)
            ++groups.back().second;
        else
            groups.emplace_back(g.cluster, 1);
    }
    const auto ascending = [](const auto& a, const auto& b) { return a.first < b.first; };
    const auto descending = [](const auto& a, const auto& b) { return a.first > b.first; };
    const bool forward = std::is_sorted(groups.begin(), groups.end(), ascending);
    const bool backward = !forward && std::is_sorted(groups.begin(), groups.end(), descending);
    if (!forward && !backward) {
        out.utf8 = toUtf8(text.substr(run.start, run.end - run.start));
        out.clusters.push_back(
            {static_cast<int>(out.utf8.size()), static_cast<int>(run.glyphs.size())});
        return out;
    }
    if (backward) {
        std::reverse(groups.begin(), groups.end());
        out.flags = CAIRO_TEXT_CLUSTER_FLAG_BACKWARD;
    }
    // In the order of the text now: each group's characters end where the next one's start.
    groups.front().first = run.start;
    std::vector<cairo_text_cluster_t> logical;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::size_t end = i + 1 < groups.size() ? groups[i + 1].first : run.end;
        const std::string piece = toUtf8(text.substr(groups[i].first, end - groups[i].first));
        out.utf8 += piece;
        logical.push_back({static_cast<int>(piece.size()), groups[i].second});
    }
    // cairo takes the clusters in the order of the glyphs, from the end of the text backwards.
    if (backward) std::reverse(logical.begin(), logical.end());
    out.clusters = std::move(logical);
    return out;
}

}  // namespace

PdfWriter::PdfWriter(const std::filesystem::path& file, PdfInfo info, fonts::TextMeasure& measure)
    : m_file(file),
      m_language(toUtf8(info.language)),
      m_measure(measure),
      m_out(std::fopen(file.c_str(), "wb")) {
    if (!m_out)
        throw std::runtime_error("cannot create the PDF file " + file.string() + ": " +
                                 std::strerror(errno));
    m_surface.reset(cairo_pdf_surface_create_for_stream(&writeTo, m_out.get(), 612, 792));
    m_cr.reset(cairo_create(m_surface.get()));
    check();
    const std::pair<cairo_pdf_metadata_t, const std::u16string*> fields[] = {
        {CAIRO_PDF_METADATA_TITLE, &info.title},
        {CAIRO_PDF_METADATA_AUTHOR, &info.author},
        {CAIRO_PDF_METADATA_SUBJECT, &info.subject},
        {CAIRO_PDF_METADATA_CREATOR, &info.creator},
    };
    for (const auto& [field, value] : fields)
        if (!value->empty())
            cairo_pdf_surface_set_metadata(m_surface.get(), field, toUtf8(*value).c_str());
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::page(const layout::PageContent& content) {
    cairo_pdf_surface_set_size(m_surface.get(), content.width, content.height);
    ++m_pages;
    cairo_tag_begin(m_cr.get(), kPageTag, "");
    // cairo registers destinations only on pages that draw something: a page that would show
    // nothing but has destinations shows a dot of white in its corner, under everything.
    if (!content.destinations.empty() && content.fills.empty() && content.rules.empty() &&
        content.pictures.empty() && content.texts.empty()) {
        cairo_set_source_rgb(m_cr.get(), 1, 1, 1);
        cairo_rectangle(m_cr.get(), 0, 0, 1, 1);
        cairo_fill(m_cr.get());
    }
    drawFills(content);
    drawRules(content);
    drawPictures(content);
    drawTexts(content);
    addNavigation(content);
    cairo_tag_end(m_cr.get(), kPageTag);
    cairo_show_page(m_cr.get());
    check();
}

void PdfWriter::finish() {
    if (m_finished) return;
    m_finished = true;
    m_cr.reset();
    cairo_surface_finish(m_surface.get());
    const cairo_status_t status = cairo_surface_status(m_surface.get());
    m_surface.reset();
    const bool written = std::fflush(m_out.get()) == 0 && !std::ferror(m_out.get());
    const bool closed = std::fclose(m_out.release()) == 0;
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write the PDF file " + m_file.string() + ": " +
                                 cairo_status_to_string(status));
    if (!written || !closed)
        throw std::runtime_error("cannot write the PDF file " + m_file.string() + ": " +
                                 std::strerror(errno));
    if (!m_language.empty()) setDocumentLanguage(m_file, m_language);
}

void PdfWriter::check() {
    cairo_status_t status = cairo_surface_status(m_surface.get());
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(m_cr.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write the PDF file " + m_file.string() + ": " +
                                 cairo_status_to_string(status));
}

void PdfWriter::drawFills(const layout::PageContent& content) {
    cairo_t* cr = m_cr.get();
    for (const layout::Fill& fill : content.fills) {
        setColor(cr, fill.color);
        cairo_rectangle(cr, fill.x, fill.y, fill.width, fill.height);
        cairo_fill(cr);
    }
}

void PdfWriter::drawRules(const layout::PageContent& content) {
    cairo_t* cr = m_cr.get();
    for (const layout::Rule& rule : content.rules) {
        if (rule.width <= 0) continue;
        setColor(cr, rule.color);
        cairo_set_line_width(cr, rule.width);
        if (rule.dotted) {
            // Round dots, one every two and a half of their widths (a leader's dots are
            // visible at a hairline's width too).
            const double dash[] = {0, std::max(rule.width * 2.5, 1.5)};
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_dash(cr, dash, 2, 0);
        } else {
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        cairo_move_to(cr, rule.x1, rule.y1);
        cairo_line_to(cr, rule.x2, rule.y2);
        cairo_stroke(cr);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
}

void PdfWriter::drawPictures(const layout::PageContent& content) {
    cairo_t* cr = m_cr.get();
    std::unordered_map<cairo_surface_t*, std::size_t> shown;  // on this page, by surface
    // The stand-ins hold their pictures: past this many pictures they are let go.
    constexpr std::size_t kMaxRepeatedPictures = 256;
    if (m_repeats.size() > kMaxRepeatedPictures) m_repeats.clear();
    for (const layout::PicturePiece& piece : content.pictures) {
        if (!piece.picture || piece.width <= 0 || piece.height <= 0) continue;
        cairo_surface_t* image = m_pictures.surface(*piece.picture);
        if (!image) continue;  // a picture that cannot be read leaves its box empty
        const int width = cairo_image_surface_get_width(image);
        const int height = cairo_image_surface_get_height(image);
        if (const std::size_t repeat = shown[image]++; repeat > 0) {
            auto& standIns = m_repeats[image];
            while (standIns.size() < repeat) standIns.push_back(standInFor(image));
            image = standIns[repeat - 1].get();
        }
        cairo_save(cr);
        cairo_translate(cr, piece.x, piece.y);
        cairo_scale(cr, piece.width / width, piece.height / height);
        cairo_set_source_surface(cr, image, 0, 0);
        // Filled rather than painted: cairo refuses a paint inside the page's structure element.
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void PdfWriter::drawTexts(const layout::PageContent& content) {
    for (const layout::TextPiece& piece : content.texts) drawText(piece);
}

void PdfWriter::drawText(const layout::TextPiece& piece) {
    cairo_t* cr = m_cr.get();
    const double size = piece.font.size;
    if (!(size > 0)) return;  // nothing to see, and cairo would fail at a font of no size
    setColor(cr, piece.color);
    std::vector<cairo_glyph_t> glyphs;
    for (const fonts::GlyphRun& run : m_measure.shape(piece.text, piece.font)) {
        cairo_font_face_t* face = m_fonts.face(run.file, run.faceIndex, run.embolden);
        if (!face || run.glyphs.empty()) continue;
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, size);
        glyphs.clear();
        double x = piece.x + run.x, y = piece.baseline;
        for (const fonts::ShapedGlyph& g : run.glyphs) {
            glyphs.push_back({g.id, x + g.xOffset, y + g.yOffset});
            x += g.xAdvance;
            y += g.yAdvance;
        }
        const Clusters clusters = clustersOf(piece.text, run);
        cairo_show_text_glyphs(cr, clusters.utf8.data(), static_cast<int>(clusters.utf8.size()),
                               glyphs.data(), static_cast<int>(glyphs.size()),
                               clusters.clusters.data(), static_cast<int>(clusters.clusters.size()),
                               clusters.flags);
    }
    if ((piece.underline || piece.strike) && piece.width > 0) {
        cairo_set_line_width(cr, size * kLineThickness);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        for (const auto& [on, dy] : {std::pair{piece.underline, size * kUnderlineDrop},
                                     std::pair{piece.strike, -size * kStrikeRise}}) {
            if (!on) continue;
            cairo_move_to(cr, piece.x, piece.baseline + dy);
            cairo_line_to(cr, piece.x + piece.width, piece.baseline + dy);
            cairo_stroke(cr);
        }
    }
}

const std::string& PdfWriter::destinationName(const std::u16string& name) {
    const auto [slot, added] = m_destinationNames.try_emplace(name);
    if (added) slot->second = "d" + std::to_string(m_destinationNames.size());
    return slot->second;
}

void PdfWriter::addNavigation(const layout::PageContent& content) {
    cairo_t* cr = m_cr.get();
    for (const layout::Destination& dest : content.destinations) {
        if (dest.name.empty()) continue;
        const std::string attributes = "name=" + attributeString(destinationName(dest.name)) +
                                       " x=" + number(dest.x) + " y=" + number(dest.y);
        cairo_tag_begin(cr, CAIRO_TAG_DEST, attributes.c_str());
        cairo_tag_end(cr, CAIRO_TAG_DEST);
    }
    for (const layout::LinkArea& link : content.links) {
        std::string attributes;
        if (!link.destination.empty())
            attributes = "dest=" + attributeString(destinationName(link.destination));
        else if (!link.uri.empty())
            attributes = "uri=" + attributeString(uriForPdf(link.uri));
        else
            continue;
        attributes += " rect=" + rect(link.x, link.y, link.width, link.height);
        cairo_tag_begin(cr, CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(cr, CAIRO_TAG_LINK);
    }
    // Each heading nests under the last one of a higher level: the open items form a stack.
    for (const layout::OutlineEntry& entry : content.outline) {
        const int level = std::max(entry.level, 1);
        while (!m_outlineParents.empty() && m_outlineParents.back().first >= level)
            m_outlineParents.pop_back();
        const int parent =
            m_outlineParents.empty() ? CAIRO_PDF_OUTLINE_ROOT : m_outlineParents.back().second;
        const std::string target =
            "page=" + std::to_string(m_pages) + " pos=[0 " + number(entry.y) + "]";
        const int id =
            cairo_pdf_surface_add_outline(m_surface.get(), parent, toUtf8(entry.title).c_str(),
                                          target.c_str(), cairo_pdf_outline_flags_t(0));
        m_outlineParents.emplace_back(level, id);
    }
}

}  // namespace quillet::engine::pdf
