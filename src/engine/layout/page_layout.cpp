#include "engine/layout/page_layout.h"

#include "engine/fonts/font_names.h"
#include "engine/layout/list_numbers.h"
#include "engine/page_numbers.h"
#include "platform/ordered_parallel.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quillet::engine::layout {

namespace {

// A cell's text keeps this far from its left and right edges (Word's default cell margins).
constexpr double kCellMargin = 5.4;
// The default tab stops stand this far apart.
constexpr double kTabStop = 36;
// The narrowest measure a paragraph is given, whatever its indents say.
constexpr double kNarrowestMeasure = 18;
// What heights may pass a page's bottom by and still fit: sums of measured heights carry
// rounding errors far below a printer's dot.
constexpr double kSlack = 0.01;

// A paragraph's lines before they are placed on pages: tops from the paragraph's own top.
struct Line {
    int start = 0;
    int end = 0;
    double top = 0;
    double height = 0;
    bool pageBreakBefore = false;  // a page break character ends the line before it
    double x = 0;                  // the left edge of the line's box from its block's left edge
    // What the line shows, from the top left of its box; only when pages are drawn.
    std::shared_ptr<const PageContent> drawing;
};

// A table cell's frame in a block: its borders and shading, tops from the block's top.
struct CellBox {
    double x = 0, top = 0, width = 0, height = 0;
    std::optional<int> shading;
    double border = 0;    // points; 0 for none
    bool topEdge = true;  // false for a cell that continues a merged one above
};

// What a paragraph or a table row takes: its lines, tops from its own top, and how tall it is.
struct Block {
    std::vector<Line> lines;
    std::vector<CellBox> cells;
    double height = 0;

    void append(const Block& below, double dx, double dy) {
        for (Line line : below.lines) {
            line.x += dx;
            line.top += dy;
            lines.push_back(std::move(line));
        }
        for (CellBox cell : below.cells) {
            cell.x += dx;
            cell.top += dy;
            cells.push_back(cell);
        }
    }
};

// A paragraph laid out at a width, with what pagination needs to know of it.
struct ParagraphBox {
    Block block;
    double before = 0;
    double after = 0;
    bool pageBreakBefore = false;
    bool keepWithNext = false;
    bool endsSection = false;
};

// A piece of a paragraph in one formatting, as text to break into lines.
struct Run {
    std::size_t from = 0;  // into the paragraph's visible text
    std::size_t to = 0;
    fonts::FontRequest font;
    double lineHeight = 0;          // of a line of its Latin text
    double eastAsiaLineHeight = 0;  // of a line of its Chinese, Japanese or Korean text
    // What drawing needs.
    int color = 0;
    bool underline = false;
    bool strike = false;
    std::optional<int> shading;
    double raise = 0;  // how far above the baseline a superscript stands (below: negative)
};

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\u3000' || c == u'\u00A0';
}

class ParagraphLayouter {
public:
    // Lays out the paragraphs of `story`; with `drawing`, each line also gets what it shows.
    ParagraphLayouter(const DocumentModel& model, const Story& story, fonts::TextMeasure& measure,
                      bool drawing = false)
        : m_model(model), m_body(story), m_measure(measure), m_drawing(drawing) {
        for (const auto& p : m_body.pictures()) m_pictures[p->start] = &p->picture;
        if (!m_drawing) return;
        for (const auto& b : m_body.bookmarks())
            if (!b->name.empty()) m_bookmarks.emplace_back(b->start, b->name);
        std::sort(m_bookmarks.begin(), m_bookmarks.end());
        for (const auto& h : m_body.hyperlinks()) m_links.push_back(h.get());
        std::sort(m_links.begin(), m_links.end(),
                  [](const Hyperlink* a, const Hyperlink* b) { return a->start < b->start; });
        for (const auto& f : m_body.fields()) {
            std::u16string code = m_body.fieldCode(*f);
            const auto first = code.find_first_not_of(u' ');
            code = first == std::u16string::npos ? u"" : code.substr(first);
            if (code == u"PAGE" || code.starts_with(u"PAGE ") || code.starts_with(u"PAGE\\"))
                m_pageFields.insert(f->start);
        }
    }

    // The number PAGE fields show in what is laid out next.
    void setPageNumber(int number) { m_pageNumber = number; }

