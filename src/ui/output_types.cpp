#include "ui/output_types.h"

#include <iterator>

namespace quillet::ui {

int outputTypeOf(const QString& path) {
    for (int i = 0; i < static_cast<int>(std::size(kOutputTypes)); ++i)
        if (path.endsWith(QLatin1String(kOutputTypes[i].extension), Qt::CaseInsensitive)) return i;
    return -1;
}

int outputTypeIndex(int stored) {
    for (int i = 0; i < static_cast<int>(std::size(kOutputTypes)); ++i)
        if (kOutputTypes[i].stored == stored) return i;
    return -1;
}

}  // namespace quillet::ui
