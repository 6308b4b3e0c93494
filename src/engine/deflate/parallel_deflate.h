// Deflating a long stream on every core, as pigz does: the bytes are cut into chunks that are
// compressed side by side, each primed with the 32 KiB before it so that matches reach across
// the cut as they would in one stream, each but the last ending on a byte boundary, so that the
// compressed chunks joined in order are one raw deflate stream. The CRC-32 of the whole comes
// from the chunks' own. Writing the bytes and compressing them overlap: the writer hands over
// a chunk and goes on while the workers compress it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace quillet::engine::deflate {

class ParallelDeflate {
public:
    // Receives the compressed stream, in order, in pieces (on the writing thread).
    using Sink = std::function<void(std::string_view)>;

    static constexpr std::size_t kChunk = 1024 * 1024;

    // zlib's `level` (0 to 9), on `threads` workers (at least one).
    ParallelDeflate(Sink sink, int level, std::size_t threads, std::size_t chunk = kChunk);
    // Stops the workers; what was not finished is dropped.
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    void write(std::string_view bytes);
    // Compresses what is left and ends the stream; nothing may be written after it.
    void finish();

    // Of the bytes written (after finish()).
    std::uint64_t size() const;
    std::uint32_t crc32() const;
    // Of the compressed stream passed to the sink.
    std::uint64_t compressedSize() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quillet::engine::deflate
