// jemalloc's settings for the programs that link it (cmake/Allocator.cmake): freed pages go back
// to the system within a second, on a thread of jemalloc's own, instead of being kept for ten
// seconds in case the program asks again. A conversion frees a stage's memory before the next
// stage fills it, so what is kept back would only add to the peak.
extern "C" {
// NOLINTNEXTLINE: the name and type jemalloc reads at start-up
const char* malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
