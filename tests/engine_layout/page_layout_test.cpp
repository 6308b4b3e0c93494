// Laying out a document's pages with a measure whose widths are easy to count: every character
// half its font size wide (ideographs a whole size), every line as tall as its font size. Pages
// are letter paper with one-inch margins: 432 points of measure, 648 points of text height.
#include "engine/layout/page_layout.h"

#include "engine/layout/list_numbers.h"

#include "engine/html/web_page_reader.h"
#include "engine/page_numbers.h"
#include "support/temp_dir.h"

#include "../engine/engine_fixture.h"

#include <fstream>
#include <regex>
#include <vector>

namespace quillet::testing {
namespace {

using engine::layout::PageContent;
using engine::layout::PageLayout;

class CountedMeasure : public engine::fonts::TextMeasure {
public:
    double width(std::u16string_view text, const engine::fonts::FontRequest& font) override {
        double w = 0;
        for (const char16_t c : text) w += (c >= 0x2E80 && c <= 0xFFEF ? 1.0 : 0.5) * font.size;
        return w;
    }
    engine::fonts::LineMetrics metrics(const engine::fonts::FontRequest& font) override {
        return {font.size * 0.8, font.size * 0.2, 0};
    }
};

class Layout : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::setPageNumbering([this](const engine::DocumentModel& m, const std::vector<int>& p) {
            const PageLayout layout(m, m_measure);
            std::vector<int> out;
            for (const int pos : p) out.push_back(layout.numberAt(pos));
            return out;
        });
        for (const char* margin : {"TopMargin", "BottomMargin"})
            doc.at(u"PageSetup").put(fromUtf8(margin), 72);
    }
    void TearDown() override { engine::setPageNumbering(nullptr); }

    // Adds a paragraph in style `style` (Word's built-in numbers: -1 Normal, -2 Heading 1) and
    // returns its start.
    int paragraph(const std::u16string& text, int style = -1) {
        const Object r = doc.at(u"Content");
        r.call(u"Collapse", {0});
        const int start = r.get(u"Start").toInt();
        r.put(u"Style", style);
        r.call(u"InsertAfter", {text});
        r.call(u"InsertParagraphAfter");
        return start;
    }
    void insertBreak(int kind) {
        const Object r = doc.at(u"Content");
        r.call(u"Collapse", {0});
        r.call(u"InsertBreak", {kind});
    }
    // A line of Normal text (12 points) `count` times.
    void fill(int count) {
        for (int i = 0; i < count; ++i) paragraph(u"A line of body text.");
    }
    PageLayout layout() { return PageLayout(model(), m_measure); }
    // The numbers the contents' entries end in, in order.
    std::vector<int> contentsNumbers() const {
        std::vector<int> numbers;
        const std::string dump = paragraphs();
        static const std::regex entry(R"(\[TOC \d[^\]]*\] [^\n]*PAGEREF [^\n]*\{fs\}(\d*)\{fe\})");
        for (auto it = std::sregex_iterator(dump.begin(), dump.end(), entry);
             it != std::sregex_iterator(); ++it)
            numbers.push_back((*it)[1].length() ? std::stoi((*it)[1]) : 0);
        return numbers;
    }

    CountedMeasure m_measure;
};

