// PDF files written from hand-made pages with the system's fonts, read back with programs not
// written here: qpdf checks the file and lists its outline and links, poppler's tools extract
// its text, document information, destinations and pictures.
#include "engine/pdf/pdf_writer.h"

#include "engine/fonts/text_measure.h"
#include "platform/utf.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// cairo 1.16 loses 768 bytes each time it writes a PDF with a subset of the Noto CJK fonts (in
// its CFF subsetter); it is not ours to free, and the leak check of this build would fail on it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcairo.so.2\n";
}

namespace quillet::engine::pdf {
namespace {

using layout::PageContent;
using layout::TextPiece;

struct Output {
    int status;
    std::string out;
};

// Runs a program and gives its exit status and standard output.
Output run(std::vector<std::string> argv) {
    testing::ChildProcess child(argv);
    const int status = child.finish();
    return {status, child.out()};
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TextPiece text(double x, double baseline, std::u16string s, std::u16string family,
               std::u16string eastAsia = {}, std::u16string language = {}) {
    TextPiece t;
    t.x = x;
    t.baseline = baseline;
    t.text = std::move(s);
    t.font.family = std::move(family);
    t.font.eastAsiaFamily = std::move(eastAsia);
    t.font.language = std::move(language);
    t.font.size = 12;
    t.width = fonts::systemTextMeasure().width(t.text, t.font);
    return t;
}

// Writes `pages` into a PDF in `dir` and checks it with qpdf.
std::filesystem::path write(const testing::TempDir& dir, const std::vector<PageContent>& pages,
                            PdfInfo info = {}) {
    const auto file = dir.path() / "out.pdf";
    PdfWriter writer(file, std::move(info), fonts::systemTextMeasure());
    for (const PageContent& page : pages) writer.page(page);
    writer.finish();
    const Output check = run({"/usr/bin/qpdf", "--check", file.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    return file;
}

// qpdf's view of the file, as JSON.
nlohmann::json qpdfJson(const std::filesystem::path& file) {
    const Output out = run({"/usr/bin/qpdf", "--json", file.string()});
    EXPECT_EQ(out.status, 0);
    return nlohmann::json::parse(out.out);
}

TEST(PdfWriter, TextOfEveryScriptComesBackAsItsCharacters) {
    struct Sample {
        const char* what;
        TextPiece piece;
    };
    const Sample kSamples[] = {
        {"Latin", text(72, 100, u"The quick brown fox", u"Times New Roman")},
        {"Cyrillic", text(72, 120, u"\u0421\u044a\u0435\u0448\u044c \u0435\u0449\u0451", u"Arial")},
        {"Chinese", text(72, 140, u"\u4e2d\u6587\u6587\u672c", u"Arial", u"SimSun", u"zh-CN")},
        {"Japanese",
         text(72, 160, u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0", u"Arial", u"MS Mincho", u"ja-JP")},
        {"Korean",
         text(72, 180, u"\ud55c\uad6d\uc5b4 \ud14d\uc2a4\ud2b8", u"Arial", u"Batang", u"ko-KR")},
        {"Vietnamese", text(72, 200, u"Ti\u1ebfng Vi\u1ec7t c\u00f3 d\u1ea5u", u"Arial")},
        {"combining marks", text(72, 220, u"Vie\u0323\u0302t Nam", u"Times New Roman")},
        {"bold made from a regular face",
         text(72, 240, u"\u7c97\u4f53 bold", u"WenQuanYi Micro Hei")},
    };
    PageContent page;
    for (const Sample& s : kSamples) page.texts.push_back(s.piece);
    page.texts.back().font.bold = true;
    page.texts.back().underline = true;
    page.texts.back().color = 0x0000FF;  // red

    testing::TempDir dir;
    PdfInfo info;
    info.language = u"ru-RU";
    info.title = u"\u0420\u0443\u043a\u043e\u0432\u043e\u0434\u0441\u0442\u0432\u043e 1";
    const auto file = write(dir, {page}, info);
    const Output extracted = run({"/usr/bin/pdftotext", "-enc", "UTF-8", file.string(), "-"});
    ASSERT_EQ(extracted.status, 0);
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.what);
        EXPECT_NE(extracted.out.find(toUtf8(s.piece.text)), std::string::npos) << extracted.out;
    }
    const Output shown = run({"/usr/bin/pdfinfo", file.string()});
    const std::string shownInfo = "\n" + shown.out;
    const auto field = [&](const std::string& name) {
        const auto at = shownInfo.find("\n" + name + ":");
        if (at == std::string::npos) return std::string();
        const auto from = shownInfo.find_first_not_of(' ', at + name.size() + 2);
        return shownInfo.substr(from, shownInfo.find('\n', from) - from);
    };
    EXPECT_EQ(field("Title"), toUtf8(info.title)) << shown.out;
    EXPECT_EQ(field("Creator"), "Quillet") << shown.out;
    // The language, which an update appended to what cairo wrote sets in the catalog.
    const nlohmann::json json = qpdfJson(file);
    const auto& objects = json["qpdf"][1];
    const std::string root = objects["trailer"]["value"]["/Root"];
    EXPECT_EQ(objects["obj:" + root]["value"]["/Lang"], "u:ru-RU");
    // Every font is embedded, as a subset.
    const Output fonts = run({"/usr/bin/pdffonts", file.string()});
    std::istringstream lines(fonts.out);
    std::string line;
    int listed = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2) continue;  // the heading and its rule
        ++listed;
        EXPECT_NE(line.find(" yes yes "), std::string::npos) << line;
    }
    EXPECT_GE(listed, 4);
}

// The titles of an outline's items, each with its page and its items' titles nested.
std::string outlineOf(const nlohmann::json& items) {
    std::string out;
    for (const auto& item : items) {
        out += item["title"].get<std::string>() + "@" +
               std::to_string(item["destpageposfrom1"].get<int>());
        if (!item["kids"].empty()) out += "(" + outlineOf(item["kids"]) + ")";
        out += " ";
    }
    return out;
}

TEST(PdfWriter, OutlineNestsByLevelAndLinksLandOnTheirDestinations) {
    const std::u16string kChapter = u"ch'3 \\ (\u0434\u0430";  // quotes, backslashes and more
    std::vector<PageContent> pages(3);
    for (int i = 0; i < 3; ++i) pages[i].index = i, pages[i].number = i + 1;
    pages[0].texts.push_back(text(72, 100, u"See chapter three", u"Arial"));
    pages[0].links.push_back({72, 90, 100, 14, kChapter, {}});
    pages[0].links.push_back({72, 110, 100, 14, {}, u"https://example.org/a(b)?c='d' e"});
    pages[0].outline = {{1, u"One", 72}, {2, u"One.A", 300}};
    pages[1].outline = {{4, u"Deep", 100}, {2, u"One.B", 400}};
    pages[1].destinations.push_back({u"blank", 0, 50});
    pages[2].destinations.push_back({kChapter, 0, 200});
    pages[2].texts.push_back(text(72, 210, u"Chapter three", u"Arial"));
    pages[2].outline = {{1, u"\u0414\u0432\u0430", 50}};
    testing::TempDir dir;
    const auto file = write(dir, pages);

    const nlohmann::json json = qpdfJson(file);
    // A jump of two levels nests under the last open item.
    EXPECT_EQ(outlineOf(json["outlines"]),
              "One@1(One.A@1(Deep@2 ) One.B@2 ) " + toUtf8(u"\u0414\u0432\u0430") + "@3 ");

    // The destination is on page 3, 200 points from its top, and the first link of page 1 leads
    // there by its name; the second goes to the web address.
    const Output dests = run({"/usr/bin/pdfinfo", "-dests", file.string()});
    std::istringstream lines(dests.out);
    std::string line, name;
    std::getline(lines, line);  // the heading
    std::vector<int> destinationPages;
    while (std::getline(lines, line)) {
        destinationPages.push_back(std::stoi(line));
        if (destinationPages.back() != 3) continue;
        EXPECT_NE(line.find(" 592 "), std::string::npos) << line;
        name = line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1);
    }
    // ... and the one of a page that draws nothing else is kept too.
    EXPECT_EQ(destinationPages, (std::vector<int>{2, 3})) << dests.out;
    const auto& objects = json["qpdf"][1];
    const auto& page = objects["obj:" + json["pages"][0]["object"].get<std::string>()]["value"];
    ASSERT_EQ(page["/Annots"].size(), 2u);
    const auto annotation = [&](int i) {
        return objects["obj:" + page["/Annots"][i].get<std::string>()]["value"];
    };
    EXPECT_EQ(annotation(0)["/Dest"], "u:" + name);
    EXPECT_EQ(annotation(1)["/A"]["/URI"], "u:https://example.org/a%28b%29?c='d'%20e");
}

// A picture file in each of the kinds documents hold, made with stb_image_write.
std::string encoded(const char* kind) {
    const int w = 8, h = 4;
    std::vector<unsigned char> rgb(w * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7);
    std::string out;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
    };
    const std::string k = kind;
    if (k == "jpeg") stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), 90);
    if (k == "png") stbi_write_png_to_func(append, &out, w, h, 3, rgb.data(), w * 3);
    if (k == "bmp") stbi_write_bmp_to_func(append, &out, w, h, 3, rgb.data());
    if (k == "gif")  // one red pixel
        out = std::string(
            "GIF89a\x01\0\x01\0\x80\0\0\xff\0\0\0\0\0"
            ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
            35);
    return out;
}

