# The Debian package: `cpack -G DEB` in a build folder writes quillet_VERSION-REVISION_ARCH.deb
# there (scripts/package.sh builds and packs in one step). It holds what `cmake --install` puts
# under /usr: the three programs in bin/, the desktop entry and its icon (src/ui/CMakeLists.txt),
# the AppStream metainfo, the manual pages, the shell completions, the user guide and the Debian
# copyright and changelog files (below). Its Depends line is worked out by dpkg-shlibdeps from the
# libraries the programs link, with the fonts that tables are measured in: Liberation for Arial,
# Times New Roman and Courier New, which documents name most; Carlito, Caladea and Noto CJK, for
# Calibri, Cambria and East Asian text, are recommended. LibreOffice, which only .doc output and
# LibreOffice's PDF need, is a suggestion. tests/packaging/deb_test.sh checks the package,
# lintian included.

set(QUILLET_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
# Documentation lies in the build folder where it is installed, share/doc/quillet/ beside bin/,
# so that a program run from the build folder finds it as the installed one does.
set(QUILLET_DOC_DIR ${CMAKE_BINARY_DIR}/share/doc/quillet)
file(MAKE_DIRECTORY ${QUILLET_PACKAGING_DIR} ${QUILLET_DOC_DIR})

# Manual pages and the changelog are compressed as Debian keeps them (-9; -n: no name or time
# stamp, so the same text gives the same bytes).
find_program(QUILLET_GZIP gzip REQUIRED)
function(quillet_gzip source output)
    add_custom_command(
        OUTPUT ${output}
        COMMAND sh -c "'${QUILLET_GZIP}' -9 -n -c '${source}' > '${output}'"
        DEPENDS ${source}
        COMMENT "Compressing ${source}"
        VERBATIM)
endfunction()

# ---- Manual pages ----
set(QUILLET_MAN_PAGES)
foreach(program quillet quillet-hh quillet-gui)
    set(page ${QUILLET_PACKAGING_DIR}/${program}.1.gz)
    quillet_gzip(${PROJECT_SOURCE_DIR}/packaging/${program}.1 ${page})
    list(APPEND QUILLET_MAN_PAGES ${page})
endforeach()
install(FILES ${QUILLET_MAN_PAGES} DESTINATION share/man/man1)

# ---- The Debian changelog and copyright ----
# The package's version is the changelog's newest: the project's version and a Debian revision,
# "0.1.0-1". A changelog that names another version stops the configuration here.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog QUILLET_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QUILLET_CHANGELOG_TOP MATCHES "^quillet \\(([0-9.]+)-([0-9A-Za-z.+~]+)\\) ")
    message(FATAL_ERROR "packaging/changelog: the first line is not "
                        "'quillet (VERSION-REVISION) ...': ${QUILLET_CHANGELOG_TOP}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog is for version ${CMAKE_MATCH_1}, the project is "
                        "${PROJECT_VERSION}: add an entry for it")
endif()
set(QUILLET_DEBIAN_REVISION ${CMAKE_MATCH_2})
set(QUILLET_CHANGELOG ${QUILLET_PACKAGING_DIR}/changelog.Debian.gz)
quillet_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${QUILLET_CHANGELOG})
install(FILES ${QUILLET_CHANGELOG} ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION share/doc/quillet)

# ---- The user guide ----
# guide.html is README.md's user part (the parts marked <!-- guide -->), made HTML by
# packaging/make_guide.py with Python-Markdown (Debian package python3-markdown); the window's
# Help menu opens it. The system's Python first: that is where Debian's module is.
find_program(QUILLET_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QUILLET_PYTHON)
    find_program(QUILLET_PYTHON NAMES python3 REQUIRED)
endif()
execute_process(COMMAND ${QUILLET_PYTHON} -c "import markdown" RESULT_VARIABLE quillet_no_markdown
                OUTPUT_QUIET ERROR_QUIET)
if(quillet_no_markdown)
    message(FATAL_ERROR "${QUILLET_PYTHON} has no markdown module, which makes the user guide: "
                        "install python3-markdown (scripts/install-deps.sh)")
endif()
set(QUILLET_GUIDE ${QUILLET_DOC_DIR}/guide.html)
file(GLOB QUILLET_SCREENSHOTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/screenshots/*.png)
add_custom_command(
    OUTPUT ${QUILLET_GUIDE}
    COMMAND ${QUILLET_PYTHON} ${PROJECT_SOURCE_DIR}/packaging/make_guide.py
            ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_VERSION} ${QUILLET_GUIDE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/docs/screenshots
            ${QUILLET_DOC_DIR}/screenshots
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/make_guide.py
            ${QUILLET_SCREENSHOTS}
    COMMENT "Writing the user guide guide.html from README.md"
    VERBATIM)
install(FILES ${QUILLET_GUIDE} DESTINATION share/doc/quillet)
install(FILES ${QUILLET_SCREENSHOTS} DESTINATION share/doc/quillet/screenshots)
# Its entry in the documentation index of doc-base (dhelp, dwww and the like).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quillet-guide.doc-base DESTINATION share/doc-base
        RENAME quillet-guide)

add_custom_target(quillet_docs ALL DEPENDS ${QUILLET_MAN_PAGES} ${QUILLET_CHANGELOG} ${QUILLET_GUIDE})

# ---- The rest ----
# The few lintian notes that only a step outside the build can answer, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION share/lintian/overrides RENAME quillet)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.quillet.metainfo.xml
        DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/completion/quillet.bash
        DESTINATION share/bash-completion/completions RENAME quillet)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/completion/_quillet
        DESTINATION share/zsh/vendor-completions)

# A stripped install (the package's: CPACK_STRIP_FILES below) also drops the compiler's
# identification (.comment) and the old .note section from the programs, as Debian's dh_strip
# does; the programs of src/ are installed by now, their install rules coming first.
find_program(QUILLET_OBJCOPY NAMES objcopy ${CMAKE_OBJCOPY} REQUIRED)
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program quillet quillet-hh quillet-gui)
            execute_process(
                COMMAND \"${QUILLET_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${program}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

# Everything the install step copies, and nothing else: the tests and benchmarks are not built
# for a package. `cpack` does not build first (see below), so build this target before it.
add_custom_target(quillet_installed)
add_dependencies(quillet_installed quillet quillet-hh quillet-gui quillet_docs)

# `cpack` and the install target otherwise build every target first, the test programs and
# benchmarks among them; scripts/package.sh builds quillet_installed instead. `cmake --install`
# never builds anything, so it is not affected.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VENDOR "Quillet")
set(CPACK_PACKAGE_CONTACT "Quillet Developers <quillet-devel@lists.alioth.debian.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert compiled HTML Help files (.chm) into Word documents")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/quillet/quillet")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillet)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# The release build keeps debugging information; the package's programs go without it.
set(CPACK_STRIP_FILES ON)
# Control files 0644 whatever the umask, and the data compressed as dpkg-deb does by default.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_PACKAGE_NAME quillet)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUILLET_DEBIAN_REVISION})  # from packaging/changelog
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-writer, python3-uno")
# The long description; CPack puts the summary above it and indents it as Debian wants.
set(CPACK_PACKAGE_DESCRIPTION
    "Quillet turns a compiled HTML Help file into one Word document: a heading
per contents entry with the distilled text of its topic under it, chapter
numbers, cross-links turned into links inside the document, cover, table of
contents, header and footer, pictures, tables and lists.

It writes .docx and PDF with its own document engine; .doc output goes
through LibreOffice. The package holds the command quillet, the unpacker
quillet-hh it runs, and the desktop program quillet-gui.")

include(CPack)
