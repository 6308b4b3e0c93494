#include "i18n/language.h"

#include "platform/translation.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdlib>

namespace quillet::i18n {

extern const unsigned char kENQm[];
extern const std::size_t kENQmSize;
extern const unsigned char kZHQm[];
extern const std::size_t kZHQmSize;

namespace {

Language fromLocale(const std::string& locale) {
    return locale.starts_with("zh") ? Language::Chinese : Language::English;
}

}  // namespace

Language chooseLanguage(const std::function<std::string(const char* variable)>& environment) {
    if (const std::string chosen = environment("QUILLET_LANG"); !chosen.empty())
        return fromLocale(chosen);
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = environment(variable);
        if (variable == std::string_view("LANGUAGE")) value = value.substr(0, value.find(':'));
        if (!value.empty()) return fromLocale(value);
    }
    return Language::English;
}

Language chooseLanguage() {
    return chooseLanguage([](const char* variable) {
        const char* value = std::getenv(variable);
        return std::string(value != nullptr ? value : "");
    });
}

void useLanguage(Language language) {
    // Live as long as the program: Qt and the core libraries keep asking them.
    static QTranslator english, chinese;
    QTranslator& wanted = language == Language::Chinese ? chinese : english;
    QTranslator& other = language == Language::Chinese ? english : chinese;
    if (wanted.isEmpty()) {
        const bool loaded =
            language == Language::Chinese
                ? wanted.load(kZHQm, static_cast<int>(kZHQmSize))
                : wanted.load(kENQm, static_cast<int>(kENQmSize));
        if (!loaded) return;
    }
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(&other);
        QCoreApplication::installTranslator(&wanted);
    }
    // A text the catalogue lacks is shown as written.
    setTranslator([&wanted](const char* source) {
        const QString translated = wanted.translate("quillet", source);
        return translated.isEmpty() ? std::string(source) : translated.toStdString();
    });
}

}  // namespace quillet::i18n
