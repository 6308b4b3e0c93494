#include "engine/pdf/document_language.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace quillet::engine::pdf {

namespace {

// The end of a file that holds its last cross-reference offset and trailer: cairo's trailer has
// three entries, so a few hundred bytes are plenty.
constexpr std::streamoff kTailBytes = 1024;
// The catalog is a short dictionary (the pages, outline, names and structure it points to).
constexpr std::size_t kCatalogBytes = 4096;
// A cross-reference entry: ten digits of offset, five of generation, a type letter and an end of
// line of two bytes.
constexpr std::streamoff kXrefEntryBytes = 20;

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& why) {
    throw std::runtime_error("cannot set the language of the PDF file " + file.string() + ": " +
                             why);
}

// The number after `key` in `text` ("/Root 29 0 R" gives 29), or -1.
long long numberAfter(const std::string& text, std::string_view key, std::size_t from = 0) {
    const std::size_t at = text.find(key, from);
    if (at == std::string::npos) return -1;
    std::size_t i = at + key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
    return std::stoll(text.substr(i, 19));
}

}  // namespace

void setDocumentLanguage(const std::filesystem::path& file, std::string_view tag) {
    std::string language;
    for (const char c : tag)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            language += c;
    if (language.empty()) return;

    std::fstream pdf(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!pdf) fail(file, "cannot open it");
    pdf.seekg(0, std::ios::end);
    const std::streamoff size = pdf.tellg();
    const std::streamoff tailStart = size > kTailBytes ? size - kTailBytes : 0;
    std::string tail(static_cast<std::size_t>(size - tailStart), '\0');
    pdf.seekg(tailStart);
    pdf.read(tail.data(), static_cast<std::streamsize>(tail.size()));

    // The trailer, the catalog's number and where the cross-references start.
    const std::size_t trailerAt = tail.rfind("trailer");
    const std::size_t startxrefAt = tail.rfind("startxref");
    if (!pdf || trailerAt == std::string::npos || startxrefAt == std::string::npos ||
        startxrefAt < trailerAt)
        fail(file, "its trailer is not where it should be");
    std::string trailer = tail.substr(trailerAt + 7, startxrefAt - trailerAt - 7);
    const std::size_t trailerEnd = trailer.rfind(">>");
    const long long root = numberAfter(trailer, "/Root");
    const long long xref = numberAfter(tail, "startxref", startxrefAt);
    const long long objects = numberAfter(trailer, "/Size");
    if (trailerEnd == std::string::npos || root <= 0 || xref <= 0 || root >= objects)
        fail(file, "its trailer is not as expected");

    // The catalog's entry: its offset in the one subsection from object 0 that cairo writes.
    std::string entry(static_cast<std::size_t>(kXrefEntryBytes), '\0');
    std::string head(64, '\0');
    pdf.seekg(xref);
    pdf.read(head.data(), static_cast<std::streamsize>(head.size()));
    const std::size_t firstEntry = head.find('\n', 5);  // after "xref\n0 N"
    if (!pdf || head.rfind("xref\n0 ", 0) != 0 || firstEntry == std::string::npos)
        fail(file, "its cross-references are not as expected");
    pdf.seekg(xref + static_cast<std::streamoff>(firstEntry + 1) + root * kXrefEntryBytes);
    pdf.read(entry.data(), static_cast<std::streamsize>(entry.size()));
    const long long catalogAt = std::stoll(entry.substr(0, 10));

    std::string catalog(kCatalogBytes, '\0');
    pdf.clear();
    pdf.seekg(catalogAt);
    pdf.read(catalog.data(), static_cast<std::streamsize>(catalog.size()));
    catalog.resize(static_cast<std::size_t>(pdf.gcount()));
    const std::string opening = std::to_string(root) + " 0 obj";
    const std::size_t end = catalog.find("endobj");
    const std::size_t type = catalog.find("/Type /Catalog");
    if (catalog.rfind(opening, 0) != 0 || end == std::string::npos || type == std::string::npos ||
        type > end)
        fail(file, "its catalog is not as expected");

    // The update: the catalog with its language, its cross-reference, a trailer pointing back.
    std::string update = "\n" + catalog.substr(0, type + 14) + "\n   /Lang (" + language + ")" +
                         catalog.substr(type + 14, end + 6 - type - 14) + "\n";
    const std::streamoff updatedXref = size + static_cast<std::streamoff>(update.size());
    char offset[32];
    std::snprintf(offset, sizeof offset, "%010lld 00000 n \n", static_cast<long long>(size + 1));
    update += "xref\n" + std::to_string(root) + " 1\n" + offset + "trailer\n" +
              trailer.substr(0, trailerEnd) + "   /Prev " + std::to_string(xref) + "\n>>\n" +
              "startxref\n" + std::to_string(updatedXref) + "\n%%EOF\n";
    pdf.clear();
    pdf.seekp(size);
    pdf.write(update.data(), static_cast<std::streamsize>(update.size()));
    pdf.flush();
    if (!pdf) fail(file, "cannot write to it");
}

}  // namespace quillet::engine::pdf