    ParagraphBox layOut(int index, double width) {
        const ParaFormat direct = m_body.paragraphFormat(index);
        const ParaFormat& style = styleParagraph(direct.style);
        const auto value = [&](std::optional<double> ParaFormat::*field) {
            return (direct.*field).value_or((style.*field).value_or(0.0));
        };
        ParagraphBox box;
        box.before = value(&ParaFormat::spaceBefore);
        box.after = value(&ParaFormat::spaceAfter);
        box.pageBreakBefore =
            direct.pageBreakBefore.value_or(style.pageBreakBefore.value_or(false));
        box.keepWithNext = direct.keepWithNext.value_or(style.keepWithNext.value_or(false));
        const double left = value(&ParaFormat::leftIndent);
        const double right = value(&ParaFormat::rightIndent);
        const double firstLine = value(&ParaFormat::firstLineIndent);
        const double measure = std::max(width - left - right, kNarrowestMeasure);
        const double firstMeasure = std::max(measure - firstLine, kNarrowestMeasure);
        const std::optional<double> rightTab = direct.rightTab ? direct.rightTab : style.rightTab;
        const int spacingRule = direct.lineSpacingRule.value_or(style.lineSpacingRule.value_or(0));
        const double spacing = value(&ParaFormat::lineSpacing);

        gather(index, direct.style);
        const int mark = m_body.paragraphEnd(index) - 1;
        box.endsSection = m_body.text()[static_cast<std::size_t>(mark)] == kSectionBreak;

        // What drawing needs of the paragraph as a whole.
        Paint paint;
        if (m_drawing) {
            paint.left = left;
            paint.right = width - right;
            paint.alignment = direct.alignment.value_or(style.alignment.value_or(0));
            paint.shading = direct.shading ? direct.shading : style.shading;
            paint.bottomBorder = direct.bottomBorder ? direct.bottomBorder : style.bottomBorder;
            paint.rightTab = rightTab;
            const int level = direct.outlineLevel.value_or(style.outlineLevel.value_or(10));
            if (level >= 1 && level <= 9) paint.outlineLevel = level;
            if (direct.list > 0 && direct.list <= m_model.lists().count())
                paint.marker =
                    m_numbers.marker(m_model.lists(), index, direct.list, direct.listLevel);
        }

        const auto lineHeight = [&](double natural) {
            switch (spacingRule) {
                case 1:
                    return natural * 1.5;
                case 2:
                    return natural * 2;
                case 3:
                    return std::max(natural, spacing);
                case 4:
                    return spacing > 0 ? spacing : natural;
                case 5:
                    return spacing > 0 ? natural * spacing / 12 : natural;
                default:
                    return natural;
            }
        };

        // Greedy filling: each piece between break opportunities goes on the line while it fits.
        Block& block = box.block;
        double top = 0;
        std::size_t lineFrom = 0;
        double x = 0, tallest = 0, pictureHeight = 0;
        bool breakBefore = false;
        const auto indent = [&] { return block.lines.empty() ? left + firstLine : left; };
        const auto finishLine = [&](std::size_t to) {
            double height = tallest > 0 ? tallest : m_markHeight;
            height = std::max(lineHeight(height), pictureHeight);
            Line line;
            // The first line holds the paragraph's start, hidden field codes and all.
            line.start = block.lines.empty()             ? m_body.paragraphStart(index)
                         : lineFrom < m_positions.size() ? m_positions[lineFrom]
                                                         : mark;
            line.end = to < m_positions.size() ? m_positions[to] : mark + 1;
            line.top = top;
            line.height = height;
            line.pageBreakBefore = breakBefore;
            if (m_drawing)
                line.drawing = paintLine(paint, lineFrom, to, indent(), height, block.lines.empty(),
                                         line.start, line.end);
            block.lines.push_back(std::move(line));
            top += height;
            lineFrom = to;
            x = tallest = pictureHeight = 0;
            breakBefore = false;
        };
        const auto available = [&] { return block.lines.empty() ? firstMeasure : measure; };

        std::vector<std::size_t> mandatory;
        const std::vector<std::size_t> breaks =
            m_text.empty() ? std::vector<std::size_t>{}
                           : fonts::lineBreaks(m_breakText, m_language, &mandatory);
        std::size_t nextMandatory = 0;
        std::size_t from = 0;
        // Page breaks before any of the paragraph's text move all of it to the next page, its
        // start included, as readers show a heading after a page break.
        while (from < m_text.size() && m_text[from] == kPageBreak) ++from;
        if (from > 0) box.pageBreakBefore = true;
        lineFrom = from;
        bool markLine = false;  // a break ends the text: the mark stands on a line of its own
        for (const std::size_t to : breaks) {
            if (to <= from) continue;
            Piece piece = measurePiece(from, to, indent() + x, rightTab);
            if (x > 0 && x + piece.width > available() + kSlack) finishLine(from);
            if (piece.width > available() + kSlack && x == 0) {
                // Wider than a whole line: broken between characters, as word processors do.
                std::size_t at = from;
                while (at < to) {
                    const Piece one = measurePiece(at, at + 1, indent() + x, rightTab);
                    if (x > 0 && x + one.width > available() + kSlack) finishLine(at);
                    x += one.width + one.trailing;
                    tallest = std::max(tallest, one.tallest);
                    pictureHeight = std::max(pictureHeight, one.picture);
                    ++at;
                }
            } else {
                x += piece.width + piece.trailing;
                tallest = std::max(tallest, piece.tallest);
                pictureHeight = std::max(pictureHeight, piece.picture);
            }
            while (nextMandatory < mandatory.size() && mandatory[nextMandatory] < to)
                ++nextMandatory;
            if (nextMandatory < mandatory.size() && mandatory[nextMandatory] == to) {
                const bool pageBreak = m_text[to - 1] == kPageBreak;
                finishLine(to);
                breakBefore = pageBreak;
                markLine = to == m_text.size();
            }
            from = to;
        }
        if (block.lines.empty() || lineFrom < m_text.size() || markLine) finishLine(m_text.size());
        block.lines.back().end = mark + 1;
        block.height = top;
        if (m_drawing && paint.bottomBorder && *paint.bottomBorder > 0) {
            // The rule under the paragraph goes with its last line.
            Line& last = block.lines.back();
            auto drawing = last.drawing ? std::make_shared<PageContent>(*last.drawing)
                                        : std::make_shared<PageContent>();
            drawing->rules.push_back({paint.left, last.height + 1, paint.right, last.height + 1,
                                      *paint.bottomBorder, 0});
            last.drawing = std::move(drawing);
        }
        return box;
    }

private:
    struct Piece {
        double width = 0;     // without the spaces it ends in
        double trailing = 0;  // those spaces
        double tallest = 0;   // the tallest line height of its fonts
        double picture = 0;   // the tallest picture in it
    };

    // A paragraph's properties that only drawing needs.
    struct Paint {
        double left = 0, right = 0;  // the text's edges from the block's left
        int alignment = 0;
        std::optional<int> shading;
        std::optional<double> bottomBorder;
        std::optional<double> rightTab;
        int outlineLevel = 0;   // 1 to 9 for a heading
        std::u16string marker;  // a list item's number or bullet
    };

    const ParaFormat& styleParagraph(int style) {
        auto found = m_styleParagraphs.find(style);
        if (found == m_styleParagraphs.end())
            found =
                m_styleParagraphs.emplace(style, m_model.styles().resolvedParagraph(style)).first;
        return found->second;
    }

    const CharFormat& styleFont(int style) {
        auto found = m_styleFonts.find(style);
        if (found == m_styleFonts.end())
            found = m_styleFonts.emplace(style, m_model.styles().resolvedFont(style)).first;
        return found->second;
    }

    CharFormat effectiveFormat(const CharFormat& direct, int paragraphStyle) {
        CharFormat f = styleFont(paragraphStyle);
        if (!direct.charStyle.empty()) {
            const int charStyle = m_model.styles().findByName(direct.charStyle);
            if (charStyle >= 0) f.apply(m_model.styles().at(charStyle).font);
        }
        f.apply(direct);
        return f;
    }

    static fonts::FontRequest request(const CharFormat& f) {
        fonts::FontRequest r;
        r.family = f.font.value_or(u"Times New Roman");
        r.eastAsiaFamily = f.eastAsiaFont.value_or(std::u16string());
        r.language = f.eastAsiaLanguage ? *f.eastAsiaLanguage : f.language.value_or(u"");
        r.size = f.size.value_or(12.0);
        if (f.verticalAlign.value_or(0) != 0) r.size *= 0.65;
        r.bold = f.bold.value_or(false);
        r.italic = f.italic.value_or(false);
        return r;
    }

    // The heights of a single-spaced line of the font's Latin and of its East Asian text.
    std::pair<double, double> lineHeightsOf(const fonts::FontRequest& font) {
        auto found = m_lineHeights.find(font);
        if (found == m_lineHeights.end())
            found = m_lineHeights
                        .emplace(font, std::pair{m_measure.metrics(font).height(),
                                                 m_measure.eastAsiaMetrics(font).height()})
                        .first;
        return found->second;
    }

    const std::pair<fonts::LineMetrics, fonts::LineMetrics>& metricsOf(
        const fonts::FontRequest& font) {
        auto found = m_metrics.find(font);
        if (found == m_metrics.end())
            found = m_metrics
                        .emplace(font, std::pair{m_measure.metrics(font),
                                                 m_measure.eastAsiaMetrics(font)})
                        .first;
        return found->second;
    }

