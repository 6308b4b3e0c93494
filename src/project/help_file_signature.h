// Telling a compiled help file from any other file at a glance, by the signature it starts with,
// before anything is unpacked or read. Whether the rest of the file is sound is the unpacker's
// business.
#pragma once

#include <filesystem>

namespace quillet {

// Whether the file at `path` starts with "ITSF", as every compiled help file does. False for a
// file that is shorter, cannot be opened or is no regular file.
bool hasHelpFileSignature(const std::filesystem::path& path);

}  // namespace quillet