TEST_F(Layout, TheContentsShowThePagesHeadingsFallOn) {
    paragraph(u"Contents");
    paragraph(u"");  // where the contents go
    paragraph(u"First", -2);
    fill(60);                  // 54 lines fill a page
    paragraph(u"Second", -2);  // after 60 lines: on the second page
    insertBreak(7);
    paragraph(u"Third", -3);  // after a page break
    insertBreak(2);
    const Object numbers =
        doc.at(u"Sections").at(u"Item", {2}).at(u"Footers").at(u"Item", {1}).at(u"PageNumbers");
    numbers.put(u"RestartNumberingAtSection", true);
    numbers.put(u"StartingNumber", 10);
    // 4,300 characters of 6 points: 60 lines of 432 points, past the page the section starts.
    paragraph(std::u16string(4300, u'x'));
    paragraph(u"Fourth", -2);
    const Object contents = doc.at(u"TablesOfContents")
                                .call(u"Add", {named(u"Range", doc.at(u"Range", {9, 9}))})
                                .toObject();
    EXPECT_EQ(contentsNumbers(), (std::vector<int>{1, 2, 3, 11}));

    // A contents that fills a page moves the headings after it on, up to the section that
    // restarts its numbering.
    for (int i = 0; i < 60; ++i) paragraph(u"Heading " + fromUtf8(std::to_string(i)), -4);
    contents.call(u"Update");
    const std::vector<int> after = contentsNumbers();
    ASSERT_EQ(after.size(), 64u);
    EXPECT_EQ(std::vector<int>(after.begin(), after.begin() + 4), (std::vector<int>{2, 3, 4, 11}));
    expectConsistent();
}

TEST_F(Layout, AHeadingKeptWithTheNextParagraphMovesToTheNextPageWithIt) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        doc = word.at(u"Documents").at(u"Add");
        for (const char* margin : {"TopMargin", "BottomMargin"})
            doc.at(u"PageSetup").put(fromUtf8(margin), 72);
        paragraph(u"Contents");
        paragraph(u"");
        // 52 lines leave 24 points: room for the heading's line, not for the text after it.
        fill(51);
        const int heading = paragraph(u"Kept", -1);
        doc.at(u"Paragraphs").at(u"Item", {54}).at(u"Format").put(u"KeepWithNext", keep);
        const int text = paragraph(u"The text the heading introduces.");
        const PageLayout pages = layout();
        EXPECT_EQ(pages.numberAt(heading), keep ? 2 : 1);
        EXPECT_EQ(pages.numberAt(text), 2);
    }
}