    // The paragraph's visible text: field codes and hidden text left out, a picture as one
    // object character, with the body position of each character and its runs.
    void gather(int index, int style) {
        m_text.clear();
        m_breakText.clear();
        m_positions.clear();
        m_runs.clear();
        m_linkOf.clear();
        const int start = m_body.paragraphStart(index);
        const int mark = m_body.paragraphEnd(index) - 1;
        m_markHeight =
            lineHeightsOf(request(effectiveFormat(m_body.charFormat(mark), style))).first;
        m_language.clear();
        int inCode = 0;        // open fields still in their code
        int inPageResult = 0;  // open PAGE fields whose result the page's number replaces
        struct Open {
            bool code = true;
            bool page = false;
        };
        std::vector<Open> codes;
        FormatRun run{start, start, 0};
        bool hidden = false;
        auto link = m_drawing
                        ? std::lower_bound(m_links.begin(), m_links.end(), start,
                                           [](const Hyperlink* h, int at) { return h->end <= at; })
                        : m_links.end();
        const auto startRun = [&](int pos) {
            run = m_body.formatRunAt(pos);
            const CharFormat f = effectiveFormat(m_body.charFormat(pos), style);
            hidden = f.hidden.value_or(false);
            const fonts::FontRequest font = request(f);
            if (m_language.empty()) m_language = font.language;
            const auto [latin, eastAsia] = lineHeightsOf(font);
            Run r;
            r.from = r.to = m_text.size();
            r.font = font;
            r.lineHeight = latin;
            r.eastAsiaLineHeight = eastAsia;
            if (m_drawing) {
                r.color = f.color.value_or(0) == kAutoColor ? 0 : f.color.value_or(0);
                r.underline = f.underline.value_or(0) != 0;
                r.strike = f.strike.value_or(false);
                r.shading = f.shading;
                r.raise = f.verticalAlign.value_or(0) == 1   ? f.size.value_or(12.0) * 0.33
                          : f.verticalAlign.value_or(0) == 2 ? -f.size.value_or(12.0) * 0.08
                                                             : 0;
            }
            m_runs.push_back(std::move(r));
        };
        const auto push = [&](char16_t c, int pos) {
            m_text.push_back(c);
            // The breaking rules see a picture as an object and a page break as a line's end.
            m_breakText.push_back(c == kPictureChar ? u'\uFFFC' : c == kPageBreak ? u'\n' : c);
            m_positions.push_back(pos);
            m_runs.back().to = m_text.size();
            if (m_drawing) {
                while (link != m_links.end() && (*link)->end <= pos) ++link;
                m_linkOf.push_back(link != m_links.end() && (*link)->start <= pos
                                       ? static_cast<int>(link - m_links.begin())
                                       : -1);
            }
        };
        for (int pos = start; pos < mark; ++pos) {
            if (pos >= run.end) startRun(pos);
            const char16_t c = m_body.text()[static_cast<std::size_t>(pos)];
            if (c == kFieldBegin) {
                const bool page = m_pageNumber && m_pageFields.contains(pos);
                codes.push_back({true, page});
                ++inCode;
                continue;
            }
            if (c == kFieldSeparator || c == kFieldEnd) {
                if (!codes.empty()) {
                    Open& open = codes.back();
                    if (open.code) {
                        --inCode;
                        if (open.page && inCode == 0 && inPageResult == 0 && !hidden)
                            for (const char digit : std::to_string(*m_pageNumber)) push(digit, pos);
                        if (open.page) ++inPageResult;
                    }
                    if (c == kFieldSeparator) {
                        open.code = false;
                    } else {
                        if (open.page) --inPageResult;
                        codes.pop_back();
                    }
                }
                continue;
            }
            if (inCode > 0 || inPageResult > 0 || hidden) continue;
            push(c, pos);
        }
        std::erase_if(m_runs, [](const Run& r) { return r.from == r.to; });
    }

    // Measures the text [from, to) standing `x` from the left edge of the text area.
    Piece measurePiece(std::size_t from, std::size_t to, double x, std::optional<double> rightTab) {
        Piece piece;
        auto run = runAt(from);
        std::size_t end = to;
        while (end > from && (isSpace(m_text[end - 1]) || m_text[end - 1] == kLineBreak ||
                              m_text[end - 1] == kPageBreak))
            --end;
        for (std::size_t at = from; at < to && run != m_runs.end();) {
            const std::size_t stop = std::min(to, run->to);
            const bool eastAsian = std::any_of(m_text.begin() + static_cast<std::ptrdiff_t>(at),
                                               m_text.begin() + static_cast<std::ptrdiff_t>(stop),
                                               [](char16_t c) { return fonts::isEastAsian(c); });
            piece.tallest = std::max(
                piece.tallest,
                eastAsian ? std::max(run->lineHeight, run->eastAsiaLineHeight) : run->lineHeight);
            std::size_t textFrom = at;
            const auto flushText = [&](std::size_t until) {
                if (until <= textFrom) return;
                const std::size_t visibleEnd = std::min(until, end);
                if (visibleEnd > textFrom)
                    piece.width += m_measure.width(
                        std::u16string_view(m_text).substr(textFrom, visibleEnd - textFrom),
                        run->font);
                if (until > visibleEnd) {
                    const std::size_t spaceFrom = std::max(textFrom, visibleEnd);
                    piece.trailing += m_measure.width(
                        std::u16string_view(m_text).substr(spaceFrom, until - spaceFrom),
                        run->font);
                }
            };
            for (; at < stop; ++at) {
                const char16_t c = m_text[at];
                if (c != kPictureChar && c != kTab && c != kLineBreak && c != kPageBreak) continue;
                flushText(at);
                textFrom = at + 1;
                if (c == kPictureChar) {
                    if (const PictureData* p = pictureAt(at)) {
                        piece.width += p->width;
                        piece.picture = std::max(piece.picture, p->height);
                    }
                } else if (c == kTab) {
                    piece.width += tabStop(x + piece.width, at, rightTab) - (x + piece.width);
                }
            }
            flushText(stop);
            if (stop == run->to) ++run;
        }
        return piece;
    }

    std::vector<Run>::const_iterator runAt(std::size_t at) const {
        return std::upper_bound(m_runs.begin(), m_runs.end(), at,
                                [](std::size_t i, const Run& r) { return i < r.to; });
    }

    const PictureData* pictureAt(std::size_t at) const {
        const auto found = m_pictures.find(m_positions[at]);
        return found == m_pictures.end() ? nullptr : found->second;
    }

    // Where the text after the tab at `at` begins when the tab stands `here` from the left edge
    // of the text area: the next default stop, or the right tab stop that the rest of the
    // paragraph's text ends at.
    double tabStop(double here, std::size_t at, std::optional<double> rightTab) {
        double stopAt = (std::floor(here / kTabStop) + 1) * kTabStop;
        if (rightTab && here < *rightTab) stopAt = *rightTab - restWidth(at + 1);
        return std::max(here, stopAt);
    }

    // The width of the text after a tab up to the paragraph's end: what a right tab stop aligns.
    double restWidth(std::size_t from) {
        double width = 0;
        auto run = runAt(from);
        for (std::size_t at = from; at < m_text.size() && run != m_runs.end(); ++run) {
            const std::size_t stop = run->to;
            width += m_measure.width(std::u16string_view(m_text).substr(at, stop - at), run->font);
            at = stop;
        }
        return width;
    }

