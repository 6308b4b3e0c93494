#include "engine/deflate/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillet::engine::deflate {

namespace {

// The window deflate looks back into: a chunk is primed with this much of the one before.
constexpr std::size_t kWindow = 32 * 1024;

struct Job {
    std::shared_ptr<const std::string> input;
    std::shared_ptr<const std::string> previous;  // null for the first chunk
    bool last = false;
    // Filled by the worker.
    std::string output;
    std::uint32_t crc = 0;
    std::exception_ptr error;
    bool done = false;
};

// A raw deflate stream (no zlib header) reused from chunk to chunk.
class Deflater {
public:
    explicit Deflater(int level) {
        if (deflateInit2(&m_z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("cannot start compressing");
    }
    ~Deflater() { deflateEnd(&m_z); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void compress(Job& job) {
        if (deflateReset(&m_z) != Z_OK) throw std::runtime_error("cannot compress");
        if (job.previous && !job.previous->empty()) {
            const std::size_t n = std::min(kWindow, job.previous->size());
            const auto* tail =
                reinterpret_cast<const Bytef*>(job.previous->data() + job.previous->size() - n);
            if (deflateSetDictionary(&m_z, tail, static_cast<uInt>(n)) != Z_OK)
                throw std::runtime_error("cannot compress");
        }
        const std::string& in = *job.input;
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_z.avail_in = static_cast<uInt>(in.size());
        // A sync flush ends the chunk on a byte boundary with an empty stored block, so that the
        // next chunk's blocks can follow it; the last chunk ends the stream.
        const int flush = job.last ? Z_FINISH : Z_SYNC_FLUSH;
        std::string& out = job.output;
        out.resize(deflateBound(&m_z, static_cast<uLong>(in.size())) + 16);
        std::size_t used = 0;
        for (;;) {
            m_z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            m_z.avail_out = static_cast<uInt>(out.size() - used);
            const int status = ::deflate(&m_z, flush);
            used = out.size() - m_z.avail_out;
            if (status == Z_STREAM_ERROR) throw std::runtime_error("cannot compress");
            if (job.last ? status == Z_STREAM_END : (m_z.avail_in == 0 && m_z.avail_out != 0))
                break;
            out.resize(out.size() * 2);
        }
        out.resize(used);
        job.crc = static_cast<std::uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(in.data()), in.size()));
    }

private:
    z_stream m_z{};
};

}  // namespace

struct ParallelDeflate::State {
    Sink sink;
    int level;
    std::size_t chunk;
    std::size_t inFlight;  // at most this many chunks handed over and not yet passed on

    std::string buffer;
    std::shared_ptr<const std::string> previous;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    bool finished = false;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs;  // in the stream's order
    std::size_t nextToStart = 0;            // index into jobs of the first not started
    bool stop = false;
    std::vector<std::jthread> workers;

    void work() {
        std::unique_ptr<Deflater> deflater;
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || nextToStart < jobs.size(); });
            if (stop) return;
            const std::shared_ptr<Job> job = jobs[nextToStart++];
            lock.unlock();
            try {
                if (!deflater) deflater = std::make_unique<Deflater>(level);
                deflater->compress(*job);
            } catch (...) {
                job->error = std::current_exception();
            }
            lock.lock();
            job->done = true;
            changed.notify_all();
        }
    }

    // Hands the buffered bytes to the workers as one chunk.
    void submit(bool last) {
        auto job = std::make_shared<Job>();
        auto input = std::make_shared<const std::string>(std::move(buffer));
        buffer = std::string();
        job->input = input;
        job->previous = std::move(previous);
        job->last = last;
        previous = std::move(input);
        {
            const std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        changed.notify_one();
        passOn(last ? 0 : inFlight);
    }

    // Passes finished chunks to the sink in order until at most `keep` remain in flight.
    void passOn(std::size_t keep) {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                if (jobs.empty()) return;
                if (jobs.size() <= keep && !jobs.front()->done) return;
                changed.wait(lock, [&] { return jobs.front()->done; });
                job = std::move(jobs.front());
                jobs.pop_front();
                --nextToStart;
            }
            if (job->error) std::rethrow_exception(job->error);
            crc = static_cast<std::uint32_t>(
                crc32_combine(crc, job->crc, static_cast<z_off_t>(job->input->size())));
            compressedSize += job->output.size();
            sink(job->output);
        }
    }
};

ParallelDeflate::ParallelDeflate(Sink sink, int level, std::size_t threads, std::size_t chunk)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.sink = std::move(sink);
    s.level = level;
    s.chunk = std::max<std::size_t>(chunk, kWindow);
    threads = std::max<std::size_t>(threads, 1);
    s.inFlight = 2 * threads + 1;
    s.buffer.reserve(s.chunk);
    for (std::size_t n = 0; n < threads; ++n) s.workers.emplace_back([&s] { s.work(); });
}

ParallelDeflate::~ParallelDeflate() {
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->changed.notify_all();
    m_state->workers.clear();  // joins
}

void ParallelDeflate::write(std::string_view bytes) {
    State& s = *m_state;
    if (s.finished) throw std::logic_error("written after the end of a compressed stream");
    s.size += bytes.size();
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), s.chunk - s.buffer.size());
        s.buffer.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
        if (s.buffer.size() == s.chunk) {
            s.submit(false);
            s.buffer.reserve(s.chunk);
        }
    }
}

void ParallelDeflate::finish() {
    State& s = *m_state;
    if (s.finished) return;
    s.finished = true;
    s.submit(true);
}

std::uint64_t ParallelDeflate::size() const {
    return m_state->size;
}
std::uint32_t ParallelDeflate::crc32() const {
    return m_state->crc;
}
std::uint64_t ParallelDeflate::compressedSize() const {
    return m_state->compressedSize;
}

}  // namespace quillet::engine::deflate
