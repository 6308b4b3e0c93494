#include "job/doc_settings.h"
#include "job/chm_to_doc_pdf.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(DocSettings, DefaultsMatchTheDocumentedValues) {
    const TDocPDFSettings s;
    EXPECT_EQ(s.PaperSize, kPaperA4);
    EXPECT_EQ(s.Height, 0);
    EXPECT_EQ(s.Width, 0);
    EXPECT_EQ(s.Top, 25);
    EXPECT_EQ(s.Bottom, 25);
    EXPECT_EQ(s.Left, 30);
    EXPECT_EQ(s.Right, 30);
    EXPECT_TRUE(s.Cover && s.Header && s.Footer && s.Toc && s.TitleNumber);
    EXPECT_FALSE(s.AddHint || s.Discard);
    EXPECT_EQ(s.ShowLevel, 3);
    // Empty captions: those of the help file's language.
    EXPECT_EQ(s.TOCCaption, u"");
    EXPECT_EQ(s.HintFormat, u"");
    EXPECT_EQ(s.StartNewPage, 0);
    EXPECT_EQ(s.Addenda, u"");
    const int sizes[] = {27, 25, 23, 21, 19, 17, 15, 13, 11};
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(s.HeadingFont[level].Name, u"Calibri");
        EXPECT_EQ(s.HeadingFont[level].Size, sizes[level - 1]);
        EXPECT_EQ(s.HeadingFont[level].Color, 0);
        EXPECT_TRUE(s.HeadingFont[level].Style.empty());
    }
}

TEST(DocSettings, AssignCopiesEverythingAndSharesNothing) {
    TDocPDFSettings a;
    a.PaperSize = 41;
    a.Height = 297;
    a.TOCCaption = u"目录";
    a.Discard = true;
    a.HeadingFont[3].Name = u"Arial";
    a.HeadingFont[3].Style.set(FontStyle::Italic);
    TDocPDFSettings b;
    b.Assign(a);
    EXPECT_EQ(b.PaperSize, 41);
    EXPECT_EQ(b.Height, 297);
    EXPECT_EQ(b.TOCCaption, u"目录");
    EXPECT_TRUE(b.Discard);
    EXPECT_EQ(b.HeadingFont[3], a.HeadingFont[3]);

    b.HeadingFont[3].Size = 40;
    a.HeadingFont[1].Name = u"Changed";
    EXPECT_EQ(a.HeadingFont[3].Size, 23);
    EXPECT_EQ(b.HeadingFont[1].Name, u"Calibri");
}

TEST(ChmToDocPDF, UpdateSettingsCopiesTheDistillationSettings) {
    TChmToDocPDF job;
    EXPECT_FALSE(job.OK);
    EXPECT_FALSE(job.Abort);
    job.Settings->AddHint = true;
    job.Settings->HintFormat = u"siehe [Title No.]";
    job.Settings->Discard = true;
    job.Settings->LinkedHelp = false;
    job.Settings->Addenda = u"Anhang";
    job.HintFormat = u"stale";
    job.Addenda = u"stale";
    job.UpdateSettings();
    EXPECT_TRUE(job.AddHint);
    EXPECT_EQ(job.HintFormat, u"siehe [Title No.]");
    EXPECT_TRUE(job.Discard);
    EXPECT_FALSE(job.LinkedHelp);
    EXPECT_EQ(job.Addenda, u"Anhang");
}

// A caption left empty takes the help file's language; one the user gave is kept, whatever the
// language.
TEST(ChmToDocPDF, EmptyCaptionsTakeTheHelpFilesLanguage) {
    struct Case {
        const char16_t* langId;
        const char16_t* given;  // for all three captions; empty: automatic
        const char16_t* toc;
        const char16_t* addenda;
        const char16_t* hint;
    };
    const Case cases[] = {
        {u"0x0804", u"", u"目录", u"附录", u"参见 [Title No.]"},
        {u"0x0407", u"", u"Inhaltsverzeichnis", u"Anhang", u"Siehe [Title No.]"},
        {u"0x0409", u"", u"Table of Contents", u"Addenda", u"See [Title No.]"},
        {u"", u"", u"Table of Contents", u"Addenda", u"See [Title No.]"},  // no locale record
        {u"0x0804", u"Mine", u"Mine", u"Mine", u"Mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.langId) + " " + toUtf8(c.given));
        TChmToDocPDF job;
        job.LangID = c.langId;
        job.Settings->TOCCaption = job.Settings->Addenda = job.Settings->HintFormat = c.given;
        job.UpdateSettings();
        EXPECT_EQ(job.Settings->TOCCaption, c.toc);
        EXPECT_EQ(job.Settings->Addenda, c.addenda);
        EXPECT_EQ(job.Settings->HintFormat, c.hint);
        EXPECT_EQ(job.Addenda, c.addenda);
        EXPECT_EQ(job.HintFormat, c.hint);
    }
}

TEST(ChmToDocPDF, TheLanguageIdentifierIsReadFromItsText) {
    const std::pair<const char16_t*, int> cases[] = {
        {u"0x0419", 0x0419}, {u"0X7C04", 0x7C04}, {u"", 0},
        {u"0x", 0},          {u"0419", 0},        {u"0x04G9", 0}};
    for (const auto& [text, id] : cases) {
        SCOPED_TRACE(toUtf8(text));
        TChmToDocPDF job;
        job.LangID = text;
        EXPECT_EQ(job.languageId(), id);
    }
}

TEST(ChmToDocPDF, TheDocumentTitleHidesTheHelpFilesTitle) {
    TChmToDocPDF job;
    job.Title = u"typed by the user";
    static_cast<TCHMDecompile&>(job).Title = u"read from the help file";
    EXPECT_EQ(job.Title, u"typed by the user");
}

TEST(ChmToDocPDF, TheWordStageRunsWhenSuppliedAndFailsClearlyWhenNot) {
    TChmToDocPDF job;
    try {
        job.OutputWord();
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not built yet"), std::string::npos);
    }
    bool ran = false;
    job.setWordStage([&](TChmToDocPDF& j) { ran = &j == &job; });
    job.OutputWord();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace quillet
