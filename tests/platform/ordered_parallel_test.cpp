#include "platform/ordered_parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillet {
namespace {

TEST(OrderedParallel, ResultsArriveInOrderWhateverTheThreadCount) {
    for (const std::size_t threads : {1u, 2u, 8u}) {
        std::vector<std::size_t> seen;
        // Early items take longest, so later ones finish first on the workers.
        orderedParallel(
            200, threads,
            [](std::size_t i) {
                std::string s;
                for (std::size_t k = 0; k < (200 - i) * 50; ++k) s += 'x';
                return i * 2 + (s.size() > 0 ? 0 : 1);
            },
            [&](std::size_t i, std::size_t result) {
                EXPECT_EQ(result, i * 2);
                seen.push_back(i);
            });
        ASSERT_EQ(seen.size(), 200u) << threads;
        for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i);
    }
    // Many cheap items are handed over in runs; each still comes once, in its place.
    std::size_t expected = 0;
    orderedParallel(
        100003, 2, [](std::size_t i) { return i; },
        [&](std::size_t i, std::size_t result) {
            ASSERT_EQ(i, expected);
            ASSERT_EQ(result, i);
            ++expected;
        });
    EXPECT_EQ(expected, 100003u);
}

TEST(OrderedParallel, NoMoreThanTheWindowIsComputedAheadOfTheConsumer) {
    std::atomic<std::size_t> started{0};
    orderedParallel(
        100, 4, [&](std::size_t) { return ++started; },
        [&](std::size_t i, std::size_t) { EXPECT_LE(started.load(), i + 1 + 8); }, 8);
}

TEST(OrderedParallel, AFailingItemOrConsumerStopsTheWorkAndReachesTheCaller) {
    std::vector<std::size_t> consumed;
    EXPECT_THROW(orderedParallel(
                     1000, 2,
                     [](std::size_t i) {
                         if (i == 10) throw std::runtime_error("page 10");
                         return i;
                     },
                     [&](std::size_t i, std::size_t) { consumed.push_back(i); }),
                 std::runtime_error);
    EXPECT_EQ(consumed.size(), 10u);  // the items before the failing one, in order

    std::atomic<std::size_t> computed{0};
    EXPECT_THROW(orderedParallel(
                     100000, 2, [&](std::size_t i) { return ++computed, i; },
                     [](std::size_t i, std::size_t) {
                         if (i == 5) throw std::runtime_error("cancelled");
                     }),
                 std::runtime_error);
    EXPECT_LT(computed.load(), 10000u);  // a window of runs ahead, not the whole count
}

}  // namespace
}  // namespace quillet
