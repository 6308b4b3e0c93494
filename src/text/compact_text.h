// A UTF-16 text held in one byte per character while every character of it is below U+0100, as
// in most pages of European help files, and in two bytes otherwise. Read a character at a time or
// widened back whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

class CompactText {
public:
    CompactText() = default;
    explicit CompactText(std::u16string_view text) {
        if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; })) {
            m_narrow.resize(text.size());
            std::transform(text.begin(), text.end(), m_narrow.begin(),
                           [](char16_t c) { return static_cast<char>(c); });
        } else {
            m_wide = text;
            m_isWide = true;
        }
    }

    std::size_t size() const { return m_isWide ? m_wide.size() : m_narrow.size(); }
    bool empty() const { return size() == 0; }
    char16_t operator[](std::size_t n) const {
        return m_isWide ? m_wide[n] : static_cast<unsigned char>(m_narrow[n]);
    }
    // The bytes its characters take, and the bytes its buffers take.
    std::size_t bytes() const { return m_isWide ? 2 * m_wide.size() : m_narrow.size(); }
    std::size_t capacityBytes() const { return m_narrow.capacity() + 2 * m_wide.capacity(); }

    std::u16string str() const {
        if (m_isWide) return m_wide;
        std::u16string text(m_narrow.size(), u'\0');
        std::transform(m_narrow.begin(), m_narrow.end(), text.begin(),
                       [](char c) { return static_cast<unsigned char>(c); });
        return text;
    }
    // Hands the text back widened and leaves this one empty.
    std::u16string release() {
        std::u16string text = m_isWide ? std::move(m_wide) : str();
        // Swapped out, not assigned: a string assigned an empty one keeps its buffer.
        std::string().swap(m_narrow);
        std::u16string().swap(m_wide);
        m_isWide = false;
        return text;
    }

private:
    std::string m_narrow;  // Latin-1, when !m_isWide
    std::u16string m_wide;
    bool m_isWide = false;
};

}  // namespace quillet
