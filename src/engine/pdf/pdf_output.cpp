#include "engine/pdf/pdf_output.h"

#include "engine/doc_export.h"
#include "engine/layout/page_layout.h"
#include "engine/pdf/pdf_writer.h"
#include "platform/utf.h"

#include <filesystem>
#include <system_error>

namespace quillet::engine::pdf {

void writePdf(const DocumentModel& model, const std::u16string& path) {
    const std::filesystem::path file = toPath(path);
    PdfInfo info;
    info.title = model.title;
    const CharFormat& defaults = model.styles().defaults;
    info.language = defaults.language.value_or(u"");
    try {
        fonts::TextMeasure& measure = fonts::systemTextMeasure();
        PdfWriter writer(file, info, measure);
        layout::drawPages(model, measure, writer);
        writer.finish();
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        throw;
    }
}

void registerPdfWriter() {
    setPdfWriter(writePdf);
}

}  // namespace quillet::engine::pdf
