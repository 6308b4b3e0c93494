// Work on many independent items spread over the machine's cores, with the results taken in the
// items' order on the calling thread: the caller can write them out, report progress or stop
// between any two of them, as it would in a plain loop.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace quillet {

// The number of threads work spread over the cores should use: one per core, at least one.
inline std::size_t coreCount() {
    return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

// Calls compute(i) for every i in [0, count) on `threads` worker threads and consume(i, result)
// on the calling thread in the order of i. A worker takes a run of consecutive items at a time
// (one item when there are few, up to 256 when there are many), so that cheap items do not cost
// a hand-over each. At most `ahead` runs (by default four per thread) wait computed before the
// one being consumed, so memory holds a few results, not all of them. With one thread (or one
// item) everything runs on the calling thread, compute then consume, item by item. compute must
// only touch what no other item's compute changes.
// An exception from compute reaches the caller when its item is due; one from consume (a cancel)
// leaves at once: the workers finish the items at hand and are joined before it propagates.
template <class Compute, class Consume>
void orderedParallel(std::size_t count, std::size_t threads, Compute&& compute, Consume&& consume,
                     std::size_t ahead = 0) {
    using Result = std::invoke_result_t<Compute&, std::size_t>;
    threads = std::min(std::max<std::size_t>(threads, 1), count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) consume(i, compute(i));
        return;
    }
    if (ahead == 0) ahead = 4 * threads;
    ahead = std::max(ahead, threads);
    const std::size_t grain = std::clamp<std::size_t>(count / (threads * 64), 1, 256);
    const std::size_t runs = (count + grain - 1) / grain;

    struct Slot {
        std::vector<Result> values;  // the run's results, up to a failed item
        std::exception_ptr error;    // what the item after them threw
        bool done = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> waiting(ahead);  // run r in waiting[r % ahead]
    std::size_t next = 0;              // the next run to claim
    std::size_t taken = 0;             // runs consumed so far
    bool stop = false;

    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || next >= runs || next < taken + ahead; });
            if (stop || next >= runs) return;
            const std::size_t run = next++;
            lock.unlock();
            std::vector<Result> values;
            std::exception_ptr error;
            const std::size_t end = std::min(count, (run + 1) * grain);
            values.reserve(end - run * grain);
            try {
                for (std::size_t i = run * grain; i < end; ++i) values.push_back(compute(i));
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            Slot& slot = waiting[run % ahead];
            slot.values = std::move(values);
            slot.error = error;
            slot.done = true;
            changed.notify_all();
        }
    };

    std::vector<std::jthread> workers;
    const auto finish = [&] {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        workers.clear();  // joins
    };
    try {
        for (std::size_t n = 0; n < threads; ++n) workers.emplace_back(work);
        for (std::size_t run = 0; run < runs; ++run) {
            std::vector<Result> values;
            std::exception_ptr error;
            {
                std::unique_lock lock(mutex);
                Slot& slot = waiting[run % ahead];
                changed.wait(lock, [&] { return slot.done; });
                values = std::move(slot.values);
                error = slot.error;
                slot = Slot{};
                taken = run + 1;
            }
            changed.notify_all();
            for (std::size_t k = 0; k < values.size(); ++k)
                consume(run * grain + k, std::move(values[k]));
            if (error) std::rethrow_exception(error);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace quillet
