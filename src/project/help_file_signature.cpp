#include "project/help_file_signature.h"

#include <fstream>
#include <string_view>

namespace quillet {

bool hasHelpFileSignature(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    char signature[4] = {};
    in.read(signature, sizeof signature);
    return in.gcount() == 4 && std::string_view(signature, 4) == "ITSF";
}

}  // namespace quillet
