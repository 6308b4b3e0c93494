#include "platform/translation.h"

#include "platform/utf.h"

namespace quillet {

namespace {

Translator& translator() {
    static Translator current;
    return current;
}

}  // namespace

void setTranslator(Translator given) {
    translator() = std::move(given);
}

std::string trText(const char* source) {
    const Translator& translate = translator();
    return translate ? translate(source) : std::string(source);
}

std::u16string tr16(const char* source) {
    return fromUtf8(trText(source));
}

namespace {

// `text` with "%1" to "%9" replaced by `args`; any other "%" is itself.
template <typename String, typename View>
String withArguments(const String& text, std::initializer_list<View> args) {
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%1" to "%9" stand for the arguments; any other "%" is itself.
        const std::size_t n = text[i] == '%' && i + 1 < text.size()
                                  ? static_cast<std::size_t>(text[i + 1] - '1')
                                  : args.size();
        if (n < args.size()) {
            out.append(args.begin()[n]);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::u16string tr16(const char* source, std::initializer_list<std::u16string_view> args) {
    return withArguments(tr16(source), args);
}

std::string trText(const char* source, std::initializer_list<std::string_view> args) {
    return withArguments(trText(source), args);
}

}  // namespace quillet
