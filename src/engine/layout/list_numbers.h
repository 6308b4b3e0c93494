// The numbers and bullets of list items as a word processor counts them: each list counts on its
// own, a level starts again after an item of a higher level, and an item shows its level's text
// ("%1.%2.") with the numbers of the levels it names.
#pragma once

#include "engine/lists.h"

#include <array>
#include <string>
#include <unordered_map>

namespace quillet::engine::layout {

class ListNumbers {
public:
    // The marker of paragraph `paragraph`, an item of `list` at `level`. Paragraphs are asked in
    // document order; asking again for the last one (or an earlier one) counts nothing again.
    std::u16string marker(const ListTable& lists, int paragraph, int list, int level);

private:
    struct Counts {
        std::array<int, kListLevels> value{};
        std::array<bool, kListLevels> started{};
    };
    std::unordered_map<int, Counts> m_counts;  // by list
    int m_lastParagraph = -1;
    std::u16string m_lastMarker;
};

// `n` written in `style`: 4 as "4", "d", "D", "iv" or "IV".
std::u16string formatListNumber(int n, NumberStyle style);

}  // namespace quillet::engine::layout
