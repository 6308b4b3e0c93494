#include "job/document_captions.h"

#include <array>

namespace quillet {

namespace {

struct CaptionRow {
    int primaryLanguage;  // the low ten bits of a language identifier
    const char16_t* tocCaption;
    const char16_t* addenda;
    const char16_t* hintFormat;
};

// One row per language; Simplified Chinese stands for primary language 0x04.
constexpr std::array<CaptionRow, 9> kCaptions = {{
    {0x04, u"目录", u"附录", u"参见 [Title No.]"},
    {0x05, u"Obsah", u"Dodatky", u"Viz [Title No.]"},
    {0x07, u"Inhaltsverzeichnis", u"Anhang", u"Siehe [Title No.]"},
    {0x0A, u"Contenido", u"Apéndices", u"Véase [Title No.]"},
    {0x0C, u"Table des matières", u"Annexes", u"Voir [Title No.]"},
    {0x11, u"目次", u"付録", u"[Title No.] を参照"},
    {0x12, u"목차", u"부록", u"[Title No.] 참조"},
    {0x19, u"Содержание", u"Приложения", u"См. [Title No.]"},
    {0x2A, u"Mục lục", u"Phụ lục", u"Xem [Title No.]"},
}};
constexpr CaptionRow kTraditionalChinese = {0x04, u"目錄", u"附錄", u"參見 [Title No.]"};
// Every other language, and none.
constexpr CaptionRow kEnglish = {0x09, u"Table of Contents", u"Addenda", u"See [Title No.]"};

constexpr int kPrimaryChinese = 0x04;

// Taiwan (0x0404), Hong Kong (0x0C04), Macao (0x1404), and the neutral Traditional 0x7C04.
bool isTraditionalChinese(int languageId) {
    const int sublanguage = (languageId >> 10) & 0x3F;
    return languageId == 0x7C04 || sublanguage == 0x01 || sublanguage == 0x03 ||
           sublanguage == 0x05;
}

DocumentCaptions captionsOf(const CaptionRow& row) {
    return {row.tocCaption, row.addenda, row.hintFormat};
}

}  // namespace

DocumentCaptions documentCaptions(int languageId) {
    const int primary = languageId & 0x3FF;
    if (primary == kPrimaryChinese && isTraditionalChinese(languageId))
        return captionsOf(kTraditionalChinese);
    for (const CaptionRow& row : kCaptions)
        if (row.primaryLanguage == primary) return captionsOf(row);
    return captionsOf(kEnglish);
}

}  // namespace quillet