PictureData stored(std::string bytes) {
    PictureData p;
    p.bytes = SharedBytes(std::move(bytes));
    return p;
}

TEST(PdfWriter, PicturesAreStoredOnceAndJpegKeepsItsBytes) {
    testing::TempDir dir;
    const std::string jpeg = encoded("jpeg");
    const PictureData kJpeg = stored(jpeg), kPng = stored(encoded("png")),
                      kGif = stored(encoded("gif")), kBmp = stored(encoded("bmp")),
                      kGarbage = stored("GIF89a this is not a picture at all");
    std::ofstream(dir.path() / "linked.png", std::ios::binary) << encoded("png");
    PictureData linked;
    PictureData missing;
    linked.linked = missing.linked = true;
    linked.sourcePath = fromPath(dir.path() / "linked.png");
    missing.sourcePath = fromPath(dir.path() / "missing.png");

    std::vector<PageContent> pages(2);
    double x = 10;
    for (const PictureData* p :
         {&kJpeg, &kPng, &kGif, &kBmp, &kGarbage, static_cast<const PictureData*>(&missing)})
        pages[0].pictures.push_back({x += 60, 100, 48, 24, p});
    pages[1].pictures.push_back({72, 72, 200, 100, &kJpeg});
    pages[1].pictures.push_back({72, 300, 16, 8, &linked});
    const auto file = write(dir, pages);

    // page num type width height color comp bpc enc interp object ID ...
    const Output list = run({"/usr/bin/pdfimages", "-list", file.string()});
    std::istringstream lines(list.out);
    std::string line;
    std::vector<std::string> drawn;
    std::set<int> objects;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2) continue;
        std::istringstream row(line);
        std::string page, num, type, width, height, color, comp, bpc, enc, interp;
        int object = 0;
        row >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >>
            object;
        drawn.push_back(page + ":" + width + "x" + height + ":" + enc);
        objects.insert(object);
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"1:8x4:jpeg", "1:8x4:image", "1:1x1:image",
                                               "1:8x4:image", "2:8x4:jpeg", "2:8x4:image"}))
        << list.out;
    EXPECT_EQ(objects.size(), 5u) << "the JPEG shown twice is stored once\n" << list.out;

    // The JPEG is in the file as it was given.
    ASSERT_EQ(
        run({"/usr/bin/pdfimages", "-j", "-f", "2", file.string(), (dir.path() / "x").string()})
            .status,
        0);
    EXPECT_EQ(readFile(dir.path() / "x-000.jpg"), jpeg);
}

TEST(PdfWriter, FailuresToWriteAreReported) {
    testing::TempDir dir;
    const auto nowhere = dir.path() / "no such folder" / "out.pdf";
    try {
        PdfWriter writer(nowhere, {}, fonts::systemTextMeasure());
        ADD_FAILURE() << "a file in a folder that does not exist was created";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(nowhere.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }
    // A full disk: the pages or the end of the file cannot be written.
    EXPECT_THROW(
        {
            PdfWriter writer("/dev/full", {}, fonts::systemTextMeasure());
            PageContent page;
            page.texts.push_back(text(72, 100, u"Hello", u"Arial"));
            for (int i = 0; i < 50; ++i) writer.page(page);
            writer.finish();
        },
        std::runtime_error);
}

}  // namespace
}  // namespace quillet::engine::pdf