    // What the line of text [from, to) shows, from the top left of its box of height `height`:
    // text `indent` from the paragraph's left edge (its first line after the list marker),
    // aligned as the paragraph asks.
    std::shared_ptr<const PageContent> paintLine(const Paint& paint, std::size_t from,
                                                 std::size_t to, double indent, double height,
                                                 bool first, int lineStart, int lineEnd) {
        auto out = std::make_shared<PageContent>();
        // A justified paragraph's lines fill the measure, all but its last and those a break
        // ends.
        const bool justify = paint.alignment == 3 && to < m_text.size() && to > from &&
                             m_text[to - 1] != kLineBreak && m_text[to - 1] != kPageBreak;
        // The baseline: below the tallest ascent, the deepest descent under it.
        double ascent = 0, descent = 0;
        for (auto run = runAt(from); run != m_runs.end() && run->from < to; ++run) {
            const auto& [latin, eastAsia] = metricsOf(run->font);
            const bool eastAsian =
                std::any_of(m_text.begin() + static_cast<std::ptrdiff_t>(std::max(from, run->from)),
                            m_text.begin() + static_cast<std::ptrdiff_t>(std::min(to, run->to)),
                            [](char16_t c) { return fonts::isEastAsian(c); });
            const fonts::LineMetrics& m =
                eastAsian && eastAsia.height() > latin.height() ? eastAsia : latin;
            ascent = std::max(ascent, m.ascent + m.lineGap);
            descent = std::max(descent, m.descent);
        }
        const double baseline = std::max(height - descent, std::min(ascent, height));

        if (paint.shading)
            out->fills.push_back({paint.left, 0, paint.right - paint.left, height, *paint.shading});
        double x = indent;
        if (first && !paint.marker.empty() && !m_runs.empty()) {
            const Run& run = m_runs.front();
            const double w = m_measure.width(paint.marker, run.font);
            out->texts.push_back({x, baseline, paint.marker, run.font, run.color, false, false, w});
            x = std::max(paint.left, x + w + m_measure.width(u" ", run.font));
        }
        const std::size_t firstItem = out->texts.size();
        double contentEnd = x;  // where the last visible character ends
        auto run = runAt(from);
        for (std::size_t at = from; at < to && run != m_runs.end();) {
            const char16_t c = m_text[at];
            if (c == kTab) {
                const double stop = tabStop(x, at, paint.rightTab);
                if (paint.rightTab && x < *paint.rightTab) {
                    // The leader: full stops up to the tab stop, as text that readers copy.
                    const double dot = m_measure.width(u".", run->font);
                    const double room = stop - x - dot;  // a dot's gap after the text before
                    if (dot > 0 && room >= 2 * dot) {
                        const auto count = static_cast<std::size_t>(std::floor(room / dot));
                        out->texts.push_back({stop - static_cast<double>(count) * dot, baseline,
                                              std::u16string(count, u'.'), run->font, run->color,
                                              false, false, static_cast<double>(count) * dot});
                    }
                }
                addLink(*out, at, x, baseline - ascent, stop - x, ascent + descent);
                x = stop;
                ++at;
            } else if (c == kPictureChar) {
                if (const PictureData* p = pictureAt(at)) {
                    out->pictures.push_back(
                        {x, std::max(0.0, baseline - p->height), p->width, p->height, p});
                    addLink(*out, at, x, 0, p->width, height);
                    x += p->width;
                    contentEnd = x;
                }
                ++at;
            } else if (c == kLineBreak || c == kPageBreak) {
                ++at;
            } else {
                std::size_t end = at + 1;
                const std::size_t limit = std::min(to, run->to);
                while (end < limit && m_text[end] != kTab && m_text[end] != kPictureChar &&
                       m_text[end] != kLineBreak && m_text[end] != kPageBreak &&
                       m_linkOf[end] == m_linkOf[at])
                    ++end;
                const std::u16string_view text = std::u16string_view(m_text).substr(at, end - at);
                const double w = m_measure.width(text, run->font);
                std::size_t visible = text.size();
                while (visible > 0 && isSpace(text[visible - 1])) --visible;
                if (visible > 0)
                    contentEnd = x + (visible == text.size()
                                          ? w
                                          : m_measure.width(text.substr(0, visible), run->font));
                if (run->shading) out->fills.push_back({x, 0, w, height, *run->shading});
                out->texts.push_back({x, baseline - run->raise, std::u16string(text), run->font,
                                      run->color, run->underline, run->strike, w});
                addLink(*out, at, x, baseline - ascent, w, ascent + descent);
                x += w;
                at = end;
            }
            if (at >= run->to) ++run;
        }

        // Centred and right-aligned lines move over by what their text leaves free.
        const double free = paint.right - contentEnd;
        if (justify && free > 0) justifyLine(*out, firstItem, contentEnd, free);
        const double shift = free <= 0              ? 0
                             : paint.alignment == 1 ? free / 2
                             : paint.alignment == 2 ? free
                                                    : 0;
        if (shift > 0) {
            for (std::size_t i = firstItem; i < out->texts.size(); ++i) out->texts[i].x += shift;
            for (auto& p : out->pictures) p.x += shift;
            for (auto& l : out->links) l.x += shift;
            for (auto& r : out->rules) {
                r.x1 += shift;
                r.x2 += shift;
            }
            for (std::size_t i = paint.shading ? 1 : 0; i < out->fills.size(); ++i)
                out->fills[i].x += shift;
        }

        for (auto b = std::lower_bound(m_bookmarks.begin(), m_bookmarks.end(),
                                       std::pair<int, std::u16string>{lineStart, u""});
             b != m_bookmarks.end() && b->first < lineEnd; ++b)
            out->destinations.push_back({b->second, std::max(0.0, indent), 0});
        if (first && paint.outlineLevel > 0) {
            std::u16string title;
            for (const char16_t c : m_text) {
                if (c == kPictureChar) continue;
                const bool space = c == kTab || c == kLineBreak || c == kPageBreak || c < 0x20;
                if (space && (title.empty() || title.back() == u' ')) continue;
                title.push_back(space ? u' ' : c);
            }
            while (!title.empty() && title.back() == u' ') title.pop_back();
            if (!title.empty()) out->outline.push_back({paint.outlineLevel, title, 0});
        }
        if (out->texts.empty() && out->fills.empty() && out->rules.empty() &&
            out->pictures.empty() && out->destinations.empty() && out->outline.empty())
            return nullptr;
        return out;
    }

    // Spreads `free` over the spaces between the words of the line's text (the pieces from
    // `firstItem`, whose visible text ends at `contentEnd`): each piece is cut after its spaces,
    // and what stands right of a space moves over by its share.
    void justifyLine(PageContent& out, std::size_t firstItem, double contentEnd, double free) {
        std::vector<double> gaps;  // where each stretched space ends
        std::vector<TextPiece> pieces(out.texts.begin(),
                                      out.texts.begin() + static_cast<std::ptrdiff_t>(firstItem));
        std::vector<TextPiece> words;
        for (std::size_t i = firstItem; i < out.texts.size(); ++i) {
            const TextPiece& piece = out.texts[i];
            std::size_t start = 0;
            double x = piece.x;
            for (std::size_t k = 0; k < piece.text.size(); ++k) {
                const bool endsWord = isSpace(piece.text[k]) &&
                                      (k + 1 == piece.text.size() || !isSpace(piece.text[k + 1]));
                if (!endsWord) continue;
                TextPiece word = piece;
                word.text = piece.text.substr(start, k + 1 - start);
                word.x = x;
                word.width = m_measure.width(word.text, piece.font);
                x += word.width;
                if (x < contentEnd - 0.01) gaps.push_back(x);
                words.push_back(std::move(word));
                start = k + 1;
            }
            if (start < piece.text.size()) {
                TextPiece word = piece;
                word.text = piece.text.substr(start);
                word.x = x;
                word.width = piece.x + piece.width - x;
                words.push_back(std::move(word));
            }
        }
        if (gaps.empty()) return;
        const double share = free / static_cast<double>(gaps.size());
        const auto shiftAt = [&](double x) {
            const auto before = std::upper_bound(gaps.begin(), gaps.end(), x + 0.01);
            return share * static_cast<double>(before - gaps.begin());
        };
        for (TextPiece& word : words) word.x += shiftAt(word.x);
        pieces.insert(pieces.end(), std::make_move_iterator(words.begin()),
                      std::make_move_iterator(words.end()));
        out.texts = std::move(pieces);
        for (auto& p : out.pictures) p.x += shiftAt(p.x);
        for (auto& l : out.links) {
            const double right = l.x + l.width + shiftAt(l.x + l.width - 0.02);
            l.x += shiftAt(l.x);
            l.width = right - l.x;
        }
    }

