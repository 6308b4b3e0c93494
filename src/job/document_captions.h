// The captions a document carries in its own language: the heading above the table of contents,
// the heading of the topics outside the contents, and the hint after a link. They follow the help
// file's language; a caption the user set is used instead (see TChmToDocPDF::UpdateSettings).
// This is no translation of the program's own texts, which follow the user's locale.
#pragma once

#include <string>

namespace quillet {

struct DocumentCaptions {
    std::u16string tocCaption;  // above the table of contents
    std::u16string addenda;     // the heading of the topics outside the contents
    std::u16string hintFormat;  // after a link; "[Title No.]" stands for the heading's number
};

// The captions of the language with Windows language identifier `languageId` (0x0804), chosen by
// its primary language (the low ten bits); Chinese is Traditional for Taiwan, Hong Kong and Macao
// and for 0x7C04, Simplified otherwise. English for a language the table does not hold, and for 0.
DocumentCaptions documentCaptions(int languageId);

}  // namespace quillet