TEST_F(Layout, LinesBreakBetweenWordsAndBetweenIdeographs) {
    struct Case {
        const char* what;
        std::u16string text;
        int lines;
    } cases[] = {
        // 14 words of 6 characters and a space: 42 points each, 10 to a line of 432 points.
        {"words",
         [] {
             std::u16string t;
             for (int i = 0; i < 14; ++i) t += u"wordsx ";
             return t;
         }(),
         2},
        // 100 ideographs of 12 points: 36 to a line.
        {"ideographs", std::u16string(100, u'\u4E00'), 3},
        // One word of 200 characters (1,200 points) is broken between characters.
        {"a word wider than the line", std::u16string(200, u'w'), 3},
        // A line break starts a line; one at the end leaves the mark a line of its own.
        {"line breaks", u"one\vtwo\v", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = word.at(u"Documents").at(u"Add");
        paragraph(c.text);
        const PageLayout pages = layout();
        // The paragraph's lines, and the empty paragraph the document ends with.
        EXPECT_EQ(static_cast<int>(pages.lines().size()) - 1, c.lines);
    }
}

class TableLayout : public Layout {
protected:
    void SetUp() override {
        Layout::SetUp();
        engine::registerWebPageReader(
            [this](const std::u16string&) { return fromPath(m_dir.path()); });
    }
    const engine::DocumentModel& open(const std::string& html) {
        const auto file = m_dir.path() / "page.htm";
        std::ofstream(file, std::ios::binary) << html;
        doc = word.at(u"Documents")
                  .at(u"Open", {named(u"FileName", fromPath(file)), named(u"Format", 7)});
        for (const char* margin : {"TopMargin", "BottomMargin"})
            doc.at(u"PageSetup").put(fromUtf8(margin), 72);
        return model();
    }
    int find(const std::u16string& text) const {
        const auto& body = model().body();
        return static_cast<int>(body.text(0, body.length()).find(text));
    }
    TempDir m_dir;
};

TEST_F(TableLayout, RowsThatDoNotFitGoToTheNextPageAndATallRowSplits) {
    std::string rows;
    for (int i = 0; i < 40; ++i)
        rows += "<tr><td width=50%>row " + std::to_string(i) + "</td><td>x</td></tr>";
    // A row of 100 lines in one cell beside a cell of one line.
    std::string tall;
    for (int i = 0; i < 100; ++i) tall += "tall" + std::to_string(i) + "<br>";
    // The columns are wide enough for every cell's line: the test's measure is not the one the
    // page reader sizes columns with.
    open("<p>before</p><table width=100%>" + rows + "</table><table width=100%><tr><td width=50%>" +
         tall + "</td><td>beside</td></tr></table><p>after</p>");
    const PageLayout pages = layout();
    EXPECT_EQ(pages.numberAt(find(u"row 0")), 1);
    EXPECT_EQ(pages.numberAt(find(u"row 39")), 1);
    // The tall row starts on the first page's rest, goes on over the next and ends on a third.
    EXPECT_EQ(pages.numberAt(find(u"tall0")), 1);
    EXPECT_EQ(pages.numberAt(find(u"beside")), 1);
    EXPECT_EQ(pages.numberAt(find(u"tall60")), 2);
    EXPECT_EQ(pages.numberAt(find(u"after")), 3);
    // Lines of a page stay inside its text area.
    for (const auto& line : pages.lines()) EXPECT_LE(line.top + line.height, 648.0 + 1e-6);
}

TEST_F(TableLayout, LayingOutOnSeveralThreadsGivesTheSamePages) {
    // Headings kept with what follows, paragraphs of every length, tables (one nested, one
    // taller than a page), page breaks, and a second section narrower than the first: what the
    // threads lay out ahead must be what the pages would have taken one by one.
    std::string html;
    for (int i = 0; i < 30; ++i) {
        html += "<h2>Heading " + std::to_string(i) + "</h2><p>" +
                std::string(static_cast<std::size_t>(i * 37 % 400), 'w') + " words " +
                std::string(static_cast<std::size_t>(i * 11), 'x') + "</p>";
        if (i % 7 == 3)
            html += "<table width=100%><tr><td>cell " + std::to_string(i) +
                    "<table><tr><td>inner</td><td>" + std::string(90, 'y') +
                    "</td></tr></table></td><td>beside</td></tr></table>";
        if (i == 12) {
            html += "<table><tr><td>";
            for (int k = 0; k < 80; ++k) html += "tall" + std::to_string(k) + "<br>";
            html += "</td></tr></table>";
        }
        if (i % 9 == 8) html += "<p style=\"page-break-before: always\">after a break</p>";
    }
    open(html);
    insertBreak(2);  // a section on the next page
    for (int i = 0; i < 40; ++i)
        paragraph(u"A paragraph of the narrower section, long enough to wrap a few times over.",
                  i % 5 == 0 ? -2 : -1);
    doc.at(u"Sections").at(u"Item", {2}).at(u"PageSetup").put(u"LeftMargin", 200);

    const PageLayout one(model(), m_measure, 1);
    ASSERT_GT(one.pages().size(), 5u);
    for (const std::size_t threads : {2u, 5u}) {
        const PageLayout many(model(), m_measure, threads);
        ASSERT_EQ(many.pages().size(), one.pages().size()) << threads;
        ASSERT_EQ(many.lines().size(), one.lines().size()) << threads;
        for (std::size_t i = 0; i < one.lines().size(); ++i) {
            const auto& a = one.lines()[i];
            const auto& b = many.lines()[i];
            ASSERT_TRUE(a.start == b.start && a.end == b.end && a.page == b.page &&
                        a.top == b.top && a.height == b.height)
                << "line " << i << " on " << threads << " threads";
        }
        for (std::size_t p = 0; p < one.pages().size(); ++p)
            EXPECT_EQ(many.pages()[p].number, one.pages()[p].number);
    }

    // Kept without its lines, a layout gives every position the page of the last line that
    // starts at or before it.
    const PageLayout pagesOnly(model(), m_measure, 2, PageLayout::Detail::Pages);
    EXPECT_TRUE(pagesOnly.lines().empty());
    std::size_t line = 0;
    for (int pos = 0; pos < model().body().length(); ++pos) {
        while (line + 1 < one.lines().size() && one.lines()[line + 1].start <= pos) ++line;
        const int expected = one.lines()[line].start <= pos ? one.lines()[line].page : 0;
        ASSERT_EQ(pagesOnly.pageAt(pos), expected) << "position " << pos;
    }
}

// Keeps what each drawn page shows.
class RecordingSink : public engine::layout::PageSink {
public:
    void page(const PageContent& content) override { pages.push_back(content); }
    // The pieces of text on `page` joined in the order drawn.
    std::u16string text(std::size_t page) const {
        std::u16string out;
        for (const auto& t : pages.at(page).texts) out += t.text;
        return out;
    }
    const engine::layout::TextPiece* find(std::u16string_view text) const {
        for (const auto& p : pages)
            for (const auto& t : p.texts)
                if (t.text.find(text) != std::u16string::npos) return &t;
        return nullptr;
    }
    std::vector<PageContent> pages;
};

TEST_F(Layout, DrawnPagesCarryTextFootersOutlineLinksAndTheirDestinations) {
    const int first = paragraph(u"First", -2);
    doc.at(u"Bookmarks").call(u"Add", {u"target", doc.at(u"Range", {first, first + 5})});
    fill(60);
    paragraph(u"Second", -3);
    const int link = paragraph(u"See the first.");
    doc.at(u"Hyperlinks")
        .call(u"Add", {named(u"Anchor", doc.at(u"Range", {link + 4, link + 13})),
                       named(u"SubAddress", u"target")});
    const int centred = paragraph(u"Middle");
    doc.at(u"Range", {centred, centred}).at(u"ParagraphFormat").put(u"Alignment", 1);
    doc.at(u"Sections")
        .at(u"Item", {1})
        .at(u"Footers")
        .at(u"Item", {1})
        .at(u"PageNumbers")
        .call(u"Add", {1, true});

    RecordingSink sink;
    engine::layout::drawPages(model(), m_measure, sink);
    ASSERT_EQ(sink.pages.size(), 2u);
    // The heading stands at the top left of the first page's text area, on its baseline.
    const auto* heading = sink.find(u"First");
    ASSERT_NE(heading, nullptr);
    EXPECT_DOUBLE_EQ(heading->x, 90);
    EXPECT_GT(heading->baseline, 72);
    EXPECT_LT(heading->baseline, 72 + 20);
    // Each page's footer shows its number, below the text area.
    for (std::size_t page = 0; page < 2; ++page) {
        const auto& texts = sink.pages[page].texts;
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back().text, fromUtf8(std::to_string(page + 1)));
        EXPECT_GT(texts.back().baseline, 792 - 72);
    }
    // The outline has both headings, each on its page, at its level.
    ASSERT_EQ(sink.pages[0].outline.size(), 1u);
    EXPECT_EQ(sink.pages[0].outline[0].title, u"First");
    EXPECT_EQ(sink.pages[0].outline[0].level, 1);
    ASSERT_EQ(sink.pages[1].outline.size(), 1u);
    EXPECT_EQ(sink.pages[1].outline[0].title, u"Second");
    EXPECT_EQ(sink.pages[1].outline[0].level, 2);
    // The link on the second page covers its words and leads to the bookmark on the first.
    ASSERT_EQ(sink.pages[1].links.size(), 1u);
    const auto& area = sink.pages[1].links[0];
    EXPECT_EQ(area.destination, u"target");
    EXPECT_NEAR(area.width, 9 * 6, 1e-6);  // "the first" in 12-point text
    ASSERT_EQ(sink.pages[0].destinations.size(), 1u);
    EXPECT_EQ(sink.pages[0].destinations[0].name, u"target");
    EXPECT_NEAR(sink.pages[0].destinations[0].y, 72, 1e-6);
    // A centred line stands in the middle of the measure.
    const auto* middle = sink.find(u"Middle");
    ASSERT_NE(middle, nullptr);
    EXPECT_NEAR(middle->x, 90 + (432 - 36) / 2.0, 1e-6);
}

