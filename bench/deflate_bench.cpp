// Deflating the body of a long document (generated document-like XML) on 1 and 2 threads, against
// zlib's single stream at the same level: bytes per second of the uncompressed body.
#include "engine/deflate/parallel_deflate.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>

namespace {

const std::string& body() {
    static const std::string text = [] {
        std::mt19937 random(1);
        std::string s;
        while (s.size() < (64u << 20)) {
            s += "<w:p><w:pPr><w:pStyle w:val=\"Heading" + std::to_string(random() % 9) +
                 "\"/><w:spacing w:before=\"0\" w:after=\"" + std::to_string(random() % 400) +
                 "\"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr><w:t>";
            for (int n = 0; n < 40; ++n)
                s += static_cast<char>(random() % 5 == 0 ? ' ' : 'a' + random() % 26);
            s += "</w:t></w:r></w:p>";
        }
        return s;
    }();
    return text;
}

void BM_ParallelDeflate(benchmark::State& state) {
    const std::string& input = body();
    std::size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        quillet::engine::deflate::ParallelDeflate deflater(
            [&](std::string_view b) { compressed += b.size(); }, 6,
            static_cast<std::size_t>(state.range(0)));
        for (std::size_t at = 0; at < input.size(); at += 64 * 1024)
            deflater.write(std::string_view(input).substr(at, 64 * 1024));
        deflater.finish();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(input.size());
}
BENCHMARK(BM_ParallelDeflate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibOneStream(benchmark::State& state) {
    const std::string& input = body();
    std::string out(compressBound(static_cast<uLong>(input.size())), '\0');
    uLongf size = 0;
    for (auto _ : state) {
        size = static_cast<uLongf>(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(input.data()), input.size(), 6);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(input.size());
}
BENCHMARK(BM_ZlibOneStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
