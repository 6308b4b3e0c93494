// The document's language in a PDF file that cairo has written: cairo has no way to set it, so it
// is added afterwards as an update appended to the file (the catalog again, with /Lang), which
// PDF readers apply over the original. Reads only the file's end and its catalog object.
#pragma once

#include <filesystem>
#include <string_view>

namespace quillet::engine::pdf {

// Sets the language of the finished PDF file `file` to the language tag `tag` ("en-US"); only
// letters, digits and hyphens of it are kept, and an empty tag changes nothing. Throws
// std::runtime_error naming the file when it cannot be read or written, or is not laid out as
// cairo writes files.
void setDocumentLanguage(const std::filesystem::path& file, std::string_view tag);

}  // namespace quillet::engine::pdf
