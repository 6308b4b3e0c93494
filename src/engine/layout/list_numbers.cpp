#include "engine/layout/list_numbers.h"

#include <algorithm>

namespace quillet::engine::layout {

std::u16string formatListNumber(int n, NumberStyle style) {
    switch (style) {
        case NumberStyle::Bullet:
        case NumberStyle::None:
            return {};
        case NumberStyle::LowerLetter:
        case NumberStyle::UpperLetter: {
            // a … z, then aa … zz, as word processors letter lists.
            if (n < 1) return std::u16string(1, u'0');
            const char16_t letter = static_cast<char16_t>(
                (style == NumberStyle::LowerLetter ? u'a' : u'A') + (n - 1) % 26);
            return std::u16string(static_cast<std::size_t>((n - 1) / 26 + 1), letter);
        }
        case NumberStyle::LowerRoman:
        case NumberStyle::UpperRoman: {
            if (n < 1 || n > 3999) break;
            static constexpr std::pair<int, const char16_t*> kNumerals[] = {
                {1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"},
                {90, u"xc"},  {50, u"l"},   {40, u"xl"}, {10, u"x"},   {9, u"ix"},
                {5, u"v"},    {4, u"iv"},   {1, u"i"}};
            std::u16string out;
            for (const auto& [value, numeral] : kNumerals)
                for (; n >= value; n -= value) out += numeral;
            if (style == NumberStyle::UpperRoman)
                std::transform(out.begin(), out.end(), out.begin(),
                               [](char16_t c) { return static_cast<char16_t>(c - u'a' + u'A'); });
            return out;
        }
        case NumberStyle::Decimal:
            break;
    }
    const std::string digits = std::to_string(n);
    return {digits.begin(), digits.end()};
}

std::u16string ListNumbers::marker(const ListTable& lists, int paragraph, int list, int level) {
    if (paragraph <= m_lastParagraph) return paragraph == m_lastParagraph ? m_lastMarker : u"";
    m_lastParagraph = paragraph;
    m_lastMarker.clear();
    if (list < 1 || list > lists.count()) return {};
    level = std::clamp(level, 0, kListLevels - 1);
    const List& l = lists.list(list);
    const ListTemplate& t = lists.listTemplate(l.listTemplate);
    const auto startOf = [&](int k) {
        for (const ListStart& s : l.starts)
            if (s.level == k) return s.start;
        return t.levels[static_cast<std::size_t>(k)].start;
    };
    Counts& counts = m_counts[list];
    const auto k = static_cast<std::size_t>(level);
    counts.value[k] = counts.started[k] ? counts.value[k] + 1 : startOf(level);
    counts.started[k] = true;
    for (std::size_t deeper = k + 1; deeper < counts.started.size(); ++deeper)
        counts.started[deeper] = false;

    const ListLevel& shown = t.levels[k];
    if (shown.style == NumberStyle::None) return {};
    if (shown.style == NumberStyle::Bullet) return m_lastMarker = shown.text;
    std::u16string out;
    for (std::size_t i = 0; i < shown.text.size(); ++i) {
        const char16_t c = shown.text[i];
        if (c == u'%' && i + 1 < shown.text.size() && shown.text[i + 1] >= u'1' &&
            shown.text[i + 1] <= u'9') {
            const auto named = static_cast<std::size_t>(shown.text[i + 1] - u'1');
            const int n =
                counts.started[named] ? counts.value[named] : startOf(static_cast<int>(named));
            out += formatListNumber(n, t.levels[named].style);
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return m_lastMarker = out;
}

}  // namespace quillet::engine::layout
