// Lines fitted to the terminal: East Asian characters take two columns, marks none, and a cut
// never splits a character.

#include "cli/terminal.h"

#include <gtest/gtest.h>

namespace quillet::cli {
namespace {

TEST(Terminal, LinesAreCutToTheColumnsTheyTake) {
    struct Case {
        std::string text;
        int columns;      // the text's own
        int fitIn;        // cut to
        std::string cut;  // what is left
    };
    const Case kCases[] = {
        {"[50%] Processing", 16, 10, "[50%] Proc"},
        {"处理第 3 页", 11, 5, "处理"},  // a wide character does not fit in the last column
        {"处理第 3 页", 11, 11, "处理第 3 页"},
        {"Tiếng Việt", 10, 6, "Tiếng "},            // precomposed letters: one column each
        {"e\xCC\x81t\xC3\xA9", 3, 1, "e\xCC\x81"},  // a combining mark goes with its letter
        {"\xF0\x9F\x98\x80 ok", 5, 1, ""},          // an emoji is wide
        {"abc", 3, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(displayColumns(c.text), c.columns);
        EXPECT_EQ(fitColumns(c.text, c.fitIn), c.cut);
    }
}

}  // namespace
}  // namespace quillet::cli
