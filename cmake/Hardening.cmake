# Debian's hardening flags (what `dpkg-buildflags` gives with hardening=+all), for every target:
# - -D_FORTIFY_SOURCE=2: glibc checks the sizes of buffers that string and memory functions write;
#   it only works with optimisation, so only the optimised build types get it;
# - -fstack-protector-strong: a canary on every function with a local array or address taken;
# - -Wformat -Werror=format-security: no printf-like call with a format that is not a literal;
# - position-independent executables, so that the programs load at a random address;
# - -z relro -z now: the dynamic linker resolves every symbol at start and makes the relocated
#   tables read-only.
# lintian checks the packaged programs for them (hardening-no-*). They are on by default, but not
# with the sanitizers, whose own checks the fortified functions would partly bypass.

if(QUILLET_SANITIZE OR QUILLET_FUZZ OR QUILLET_TSAN)
    set(quillet_harden_default OFF)
else()
    set(quillet_harden_default ON)
endif()
option(QUILLET_HARDEN "Build with Debian's hardening flags (fortify, stack protector, PIE, relro/now)"
       ${quillet_harden_default})

if(QUILLET_HARDEN)
    # -U first: a compiler that defines it already would otherwise warn of a redefinition.
    add_compile_options(
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
        -fstack-protector-strong -Wformat -Werror=format-security)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
