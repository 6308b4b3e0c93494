#include "job/chm_to_doc_pdf.h"

#include "job/document_captions.h"
#include "platform/translation.h"
#include "platform/utf.h"

#include <charconv>

namespace quillet {

namespace {

std::string cancelMessage() {
    return trText(QT_TRANSLATE_NOOP("quillet", "用户取消！"));
}

}  // namespace

EUserCancel::EUserCancel() : std::runtime_error(cancelMessage()) {}

TChmToDocPDF::TChmToDocPDF() : Settings(std::make_unique<TDocPDFSettings>()) {}

void TChmToDocPDF::UpdateSettings() {
    const DocumentCaptions automatic = documentCaptions(languageId());
    if (Settings->TOCCaption.empty()) Settings->TOCCaption = automatic.tocCaption;
    if (Settings->HintFormat.empty()) Settings->HintFormat = automatic.hintFormat;
    if (Settings->Addenda.empty()) Settings->Addenda = automatic.addenda;
    AddHint = Settings->AddHint;
    HintFormat = Settings->HintFormat;
    Discard = Settings->Discard;
    LinkedHelp = Settings->LinkedHelp;
    Addenda = Settings->Addenda;
}

int TChmToDocPDF::languageId() const {
    const std::string hex = toUtf8(LangID);
    int id = 0;
    if (hex.size() <= 2 || (!hex.starts_with("0x") && !hex.starts_with("0X"))) return 0;
    const auto [end, error] = std::from_chars(hex.data() + 2, hex.data() + hex.size(), id, 16);
    return error == std::errc() && end == hex.data() + hex.size() ? id : 0;
}

void TChmToDocPDF::OutputWord() {
    if (!m_wordStage) throw std::runtime_error("writing the Word document is not built yet");
    m_wordStage(*this);
}

}  // namespace quillet