    // A link area over [x, x + width) for the character at `at`, when a hyperlink holds it;
    // joined to the area before it when that is the same link's.
    void addLink(PageContent& out, std::size_t at, double x, double y, double width,
                 double height) {
        const int index = m_linkOf[at];
        if (index < 0) return;
        const Hyperlink& link = *m_links[static_cast<std::size_t>(index)];
        LinkArea area{x, y, width, height, {}, {}};
        if (link.address.empty()) {
            if (link.subAddress.empty()) return;
            area.destination = link.subAddress;
        } else {
            area.uri = link.subAddress.empty() ? link.address.str()
                                               : link.address.str() + u"#" + link.subAddress.str();
        }
        if (!out.links.empty()) {
            LinkArea& last = out.links.back();
            if (last.destination == area.destination && last.uri == area.uri &&
                std::abs(last.x + last.width - x) < 0.5) {
                const double bottom = std::max(last.y + last.height, y + height);
                last.y = std::min(last.y, y);
                last.height = bottom - last.y;
                last.width = x + width - last.x;
                return;
            }
        }
        out.links.push_back(std::move(area));
    }

    const DocumentModel& m_model;
    const Story& m_body;
    fonts::TextMeasure& m_measure;
    const bool m_drawing;
    std::unordered_map<int, const PictureData*> m_pictures;  // by position
    std::unordered_map<int, ParaFormat> m_styleParagraphs;
    std::unordered_map<int, CharFormat> m_styleFonts;
    std::unordered_map<fonts::FontRequest, std::pair<double, double>> m_lineHeights;
    std::unordered_map<fonts::FontRequest, std::pair<fonts::LineMetrics, fonts::LineMetrics>>
        m_metrics;
    // What drawing needs of the story: its bookmarks by position, its hyperlinks in order, the
    // starts of its PAGE fields, the numbers of its lists.
    std::vector<std::pair<int, std::u16string>> m_bookmarks;
    std::vector<const Hyperlink*> m_links;
    std::unordered_set<int> m_pageFields;
    std::optional<int> m_pageNumber;
    ListNumbers m_numbers;
    // The paragraph being laid out.
    std::u16string m_text;
    std::u16string m_breakText;
    std::vector<int> m_positions;
    std::vector<Run> m_runs;
    std::vector<int> m_linkOf;  // the hyperlink (into m_links) of each character, or -1
    std::u16string m_language;
    double m_markHeight = 0;
};

// Moves what `from` shows by (dx, dy) onto `to`.
void placeOn(PageContent& to, const PageContent& from, double dx, double dy) {
    for (Fill f : from.fills) {
        f.x += dx;
        f.y += dy;
        to.fills.push_back(f);
    }
    for (Rule r : from.rules) {
        r.x1 += dx;
        r.x2 += dx;
        r.y1 += dy;
        r.y2 += dy;
        to.rules.push_back(r);
    }
    for (PicturePiece p : from.pictures) {
        p.x += dx;
        p.y += dy;
        to.pictures.push_back(p);
    }
    for (TextPiece t : from.texts) {
        t.x += dx;
        t.baseline += dy;
        to.texts.push_back(std::move(t));
    }
    for (LinkArea l : from.links) {
        l.x += dx;
        l.y += dy;
        to.links.push_back(std::move(l));
    }
    for (Destination d : from.destinations) {
        d.x += dx;
        d.y += dy;
        to.destinations.push_back(std::move(d));
    }
    for (OutlineEntry o : from.outline) {
        o.y += dy;
        to.outline.push_back(std::move(o));
    }
}

// A floating shape drawn where the page's top left corner is the origin.
void placeShape(PageContent& to, const Shape& shape) {
    const double w = shape.picture.width, h = shape.picture.height;
    if (shape.type == kShapeLine) {
        const double x1 = shape.flipHorizontal ? shape.left + w : shape.left;
        const double y1 = shape.flipVertical ? shape.top + h : shape.top;
        const double x2 = shape.flipHorizontal ? shape.left : shape.left + w;
        const double y2 = shape.flipVertical ? shape.top : shape.top + h;
        to.rules.push_back({x1, y1, x2, y2, shape.lineWeight, 0, false});
    } else {
        to.pictures.push_back({shape.left, shape.top, w, h, &shape.picture});
    }
}

}  // namespace

// Places paragraphs and table rows on pages, section by section. With a sink, each page is drawn
// and handed over as soon as nothing more can fall on it.
class Paginator {
public:
    Paginator(const DocumentModel& model, fonts::TextMeasure& measure, PageLayout& out,
              PageSink* sink = nullptr)
        : m_model(model),
          m_body(model.body()),
          m_measure(measure),
          m_paragraphs(model, model.body(), measure, sink != nullptr),
          m_out(out),
          m_sink(sink) {
        if (m_sink)
            for (const auto& s : m_body.shapes()) m_shapes.push_back(s.get());
        std::sort(m_shapes.begin(), m_shapes.end(),
                  [](const Shape* a, const Shape* b) { return a->start < b->start; });
    }

    void run(std::size_t threads) {
        startSection(0, true);
        if (!m_sink && threads > 1) {
            runOnCores(threads);
        } else {
            const int count = m_body.paragraphCount();
            int index = 0;
            while (index < count) {
                if (!m_body.paragraphCells(index).empty()) {
                    const int end = tableEnd(index, 0);
                    placeTable(index, tableRows(m_paragraphs, index, end, 0, m_textWidth));
                    index = end;
                    finishPages(page());
                    continue;
                }
                ParagraphBox box = m_paragraphs.layOut(index, m_textWidth);
                placeParagraph(box, index + 1 < count ? nextFirstLine(index + 1) : 0);
                if (box.endsSection)
                    startSection(m_model.sectionAt(m_body.paragraphEnd(index) - 1) + 1, false);
                ++index;
                finishPages(page());
            }
        }
        if (m_out.m_pages.empty()) newPage();
        finishPages(page() + 1);
    }

private:
    // A top-level table or a paragraph outside tables, and the text width of its section.
    struct Unit {
        int from = 0;
        int to = 0;
        bool table = false;
        double width = 0;
    };
    // A unit laid out: a paragraph's box or a table's rows.
    struct LaidOut {
        ParagraphBox box;
        std::vector<Block> rows;
    };

    // The text width of section `index`, as startSection sets it; `current` past the last.
    double textWidthOf(int index, double current) const {
        const auto& sections = m_model.sections();
        if (index < 0 || index >= static_cast<int>(sections.size())) return current;
        return textWidthOf(sections[static_cast<std::size_t>(index)].page);
    }
    static double textWidthOf(const PageSetup& page) {
        return std::max(page.pageWidth - page.leftMargin - page.rightMargin, 72.0);
    }

    bool endsSection(int index) const {
        const int mark = m_body.paragraphEnd(index) - 1;
        return m_body.text()[static_cast<std::size_t>(mark)] == kSectionBreak;
    }