TEST_F(Layout, AJustifiedParagraphsLinesFillTheMeasureButItsLast) {
    // 14 words of 6 characters and a space: 10 to the first line of 432 points, 4 to the last.
    std::u16string text;
    for (int i = 0; i < 14; ++i) text += u"word" + fromUtf8(std::to_string(10 + i)) + u" ";
    const int start = paragraph(text);
    doc.at(u"Range", {start, start}).at(u"ParagraphFormat").put(u"Alignment", 3);
    RecordingSink sink;
    engine::layout::drawPages(model(), m_measure, sink);
    const auto& texts = sink.pages.at(0).texts;
    const auto piece = [&](const std::u16string& w) {
        for (const auto& t : texts)
            if (t.text.starts_with(w)) return t;
        ADD_FAILURE() << "no " << toUtf8(w);
        return engine::layout::TextPiece{};
    };
    // The first line's last word ends at the right edge; the last line keeps its spaces.
    EXPECT_NEAR(piece(u"word19").x + 6 * 6, 90 + 432, 1e-6);
    EXPECT_DOUBLE_EQ(piece(u"word10").x, 90);
    EXPECT_EQ(piece(u"word20").text, u"word20 word21 word22 word23 ");
    EXPECT_DOUBLE_EQ(piece(u"word20").x, 90);
}

