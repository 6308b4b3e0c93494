# Writes OUTPUT, a C++ file holding the bytes of INPUT as quillet::i18n::NAME (and NAMESize).
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
    "// Generated from ${INPUT} at build time.\n"
    "#include <cstddef>\n"
    "namespace quillet::i18n {\n"
    "extern const unsigned char ${NAME}[] = {${bytes}};\n"
    "extern const std::size_t ${NAME}Size = sizeof ${NAME};\n"
    "}  // namespace quillet::i18n\n")