    // The same pagination as the loop in run(), with the paragraphs and tables laid out on
    // `threads` threads ahead of it: how a paragraph or a table breaks into lines depends only on
    // the text width of its section, which is known before any page is. The pages are then
    // filled in order on this thread.
    void runOnCores(std::size_t threads) {
        std::vector<Unit> units;
        double width = m_textWidth;
        const int count = m_body.paragraphCount();
        for (int index = 0; index < count;) {
            if (!m_body.paragraphCells(index).empty()) {
                const int end = tableEnd(index, 0);
                units.push_back({index, end, true, width});
                index = end;
                continue;
            }
            units.push_back({index, index + 1, false, width});
            if (endsSection(index))
                width = textWidthOf(m_model.sectionAt(m_body.paragraphEnd(index) - 1) + 1, width);
            ++index;
        }

        // Each thread lays out with a layouter of its own (they keep caches).
        std::mutex mutex;
        std::vector<std::unique_ptr<ParagraphLayouter>> idle;
        const auto compute = [&](std::size_t i) {
            std::unique_ptr<ParagraphLayouter> layouter;
            {
                const std::lock_guard lock(mutex);
                if (!idle.empty()) {
                    layouter = std::move(idle.back());
                    idle.pop_back();
                }
            }
            if (!layouter)
                layouter = std::make_unique<ParagraphLayouter>(m_model, m_body, m_measure);
            const Unit& unit = units[i];
            LaidOut laid;
            if (unit.table)
                laid.rows = tableRows(*layouter, unit.from, unit.to, 0, unit.width);
            else
                laid.box = layouter->layOut(unit.from, unit.width);
            const std::lock_guard lock(mutex);
            idle.push_back(std::move(layouter));
            return laid;
        };

        // A paragraph waits for the unit after it: a heading kept with the next paragraph needs
        // that paragraph's first line.
        std::optional<std::size_t> held;
        LaidOut heldLaid;
        const auto placeHeld = [&](double keptBelow) {
            const Unit& unit = units[*held];
            placeParagraph(heldLaid.box, keptBelow);
            if (heldLaid.box.endsSection)
                startSection(m_model.sectionAt(m_body.paragraphEnd(unit.from) - 1) + 1, false);
            held.reset();
        };
        orderedParallel(units.size(), threads, compute, [&](std::size_t i, LaidOut&& laid) {
            const Unit& unit = units[i];
            if (held) {
                double keptBelow = 0;
                if (!unit.table) {
                    // Measured at the width of the paragraph that asks, as the loop does.
                    const double askingWidth = units[*held].width;
                    keptBelow = unit.width == askingWidth
                                    ? firstLineOf(laid.box)
                                    : firstLineOf(m_paragraphs.layOut(unit.from, askingWidth));
                }
                placeHeld(keptBelow);
            }
            if (unit.table) {
                placeTable(unit.from, laid.rows);
                return;
            }
            held = i;
            heldLaid = std::move(laid);
        });
        if (held) placeHeld(0);
    }

    // A page still being filled, when pages are drawn.
    struct OpenPage {
        PageContent content;
        int section = 0;
        bool firstOfSection = false;
    };

    void startSection(int index, bool first) {
        const auto& sections = m_model.sections();
        if (index < 0 || index >= static_cast<int>(sections.size())) return;
        m_section = index;
        const Section& s = sections[static_cast<std::size_t>(index)];
        m_textHeight = std::max(s.page.pageHeight - s.page.topMargin - s.page.bottomMargin, 72.0);
        m_textWidth = textWidthOf(s.page);
        if (first || s.breakType != 3) {
            newPage();
            if (!first && (s.breakType == 4 || s.breakType == 5) &&
                (m_number % 2 == 0) != (s.breakType == 4))
                newPage();  // a blank page brings an even or odd section to its side
            if (m_sink) m_open.back().firstOfSection = true;
        }
        if (s.restartNumbering) {
            m_out.m_pages.back().number = m_number = s.startingNumber;
            if (m_sink) m_open.back().content.number = m_number;
        }
    }

    void newPage() {
        if (!m_out.m_pages.empty()) ++m_number;
        m_out.m_pages.push_back({m_section, m_number});
        m_used = 0;
        m_pendingAfter = 0;
        if (m_sink) {
            const PageSetup& setup = m_model.sections()[static_cast<std::size_t>(m_section)].page;
            OpenPage open;
            open.section = m_section;
            open.content.index = page();
            open.content.number = m_number;
            open.content.width = setup.pageWidth;
            open.content.height = setup.pageHeight;
            m_open.push_back(std::move(open));
        }
    }

    int page() const { return static_cast<int>(m_out.m_pages.size()) - 1; }

    // The height of the first line of paragraph `index` with the space above it: what a heading
    // kept with it needs below itself on the same page.
    double nextFirstLine(int index) {
        if (!m_body.paragraphCells(index).empty()) return 0;
        return firstLineOf(m_paragraphs.layOut(index, m_textWidth));
    }

    // The room a paragraph's first line takes below the one before it.
    static double firstLineOf(const ParagraphBox& box) {
        return box.before + (box.block.lines.empty() ? 0 : box.block.lines.front().height);
    }

    void placeParagraph(const ParagraphBox& box, double keptBelow) {
        if (m_used > 0 && box.pageBreakBefore) newPage();
        if (m_used > 0 && box.keepWithNext && !box.block.lines.empty()) {
            // The paragraph and the first line after it go to the next page together when they
            // do not fit here but would fit on an empty page.
            const double needed = box.before + box.block.height + box.after + keptBelow;
            if (m_used + needed > m_textHeight + kSlack && needed <= m_textHeight) newPage();
        }
        // Between two paragraphs stands the larger of the space after the first and the space
        // before the second, as word processors set them; none at the top of a page.
        if (m_used > 0) m_used += std::max(m_pendingAfter, box.before);
        placeLines(box.block.lines, 0);
        m_pendingAfter = box.after;
    }

    // Places lines whose tops count from `offset` below the current fill, each on the next page
    // when it would pass the bottom.
    void placeLines(const std::vector<Line>& lines, double offset) {
        const double base = m_used;
        double shift = 0;  // how far the lines moved down at page breaks
        for (const Line& line : lines) {
            double top = base + offset + line.top - shift;
            if (line.pageBreakBefore || (top > 0 && top + line.height > m_textHeight + kSlack)) {
                newPage();
                shift = base + offset + line.top;
                top = 0;
            }
            record(line, page(), top, 0);
            m_used = top + line.height;
        }
    }

    // Records that `line` stands on `onPage`, `top` below the top of its text area and its box
    // `dx` right of the text area's left edge.
    void record(const Line& line, int onPage, double top, double dx) {
        if (!m_sink) {
            if (m_out.m_pageChanges.empty() || m_out.m_pageChanges.back().page != onPage)
                m_out.m_pageChanges.push_back({line.start, onPage});
            if (m_out.m_keepLines)
                m_out.m_lines.push_back({line.start, line.end, onPage, top, line.height});
            return;
        }
        OpenPage& open = openPage(onPage);
        const PageSetup& setup = m_model.sections()[static_cast<std::size_t>(open.section)].page;
        if (line.drawing)
            placeOn(open.content, *line.drawing, setup.leftMargin + dx + line.x,
                    setup.topMargin + top);
        // Floating shapes anchored in the line's text.
        auto shape = std::lower_bound(m_shapes.begin(), m_shapes.end(), line.start,
                                      [](const Shape* s, int at) { return s->start < at; });
        for (; shape != m_shapes.end() && (*shape)->start < line.end; ++shape)
            placeShape(open.content, **shape);
    }

