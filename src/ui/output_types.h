// The kinds of output the main window's output list offers. The list shows them in table order;
// the settings store keeps each as its own number, which older settings files gave by their list
// of that time (.doc 0, .docx 1, PDF 2), so that the order can change and stored choices keep
// their meaning.
#pragma once

#include "platform/translation.h"

#include <QString>

namespace quillet::ui {

struct OutputType {
    int stored;             // the number the settings store keeps
    const char* extension;  // with its dot, in lower case
    const char* entry;      // the list's entry
    const char* filter;     // the save dialog's filter, marked for translation
};

// The first one is the default, the kind the command line writes when given no output name.
inline constexpr OutputType kOutputTypes[] = {
    {1, ".docx", "Word (.docx)", QT_TRANSLATE_NOOP("quillet", "Word 文档 (*.docx)")},
    {0, ".doc", "Word 97-2003 (.doc)", QT_TRANSLATE_NOOP("quillet", "Word 97-2003 文档 (*.doc)")},
    {2, ".pdf", "PDF (.pdf)", QT_TRANSLATE_NOOP("quillet", "PDF 文档 (*.pdf)")},
};

// The position in kOutputTypes of the kind whose extension `path` ends in (any letter case), or
// -1.
int outputTypeOf(const QString& path);

// The position in kOutputTypes of the kind stored as `stored`, or -1.
int outputTypeIndex(int stored);

}  // namespace quillet::ui
