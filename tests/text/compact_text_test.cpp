#include "text/compact_text.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(CompactText, GivesBackEveryCharacterItWasGiven) {
    struct Case {
        std::u16string text;
        std::size_t bytes;
    };
    // ASCII and the upper half of Latin-1 take a byte each (a signed char must not widen to
    // U+FFxx); one character past U+00FF makes the whole text two bytes a character.
    const Case cases[] = {
        {u"", 0},
        {u"<p>plain</p>", 12},
        {u"caf\u00e9 \u00ff\u0080", 7},
        {u"\u00e9\u0100", 4},
        {u"\u4e2d\u6587 text", 14},
        {std::u16string(1000, u'x'), 1000},
        {std::u16string(1000, u'\u4e2d'), 2000},
    };
    for (const auto& c : cases) {
        CompactText compact(c.text);
        EXPECT_EQ(compact.bytes(), c.bytes);
        ASSERT_EQ(compact.size(), c.text.size());
        for (std::size_t n = 0; n < c.text.size(); ++n) EXPECT_EQ(compact[n], c.text[n]);
        EXPECT_EQ(compact.str(), c.text);
        EXPECT_EQ(compact.release(), c.text);
        EXPECT_TRUE(compact.empty());
        // A released text keeps no buffer: pages let go of theirs one by one.
        EXPECT_EQ(compact.capacityBytes(), CompactText().capacityBytes());
    }
}

}  // namespace
}  // namespace quillet