    OpenPage& openPage(int index) { return m_open[static_cast<std::size_t>(index - m_firstOpen)]; }

    // Hands the pages before `page` over to the sink, with their headers and footers.
    void finishPages(int before) {
        if (!m_sink) return;
        while (m_firstOpen < before && !m_open.empty()) {
            OpenPage& open = m_open.front();
            drawHeaderFooter(open, false);
            drawHeaderFooter(open, true);
            m_sink->page(open.content);
            m_open.pop_front();
            ++m_firstOpen;
        }
    }

    // The header (or footer) a page shows: its section's own, or the one it links to.
    const Story* shownStory(const OpenPage& page, bool footer) const {
        const auto& sections = m_model.sections();
        const Section& own = sections[static_cast<std::size_t>(page.section)];
        const int index = own.titlePage && page.firstOfSection ? kHeaderFirstPage : kHeaderPrimary;
        for (int s = page.section; s >= 0; --s) {
            const Section& section = sections[static_cast<std::size_t>(s)];
            const HeaderFooter& hf =
                (footer ? section.footers : section.headers)[static_cast<std::size_t>(index - 1)];
            if (!hf.linkToPrevious || s == 0) return hf.story.get();
        }
        return nullptr;
    }

    void drawHeaderFooter(OpenPage& open, bool footer) {
        const Story* story = shownStory(open, footer);
        if (!story) return;
        auto& layouter = m_headerLayouters[story];
        if (!layouter)
            layouter = std::make_unique<ParagraphLayouter>(m_model, *story, m_measure, true);
        layouter->setPageNumber(open.content.number);
        const PageSetup& setup = m_model.sections()[static_cast<std::size_t>(open.section)].page;
        const double width = std::max(setup.pageWidth - setup.leftMargin - setup.rightMargin, 72.0);
        Block block;
        double top = 0, after = 0;
        for (int index = 0; index < story->paragraphCount(); ++index) {
            const ParagraphBox box = layouter->layOut(index, width);
            top += std::max(after, box.before);
            block.append(box.block, 0, top);
            top += box.block.height;
            after = box.after;
        }
        const bool empty = std::all_of(block.lines.begin(), block.lines.end(),
                                       [](const Line& l) { return !l.drawing; });
        if (!empty) {
            const double y =
                footer ? setup.pageHeight - setup.footerDistance - top : setup.headerDistance;
            for (const Line& line : block.lines)
                if (line.drawing)
                    placeOn(open.content, *line.drawing, setup.leftMargin + line.x, y + line.top);
        }
        for (const auto& shape : story->shapes()) placeShape(open.content, *shape);
    }

    // ---- tables --------------------------------------------------------------------------------

    // The first paragraph after the table at `depth` that holds paragraph `from`.
    int tableEnd(int from, std::size_t depth) const {
        const int table = m_body.paragraphCells(from)[depth].table;
        int end = from + 1;
        while (end < m_body.paragraphCount()) {
            const std::span<const CellRef> cells = m_body.paragraphCells(end);
            if (cells.size() <= depth || cells[depth].table != table) break;
            ++end;
        }
        return end;
    }

    const TableInfo* tableOf(int index, std::size_t depth) const {
        const CellRef cell = m_body.paragraphCells(index)[depth];
        const auto& tables = m_body.tables();
        if (cell.table < 0 || cell.table >= static_cast<int>(tables.size())) return nullptr;
        return &tables[static_cast<std::size_t>(cell.table)];
    }

    // The left edge and the width of the cell that holds paragraph `index` at `depth`, in a
    // table `width` wide.
    std::pair<double, double> cellSpan(int index, std::size_t depth, double width) const {
        const CellRef cell = m_body.paragraphCells(index)[depth];
        const TableInfo* table = tableOf(index, depth);
        if (!table || table->grid.empty()) return {0, width};
        std::size_t column = 0;
        int span = 1;
        if (cell.row >= 0 && cell.row < static_cast<int>(table->rows.size())) {
            const auto& cells = table->rows[static_cast<std::size_t>(cell.row)].cells;
            for (int c = 0; c < cell.column && c < static_cast<int>(cells.size()); ++c)
                column += static_cast<std::size_t>(
                    std::max(1, cells[static_cast<std::size_t>(c)].gridSpan));
            if (cell.column < static_cast<int>(cells.size()))
                span = std::max(1, cells[static_cast<std::size_t>(cell.column)].gridSpan);
        }
        double left = 0, sum = 0;
        for (std::size_t c = 0; c < column && c < table->grid.size(); ++c) left += table->grid[c];
        for (std::size_t c = column;
             c < column + static_cast<std::size_t>(span) && c < table->grid.size(); ++c)
            sum += table->grid[c];
        if (sum <= 0) sum = width / static_cast<double>(table->grid.size());
        return {left, sum};
    }

    const CellInfo* cellInfo(int index, std::size_t depth) const {
        const CellRef cell = m_body.paragraphCells(index)[depth];
        const TableInfo* table = tableOf(index, depth);
        if (!table || cell.row < 0 || cell.row >= static_cast<int>(table->rows.size()))
            return nullptr;
        const auto& cells = table->rows[static_cast<std::size_t>(cell.row)].cells;
        if (cell.column < 0 || cell.column >= static_cast<int>(cells.size())) return nullptr;
        return &cells[static_cast<std::size_t>(cell.column)];
    }

    // The content of one cell (paragraphs and nested tables) laid out at `width`.
    Block cellBlock(ParagraphLayouter& paragraphs, int from, int to, std::size_t depth,
                    double width) const {
        Block block;
        double top = 0;
        double after = 0;
        for (int index = from; index < to;) {
            if (m_body.paragraphCells(index).size() > depth + 1) {
                const int end = tableEnd(index, depth + 1);
                const std::vector<Block> rows = tableRows(paragraphs, index, end, depth + 1, width);
                top += after;
                after = 0;
                for (const Block& row : rows) {
                    block.append(row, 0, top);
                    top += row.height;
                }
                index = end;
                continue;
            }
            const ParagraphBox box = paragraphs.layOut(index, width);
            top += std::max(after, box.before);
            block.append(box.block, 0, top);
            top += box.block.height;
            after = box.after;
            ++index;
        }
        block.height = top + after;
        return block;
    }

