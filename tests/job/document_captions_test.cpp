#include "job/document_captions.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quillet {
namespace {

std::string hex(int id) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

// Each language by its primary language, whatever the country; Chinese by its script.
TEST(DocumentCaptions, FollowTheLanguage) {
    struct Case {
        int languageId;
        const char16_t* toc;
        const char16_t* addenda;
        const char16_t* hint;
    };
    const Case kCases[] = {
        {0x0804, u"目录", u"附录", u"参见 [Title No.]"},                   // zh-CN
        {0x1004, u"目录", u"附录", u"参见 [Title No.]"},                   // zh-SG
        {0x0404, u"目錄", u"附錄", u"參見 [Title No.]"},                   // zh-TW
        {0x0C04, u"目錄", u"附錄", u"參見 [Title No.]"},                   // zh-HK
        {0x1404, u"目錄", u"附錄", u"參見 [Title No.]"},                   // zh-MO
        {0x7C04, u"目錄", u"附錄", u"參見 [Title No.]"},                   // zh-Hant
        {0x0411, u"目次", u"付録", u"[Title No.] を参照"},                 // ja-JP
        {0x0412, u"목차", u"부록", u"[Title No.] 참조"},                   // ko-KR
        {0x0807, u"Inhaltsverzeichnis", u"Anhang", u"Siehe [Title No.]"},  // de-CH
        {0x0C0C, u"Table des matières", u"Annexes", u"Voir [Title No.]"},  // fr-CA
        {0x0419, u"Содержание", u"Приложения", u"См. [Title No.]"},
        {0x2C0A, u"Contenido", u"Apéndices", u"Véase [Title No.]"},  // es-AR
        {0x0405, u"Obsah", u"Dodatky", u"Viz [Title No.]"},
        {0x042A, u"Mục lục", u"Phụ lục", u"Xem [Title No.]"},
        {0x0409, u"Table of Contents", u"Addenda", u"See [Title No.]"},
        {0x0410, u"Table of Contents", u"Addenda", u"See [Title No.]"},  // Italian: none of its own
        {0x0000, u"Table of Contents", u"Addenda", u"See [Title No.]"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(hex(c.languageId));
        const DocumentCaptions captions = documentCaptions(c.languageId);
        EXPECT_EQ(captions.tocCaption, c.toc);
        EXPECT_EQ(captions.addenda, c.addenda);
        EXPECT_EQ(captions.hintFormat, c.hint);
    }
}

}  // namespace
}  // namespace quillet
