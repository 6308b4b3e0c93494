# The converting programs allocate with jemalloc (QUILLET_JEMALLOC, on unless a sanitizer or the
# fuzzers are built: those bring allocators of their own). A conversion reads pages on several
# threads and hands what they read to another; glibc keeps an arena per thread, and the memory
# freed into the readers' arenas stays there, scattered between live blocks. jemalloc returns
# it: on the 20,000-page benchmark the peak falls by about a tenth and the time with it.
if(QUILLET_SANITIZE OR QUILLET_FUZZ OR QUILLET_TSAN)
    set(quillet_jemalloc_default OFF)
else()
    set(quillet_jemalloc_default ON)
endif()
option(QUILLET_JEMALLOC "Link the programs with jemalloc" ${quillet_jemalloc_default})

if(QUILLET_JEMALLOC)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
endif()

# Makes `target` allocate with jemalloc, in the settings of allocator_settings.cpp, when
# QUILLET_JEMALLOC is on.
function(quillet_use_allocator target)
    if(QUILLET_JEMALLOC)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/allocator_settings.cpp)
        target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
    endif()
endfunction()