    // The rows of the table at `depth` that paragraphs [from, to) hold, laid out at `width`:
    // each row's cells side by side, as tall as the tallest.
    std::vector<Block> tableRows(ParagraphLayouter& paragraphs, int from, int to, std::size_t depth,
                                 double width) const {
        std::vector<Block> rows;
        int index = from;
        while (index < to) {
            const int row = m_body.paragraphCells(index)[depth].row;
            Block rowBlock;
            std::vector<CellBox> frames;
            while (index < to && m_body.paragraphCells(index)[depth].row == row) {
                const int column = m_body.paragraphCells(index)[depth].column;
                int end = index + 1;
                while (end < to && m_body.paragraphCells(end)[depth].row == row &&
                       m_body.paragraphCells(end)[depth].column == column)
                    ++end;
                const auto [left, span] = cellSpan(index, depth, width);
                const double inner = std::max(span - 2 * kCellMargin, kNarrowestMeasure);
                const Block cell = cellBlock(paragraphs, index, end, depth, inner);
                rowBlock.append(cell, left + kCellMargin, 0);
                rowBlock.height = std::max(rowBlock.height, cell.height);
                if (m_sink) {
                    const TableInfo* table = tableOf(index, depth);
                    const CellInfo* info = cellInfo(index, depth);
                    CellBox frame;
                    frame.x = left;
                    frame.width = span;
                    frame.border = info && info->borderWidth ? *info->borderWidth
                                   : table                   ? table->borderWidth
                                                             : 0;
                    if (info) {
                        frame.shading = info->shading;
                        frame.topEdge = info->verticalMerge != 2;
                    }
                    frames.push_back(frame);
                }
                index = end;
            }
            // The cells' lines in body order are side by side: pagination takes them by top.
            // The rule between two rows is shared by both: each takes half of it (which is what
            // LibreOffice's rows measure).
            rowBlock.height += rowBorder(index - 1, depth) / 2;
            // The frames come first: fills stand under the text.
            for (CellBox& frame : frames) frame.height = rowBlock.height;
            frames.insert(frames.end(), rowBlock.cells.begin(), rowBlock.cells.end());
            rowBlock.cells = std::move(frames);
            rows.push_back(std::move(rowBlock));
        }
        return rows;
    }

    // The width of the borders of the table that holds paragraph `index` at `depth`.
    double rowBorder(int index, std::size_t depth) const {
        const TableInfo* table = tableOf(index, depth);
        return table ? table->borderWidth : 0;
    }

    void placeTable(int from, const std::vector<Block>& rows) {
        // A table keeps the space after the paragraph before it.
        if (m_used > 0) m_used += m_pendingAfter;
        m_pendingAfter = 0;
        double dx = 0;
        if (m_sink) {
            if (const TableInfo* table = tableOf(from, 0); table && table->alignment) {
                double tableWidth = 0;
                for (const double w : table->grid) tableWidth += w;
                const double free = std::max(0.0, m_textWidth - tableWidth);
                dx = *table->alignment == 1 ? free / 2 : *table->alignment == 2 ? free : 0;
            }
        }
        for (const Block& row : rows) {
            if (m_used > 0 && m_used + row.height > m_textHeight + kSlack &&
                row.height <= m_textHeight)
                newPage();
            placeRow(row, dx);
        }
    }

    // Places a row: its cells' lines side by side. A row taller than what is left of an empty
    // page goes on over the next pages, each line on the page its top falls on.
    void placeRow(const Block& row, double dx) {
        const int first = page();
        const double base = m_used;
        int lastPage = first;
        double lastBottom = base + row.height;
        for (const Line& line : row.lines) {
            double top = base + line.top;  // from the top of the row's first page
            int k = 0;
            while (top + line.height > (k + 1) * m_textHeight + kSlack &&
                   line.height <= m_textHeight) {
                ++k;
                top = std::max(top, k * m_textHeight);
            }
            while (page() < first + k) newPage();
            const double onPage = top - k * m_textHeight;
            record(line, first + k, onPage, dx);
            if (first + k > lastPage) {
                lastPage = first + k;
                lastBottom = onPage + line.height;
            } else if (first + k == lastPage && lastPage > first) {
                lastBottom = std::max(lastBottom, onPage + line.height);
            }
        }
        if (m_sink) {
            while (page() < lastPage) newPage();
            for (const CellBox& cell : row.cells) drawCell(cell, first, base, dx);
        }
        m_used = lastBottom;
    }

    // Draws a cell's shading and borders over the pages it spans, its top `base` below the top
    // of page `first`'s text area.
    void drawCell(const CellBox& cell, int first, double base, double dx) {
        const auto where = [&](double y) {
            int k = 0;
            while (y > (k + 1) * m_textHeight + kSlack && first + k < page()) ++k;
            return std::pair{first + k, y - k * m_textHeight};
        };
        const auto [topPage, topY] = where(base + cell.top);
        const auto [bottomPage, bottomY] = where(base + cell.top + cell.height);
        for (int p = topPage; p <= bottomPage; ++p) {
            OpenPage& open = openPage(p);
            const PageSetup& setup =
                m_model.sections()[static_cast<std::size_t>(open.section)].page;
            const double x1 = setup.leftMargin + dx + cell.x, x2 = x1 + cell.width;
            const double y1 = setup.topMargin + (p == topPage ? topY : 0);
            const double y2 = setup.topMargin + (p == bottomPage ? bottomY : m_textHeight);
            if (cell.shading)
                open.content.fills.push_back({x1, y1, x2 - x1, y2 - y1, *cell.shading});
            if (cell.border <= 0) continue;
            auto& rules = open.content.rules;
            const double w = cell.border;
            rules.push_back({x1, y1, x1, y2, w, 0, false});
            rules.push_back({x2, y1, x2, y2, w, 0, false});
            if (p == topPage && cell.topEdge) rules.push_back({x1, y1, x2, y1, w, 0, false});
            if (p == bottomPage) rules.push_back({x1, y2, x2, y2, w, 0, false});
        }
    }

    const DocumentModel& m_model;
    const Story& m_body;
    fonts::TextMeasure& m_measure;
    ParagraphLayouter m_paragraphs;
    PageLayout& m_out;
    PageSink* m_sink;
    double m_textHeight = 648, m_textWidth = 432;
    double m_used = 0;
    double m_pendingAfter = 0;  // the space after the last paragraph placed, not yet taken
    int m_number = 1;
    int m_section = 0;
    // Drawing: the pages not yet handed over, from page m_firstOpen on.
    std::deque<OpenPage> m_open;
    int m_firstOpen = 0;
    std::vector<const Shape*> m_shapes;  // the body's, by anchor
    std::unordered_map<const Story*, std::unique_ptr<ParagraphLayouter>> m_headerLayouters;
};

PageLayout::PageLayout(const DocumentModel& model, fonts::TextMeasure& measure,
                       std::size_t threads, Detail detail)
    : m_keepLines(detail == Detail::Lines) {
    Paginator(model, measure, *this).run(threads);
}

void drawPages(const DocumentModel& model, fonts::TextMeasure& measure, PageSink& sink) {
    PageLayout layout;
    Paginator(model, measure, layout, &sink).run(1);
}

int PageLayout::pageAt(int pos) const {
    // The page of the last line that starts at or before `pos`: the lines come in body order, so
    // that line's page is the one of the last change at or before it.
    const auto after =
        std::upper_bound(m_pageChanges.begin(), m_pageChanges.end(), pos,
                         [](int at, const PageChange& change) { return at < change.start; });
    if (after == m_pageChanges.begin()) return 0;
    return std::prev(after)->page;
}

std::vector<int> layoutPageNumbers(const DocumentModel& model, const std::vector<int>& positions) {
    const PageLayout layout(model, fonts::systemTextMeasure(), coreCount(),
                            PageLayout::Detail::Pages);
    std::vector<int> numbers;
    numbers.reserve(positions.size());
    for (const int pos : positions) numbers.push_back(layout.numberAt(pos));
    return numbers;
}

void registerPageLayout() {
    setPageNumbering(layoutPageNumbers);
}

}  // namespace quillet::engine::layout
