// Texts that many items of a story repeat (the targets of hyperlinks: a reference of thousands of
// pages links to the same few thousand places hundreds of thousands of times), kept once.
// A SharedText reads and assigns as a std::u16string; its copies share one immutable text. A
// story pools the texts of its items, so equal ones are held once however often they recur.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace quillet::engine {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::u16string text)  // NOLINT: reads and assigns as the string it holds
        : m_held(text.empty() ? nullptr : new Held{{1}, std::move(text)}) {}
    SharedText(const char16_t* text) : SharedText(std::u16string(text)) {}  // NOLINT: as above
    SharedText(const SharedText& other) noexcept : m_held(other.m_held) {
        if (m_held) m_held->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& other) noexcept : m_held(std::exchange(other.m_held, nullptr)) {}
    SharedText& operator=(SharedText other) noexcept {
        std::swap(m_held, other.m_held);
        return *this;
    }
    ~SharedText() { clear(); }

    operator const std::u16string&() const { return str(); }  // NOLINT: as above
    operator std::u16string_view() const { return str(); }    // NOLINT: as above
    const std::u16string& str() const { return m_held ? m_held->text : noText(); }
    std::u16string_view view() const { return str(); }
    bool empty() const { return m_held == nullptr; }
    std::size_t size() const { return str().size(); }
    bool starts_with(std::u16string_view prefix) const { return view().starts_with(prefix); }
    std::u16string substr(std::size_t pos, std::size_t count = std::u16string::npos) const {
        return str().substr(pos, count);
    }
    void clear() {
        if (m_held && m_held->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_held;
        m_held = nullptr;
    }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.m_held == b.m_held || a.view() == b.view();
    }
    friend bool operator==(const SharedText& a, std::u16string_view b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const std::u16string& b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char16_t* b) { return a.view() == b; }

    // Whether `other` holds the same text object (not merely an equal text).
    bool sharesWith(const SharedText& other) const { return m_held == other.m_held; }

private:
    // The text and how many SharedTexts hold it: one pointer a holder, where a shared_ptr
    // would take two (a story's hyperlinks hold three texts each, by the hundred thousand).
    struct Held {
        mutable std::atomic<std::size_t> refs;
        const std::u16string text;
    };
    static const std::u16string& noText() {
        static const std::u16string kEmpty;
        return kEmpty;
    }

    const Held* m_held = nullptr;
};

// The texts a story's items hold, each once: `share` gives back an equal text held here.
class TextPool {
public:
    SharedText share(const SharedText& text) {
        if (text.empty()) return text;
        return *m_texts.insert(text).first;
    }

private:
    struct Hash {
        std::size_t operator()(const SharedText& t) const {
            return std::hash<std::u16string_view>()(t.view());
        }
    };
    std::unordered_set<SharedText, Hash> m_texts;
};

}  // namespace quillet::engine
