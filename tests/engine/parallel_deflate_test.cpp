#include "engine/deflate/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <string>

namespace quillet::engine::deflate {
namespace {

std::string inflateRaw(const std::string& compressed, std::size_t expected) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out(expected + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END) << "the stream must end, and only once, at its last chunk";
    EXPECT_EQ(z.avail_in, 0u);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

// Text as the body of a document is: much repetition at a distance, some noise.
std::string documentLike(std::size_t size) {
    std::mt19937 random(7);
    std::string s;
    while (s.size() < size) {
        s += "<w:p><w:pPr><w:pStyle w:val=\"Heading";
        s += std::to_string(random() % 9);
        s += "\"/></w:pPr><w:r><w:t>";
        for (int n = 0; n < 20; ++n) s += static_cast<char>('a' + random() % 26);
        s += "</w:t></w:r></w:p>";
    }
    s.resize(size);
    return s;
}

TEST(ParallelDeflate, ChunksJoinIntoOneStreamOfTheBytesWithTheirCrc) {
    constexpr std::size_t kChunk = 32 * 1024;
    // Sizes around the chunk's: nothing, less than one, exactly one, one and a byte, many.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{100}, kChunk, kChunk + 1, kChunk * 7 + 12345}) {
        for (const std::size_t threads : {1u, 3u}) {
            const std::string input = documentLike(size);
            std::string compressed;
            ParallelDeflate deflater([&](std::string_view b) { compressed += b; }, 6, threads,
                                     kChunk);
            // Written in uneven pieces, as a writer hands them over.
            for (std::size_t at = 0; at < input.size(); at += 1000)
                deflater.write(std::string_view(input).substr(at, 1000));
            deflater.finish();
            SCOPED_TRACE("size " + std::to_string(size) + ", threads " + std::to_string(threads));
            EXPECT_EQ(inflateRaw(compressed, size), input);
            EXPECT_EQ(deflater.size(), size);
            EXPECT_EQ(deflater.compressedSize(), compressed.size());
            EXPECT_EQ(deflater.crc32(),
                      crc32_z(0, reinterpret_cast<const Bytef*>(input.data()), input.size()));
        }
    }
}

TEST(ParallelDeflate, PrimingEachChunkWithTheOneBeforeKeepsTheRatioOfOneStream) {
    const std::string input = documentLike(1 << 21);
    std::string chunked;
    ParallelDeflate deflater([&](std::string_view b) { chunked += b; }, 6, 2, 64 * 1024);
    deflater.write(input);
    deflater.finish();
    uLongf whole = compressBound(static_cast<uLong>(input.size()));
    std::string single(whole, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(single.data()), &whole,
                        reinterpret_cast<const Bytef*>(input.data()), input.size(), 6),
              Z_OK);
    EXPECT_LT(static_cast<double>(chunked.size()), 1.02 * static_cast<double>(whole));
}

TEST(ParallelDeflate, ASinkThatFailsStopsTheWriterAndTheWorkersWindDown) {
    ParallelDeflate deflater([](std::string_view) { throw std::runtime_error("disk full"); }, 6, 2,
                             32 * 1024);
    const std::string input = documentLike(1 << 20);
    EXPECT_THROW(
        {
            deflater.write(input);
            deflater.finish();
        },
        std::runtime_error);
}

}  // namespace
}  // namespace quillet::engine::deflate
