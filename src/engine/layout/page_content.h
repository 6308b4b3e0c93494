// What a laid-out page shows, ready to be drawn: text placed on its baseline, fills, rules,
// pictures, the areas of links and the places links lead to. `drawPages` hands pages to a
// PageSink one at a time, as pagination finishes them, so that a drawing of a long document
// never holds more than a page of it.
#pragma once

#include "engine/fonts/text_measure.h"
#include "engine/picture.h"

#include <string>
#include <vector>

namespace quillet::engine::layout {

// Coordinates are points from the page's top left corner, y growing downwards. Colours are
// 0x00BBGGRR, as the document model keeps them.

// A piece of text in one font, set from `x` on the baseline at `baseline`.
struct TextPiece {
    double x = 0;
    double baseline = 0;
    std::u16string text;
    fonts::FontRequest font;
    int color = 0;
    bool underline = false;
    bool strike = false;
    double width = 0;  // as measured when it was placed: where underline and strike end
};

// A filled rectangle: shading of a paragraph, a cell or a run of text.
struct Fill {
    double x = 0, y = 0, width = 0, height = 0;
    int color = 0;
};

// A straight line: a border, a paragraph's rule, a line shape.
struct Rule {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0.5;
    int color = 0;
    bool dotted = false;  // a tab leader
};

// A picture scaled into its box. `picture` points into the document model, which outlives the
// drawing; its bytes are in `picture->bytes`, or in the file `picture->sourcePath` when linked.
struct PicturePiece {
    double x = 0, y = 0, width = 0, height = 0;
    const PictureData* picture = nullptr;
};

// A clickable area: to a place in the document (`destination`, a name given by a Destination of
// this or another page, maybe a later one) or to a web address or file (`uri`).
struct LinkArea {
    double x = 0, y = 0, width = 0, height = 0;
    std::u16string destination;
    std::u16string uri;
};

// A place a link can lead to: a bookmark of the document, at the top of its line.
struct Destination {
    std::u16string name;
    double x = 0, y = 0;
};

// A heading, for the reader's outline: its level (1 for the top), its text and where it stands.
struct OutlineEntry {
    int level = 1;
    std::u16string title;
    double y = 0;
};

struct PageContent {
    int index = 0;   // counted from 0
    int number = 1;  // the number its header or footer shows
    double width = 612, height = 792;
    // Drawn in this order: fills under rules under pictures under text.
    std::vector<Fill> fills;
    std::vector<Rule> rules;
    std::vector<PicturePiece> pictures;
    std::vector<TextPiece> texts;
    std::vector<LinkArea> links;
    std::vector<Destination> destinations;
    std::vector<OutlineEntry> outline;  // in reading order
};

class PageSink {
public:
    virtual ~PageSink() = default;
    // Called once per page, in page order.
    virtual void page(const PageContent& content) = 0;
};

}  // namespace quillet::engine::layout
