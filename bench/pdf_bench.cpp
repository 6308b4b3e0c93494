// Writing a long document's pages to PDF: pages of forty lines of text in two fonts (one line in
// Chinese), shading, rules, a tab leader, a picture on every tenth page, links to destinations
// before and after them, and a heading in the outline on each page. Reports pages per second;
// run under /usr/bin/time for the peak memory. Comparing page counts shows whether the cost of a
// page grows with the pages before it.
#include "engine/fonts/text_measure.h"
#include "engine/layout/page_content.h"
#include "engine/pdf/pdf_writer.h"

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quillet::engine;

std::string jpegPicture() {
    const int w = 320, h = 200;
    std::vector<unsigned char> rgb(w * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i % 251);
    std::string out;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
        },
        &out, w, h, 3, rgb.data(), 85);
    return out;
}

layout::PageContent makePage(int index, const PictureData& picture) {
    layout::PageContent page;
    page.index = index;
    page.number = index + 1;
    fonts::FontRequest body;
    body.family = u"Times New Roman";
    body.eastAsiaFamily = u"SimSun";
    body.size = 11;
    fonts::FontRequest heading = body;
    heading.family = u"Arial";
    heading.bold = true;
    heading.size = 14;
    page.fills.push_back({72, 70, 468, 20, 0xEEEEEE});
    page.rules.push_back({72, 740, 540, 740, 0.5, 0, false});
    page.rules.push_back({100, 120, 500, 120, 0.5, 0, true});
    layout::TextPiece title;
    title.x = 72;
    title.baseline = 86;
    title.text = u"Chapter " + std::u16string(1, u'A' + index % 26) + u" of the reference";
    title.font = heading;
    page.texts.push_back(title);
    for (int line = 0; line < 40; ++line) {
        layout::TextPiece t;
        t.x = 72;
        t.baseline = 110 + line * 15.5;
        t.font = body;
        t.text = line == 7 ? u"\u8fd9\u662f\u4e00\u884c\u4e2d\u6587\u6587\u672c\uff0c\u7528\u6765"
                             u"\u6d4b\u8bd5\u5b57\u4f53\u3002"
                           : u"The quick brown fox jumps over the lazy dog, line " +
                                 std::u16string(1, u'0' + line % 10) + u" of page text.";
        t.underline = line == 3;
        page.texts.push_back(t);
    }
    if (index % 10 == 0) page.pictures.push_back({300, 500, 160, 100, &picture});
    const auto name = [](int i) {
        return u"bookmark" + std::u16string(1, u'a' + i % 26) +
               std::u16string(1, u'a' + (i / 26) % 26) + std::u16string(1, u'a' + (i / 676) % 26);
    };
    page.destinations.push_back({name(index * 2), 72, 100});
    page.destinations.push_back({name(index * 2 + 1), 72, 400});
    page.links.push_back({72, 200, 100, 12, name(index * 2 + 50), {}});  // forward
    page.links.push_back({72, 300, 100, 12, name(index > 10 ? index - 10 : 0), {}});
    page.links.push_back({72, 500, 100, 12, {}, u"https://example.org/topic"});
    page.outline.push_back({1 + index % 3, title.text, 70});
    return page;
}

void BM_WritePdf(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    PictureData picture;
    picture.bytes = SharedBytes(jpegPicture());
    const auto file = std::filesystem::temp_directory_path() / "quillet_pdf_bench.pdf";
    pdf::PdfInfo info;
    info.title = u"Bench";
    for (auto _ : state) {
        pdf::PdfWriter writer(file, info, fonts::systemTextMeasure());
        for (int i = 0; i < pages; ++i) writer.page(makePage(i, picture));
        writer.finish();
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    std::filesystem::remove(file);
}
BENCHMARK(BM_WritePdf)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
