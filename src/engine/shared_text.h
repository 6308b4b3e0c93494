// Texts that many items of a story repeat (the targets of hyperlinks: a reference of thousands of
// pages links to the same few thousand places hundreds of thousands of times), kept once.
// A SharedText reads and assigns as a std::u16string; its copies share one immutable text. A
// story pools the texts of its items, so equal ones are held once however often they recur.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quillet::engine {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::u16string text)  // NOLINT: reads and assigns as the string it holds
        : m_text(text.empty() ? nullptr : std::make_shared<const std::u16string>(std::move(text))) {
    }
    SharedText(const char16_t* text) : SharedText(std::u16string(text)) {}  // NOLINT: as above

    operator const std::u16string&() const { return str(); }  // NOLINT: as above
    operator std::u16string_view() const { return str(); }    // NOLINT: as above
    const std::u16string& str() const { return m_text ? *m_text : noText(); }
    std::u16string_view view() const { return str(); }
    bool empty() const { return m_text == nullptr; }
    std::size_t size() const { return str().size(); }
    bool starts_with(std::u16string_view prefix) const { return view().starts_with(prefix); }
    std::u16string substr(std::size_t pos, std::size_t count = std::u16string::npos) const {
        return str().substr(pos, count);
    }
    void clear() { m_text.reset(); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.m_text == b.m_text || a.view() == b.view();
    }
    friend bool operator==(const SharedText& a, std::u16string_view b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const std::u16string& b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char16_t* b) { return a.view() == b; }

    // Whether `other` holds the same text object (not merely an equal text).
    bool sharesWith(const SharedText& other) const { return m_text == other.m_text; }

private:
    static const std::u16string& noText() {
        static const std::u16string kEmpty;
        return kEmpty;
    }

    std::shared_ptr<const std::u16string> m_text;
};

// The texts a story's items hold, each once: `share` gives back an equal text held here.
class TextPool {
public:
    SharedText share(const SharedText& text) {
        if (text.empty()) return text;
        return *m_texts.insert(text).first;
    }
    std::size_t size() const { return m_texts.size(); }

private:
    struct Hash {
        std::size_t operator()(const SharedText& t) const {
            return std::hash<std::u16string_view>()(t.view());
        }
    };
    std::unordered_set<SharedText, Hash> m_texts;
};

}  // namespace quillet::engine
