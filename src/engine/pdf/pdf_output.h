// The engine's own PDF output: saving a document as PDF lays its pages out and draws them with
// PdfWriter, into a file that is whole or not there at all.
#pragma once

#include "engine/document_model.h"

#include <string>

namespace quillet::engine::pdf {

// Draws the pages of `model` into the PDF `path`, its title and language in the document's
// properties. Throws std::runtime_error naming the file when it cannot be written; a failed
// file is removed.
void writePdf(const DocumentModel& model, const std::u16string& path);

// Makes writePdf the engine's PDF output (engine/doc_export.h).
void registerPdfWriter();

}  // namespace quillet::engine::pdf
