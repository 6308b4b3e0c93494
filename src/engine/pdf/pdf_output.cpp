#include "engine/pdf/pdf_output.h"

#include "engine/doc_export.h"
#include "engine/layout/page_layout.h"
#include "engine/pdf/pdf_writer.h"
#include "engine/stop_check.h"
#include "platform/utf.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace quillet::engine::pdf {

namespace {

// Hands pages to `target` on a thread of its own, so that drawing one page and laying out the
// next take two cores. A few pages wait at most: memory stays that of a few pages.
class PipelinedSink final : public layout::PageSink {
public:
    explicit PipelinedSink(layout::PageSink& target)
        : m_target(target), m_thread([this] { run(); }) {}
    // Without finish(), the pages still waiting are dropped.
    ~PipelinedSink() override { close(true); }
    PipelinedSink(const PipelinedSink&) = delete;
    PipelinedSink& operator=(const PipelinedSink&) = delete;

    // Throws what drawing an earlier page threw, and ReadingStopped on a stop request.
    void page(const layout::PageContent& content) override {
        StopPoll::now();
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [&] { return m_waiting.size() < kMostWaiting || m_error; });
        if (m_error) std::rethrow_exception(m_error);
        m_waiting.push_back(content);
        m_ready.notify_one();
    }

    // Waits until every page is drawn; throws what drawing threw.
    void finish() {
        close(false);
        if (m_error) std::rethrow_exception(m_error);
    }

private:
    static constexpr std::size_t kMostWaiting = 8;

    void close(bool dropWaiting) {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
            if (dropWaiting) m_waiting.clear();
        }
        m_ready.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    void run() {
        for (;;) {
            layout::PageContent content;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_waiting.empty() || m_closed; });
                if (m_waiting.empty()) return;
                content = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            m_space.notify_one();
            try {
                m_target.page(content);
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                m_error = std::current_exception();
                m_waiting.clear();
                m_space.notify_all();
                return;
            }
        }
    }

    layout::PageSink& m_target;
    std::mutex m_mutex;
    std::condition_variable m_ready;  // a page waits, or no more will come
    std::condition_variable m_space;  // room for a page, or drawing failed
    std::deque<layout::PageContent> m_waiting;
    bool m_closed = false;
    std::exception_ptr m_error;
    std::thread m_thread;  // last: it starts once the members it uses are made
};

}  // namespace

void writePdf(const DocumentModel& model, const std::u16string& path) {
    const std::filesystem::path file = toPath(path);
    PdfInfo info;
    info.title = model.title;
    const CharFormat& defaults = model.styles().defaults;
    info.language = defaults.language.value_or(u"");
    try {
        fonts::TextMeasure& measure = fonts::systemTextMeasure();
        PdfWriter writer(file, info, measure);
        {
            PipelinedSink pages(writer);
            layout::drawPages(model, measure, pages);
            pages.finish();
        }
        writer.finish();
    } catch (const ReadingStopped&) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        throw std::runtime_error("the PDF was not finished: the conversion was cancelled");
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        throw;
    }
}

void registerPdfWriter() {
    setPdfWriter(writePdf);
}

}  // namespace quillet::engine::pdf