TEST(ListNumbers, ItemsCountByLevelAndShowTheirLevelsText) {
    engine::ListTable lists;
    engine::ListTemplate t;
    t.levels[0] = {engine::NumberStyle::Decimal, u"%1.", 1, 18, 18};
    t.levels[1] = {engine::NumberStyle::LowerLetter, u"%1.%2)", 1, 36, 18};
    t.levels[2] = {engine::NumberStyle::UpperRoman, u"%3", 3, 54, 18};
    t.levels[3] = {engine::NumberStyle::Bullet, u"\u2022", 1, 72, 18};
    const int list = lists.add(t);
    const int other = lists.add(t, {{0, 7}});
    engine::layout::ListNumbers numbers;
    const std::pair<int, int> items[] = {{list, 0},  {list, 1}, {list, 1}, {list, 2}, {list, 2},
                                         {other, 0}, {list, 0}, {list, 1}, {list, 3}};
    const std::u16string expected[] = {u"1.", u"1.a)", u"1.b)", u"III",   u"IV",
                                       u"7.", u"2.",   u"2.a)", u"\u2022"};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(i);
        const int paragraph = static_cast<int>(i);
        EXPECT_EQ(numbers.marker(lists, paragraph, items[i].first, items[i].second), expected[i]);
        // Asked again for the same paragraph (a layout looking ahead), nothing counts twice.
        EXPECT_EQ(numbers.marker(lists, paragraph, items[i].first, items[i].second), expected[i]);
    }
    EXPECT_EQ(engine::layout::formatListNumber(28, engine::NumberStyle::UpperLetter), u"BB");
    EXPECT_EQ(engine::layout::formatListNumber(1994, engine::NumberStyle::LowerRoman), u"mcmxciv");
}

TEST_F(TableLayout, DrawnCellsHaveTheirBordersAndTheirTextInside) {
    open("<table border=1 width=100%><tr><td width=25%>left</td><td>right</td></tr></table>");
    RecordingSink sink;
    engine::layout::drawPages(model(), m_measure, sink);
    ASSERT_FALSE(sink.pages.empty());
    const auto* left = sink.find(u"left");
    const auto* right = sink.find(u"right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Four edges per cell; the second cell's text starts past the first cell's right edge.
    const auto& rules = sink.pages[0].rules;
    EXPECT_GE(rules.size(), 8u);
    double firstRight = 0;
    for (const auto& r : rules)
        if (r.x1 == r.x2 && r.x1 > left->x && (firstRight == 0 || r.x1 < firstRight))
            firstRight = r.x1;
    EXPECT_GT(right->x, firstRight);
    EXPECT_GT(left->x, 90);
}

}  // namespace
}  // namespace quillet::testing
