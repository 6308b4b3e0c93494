#include "distill/chm_distill.h"

#include "platform/translation.h"
#include "platform/utf.h"
#include "text/html_text.h"
#include "text/paths.h"

#include <array>
#include <stdexcept>
#include <unordered_set>

namespace quillet {

namespace {

std::u16string decimal(long long n) {
    return fromUtf8(std::to_string(n));
}

}  // namespace

void TCHMDistill::report(const std::u16string& info, int persent) {
    if (FOnChange) FOnChange(info, persent);
}

void TCHMDistill::pulse() {
    // Ten times a second is quick enough for a cancel and costs nothing next to the pages.
    constexpr auto kInterval = std::chrono::milliseconds(100);
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPulse < kInterval) return;
    m_lastPulse = now;
    report(u"", 0);
}

void TCHMDistill::releaseStageData() {
    Files = {};
    NonTocicFiles = {};
    CSSFiles = {};
    m_shownFrames = {};
    m_titleEnding.clear();
    TopicList.clear();
}

void TCHMDistill::Execute() {
    // What a stage that does not finish leaves unwritten is dropped.
    struct DropUnflushed {
        WorkingFiles& files;
        ~DropUnflushed() { files.discard(); }
    } dropUnflushed{workingFiles};
    workingFiles.hold(holdLimit);
    report(tr16(QT_TRANSLATE_NOOP("quillet", "Analyzing...")), 5);
    ProcessTocLink();
    UnpackWebArchives();
    const bool fromLinks = contentsMissing();
    if (fromLinks) ContentsFromLinks();
    FillFileList();
    checkEntryCount(Files.size(), "pages");
    if (fromLinks) GatherUnlinkedPages();
    ChangeCSS();
    report(tr16(QT_TRANSLATE_NOOP("quillet", "Preparing to distill pages...")), 10);
    RemoveSame();
    NonTocFileToToc();
    checkEntryCount(List.size(), "contents entries and pages");
    GetChapterNumber();
    GetBookmark();
    List.initializeUrls();
    report(tr16(QT_TRANSLATE_NOOP("quillet", "Distilling pages...")), 15);
    DistillPages();
    ProcessTocLink2();
    workingFiles.flush();
}

void TCHMDistill::FillFileList() {
    Files.clear();
    CSSFiles.clear();
    for (std::size_t n = 0; n < List.size(); ++n) {
        TTitleList& entry = List[n];
        if (entry.Status != 0) continue;
        std::u16string page, anchor;
        SplitUrlAnchor(entry.Url, page, anchor);
        if (!workingFiles.inside(rootFolder + page, rootFolder)) continue;
        Files.add(rootFolder + page, &entry);
    }
    // Following links may add pages elsewhere, never to Files, so the walk is stable.
    for (std::size_t n = 0; n < Files.size(); ++n) {
        pulse();
        GetLinkPages(Files[n].text);
    }
    // The links are judged; what they led to need not be kept.
    workingFiles.forgetLookups();
}

void TCHMDistill::NonTocFileToToc() {
    if (Discard || NonTocicFiles.empty()) return;
    TTitleList& heading = List.add();
    heading.Topic = Addenda;
    heading.Level = 0;
    heading.Status = 2;
    for (std::size_t n = 0; n < NonTocicFiles.size(); ++n) {
        pulse();
        auto& line = NonTocicFiles[n];
        std::u16string title = withoutTitleEnding(
            TrimWhiteSpace(GetHtmlTitle(workingFiles.read(line.text, rootFolder))), m_titleEnding);
        if (title.empty())
            if (const TChmTopicFile* topic = TopicList.GetItemByFilename(line.text))
                title = topic->Title3;
        TTitleList& entry = List.add();
        entry.Topic = title;
        entry.Level = 1;
        entry.Url = line.text.size() >= rootFolder.size()
                        ? line.text.substr(rootFolder.size())
                        : RelativeUrl(rootFolder + u"x", line.text);
        entry.Status = 0;
        line.object = &entry;
    }
}

void numberChapters(TTitleLists& list) {
    std::array<long long, 9> counters{};
    for (std::size_t n = 0; n < list.size(); ++n) {
        TTitleList& entry = list[n];
        if (entry.Level >= 0 && entry.Level <= 8) {
            const auto level = static_cast<std::size_t>(entry.Level);
            ++counters[level];
            for (std::size_t deeper = level + 1; deeper < counters.size(); ++deeper)
                counters[deeper] = 0;
        }
        std::u16string number;
        if (counters[0] > 0) number += decimal(counters[0]);
        number += counters[1] > 0 ? u"." + decimal(counters[1]) : u".";
        for (std::size_t k = 2; k < counters.size(); ++k)
            if (counters[k] > 0) number += u"." + decimal(counters[k]);
        entry.ChapterNumber = std::move(number);
    }
}

void TCHMDistill::GetChapterNumber() {
    numberChapters(List);
}

void TCHMDistill::GetBookmark() {
    for (std::size_t n = 0; n < List.size(); ++n)
        List[n].Bookmark = u"Bookmark" + decimal(static_cast<long long>(n));
}

void TCHMDistill::DistillPages() {
    // Each page and split part file, with the contents entry its links are judged from.
    struct Rewrite {
        std::u16string path;
        const TTitleList* base = nullptr;
    };
    std::vector<Rewrite> rewrites;
    SortedStringList<TTitleList> pages;
    for (std::size_t n = 0; n < List.size(); ++n)
        if (!List[n].Url.empty()) pages.add(List[n].Url, &List[n]);
    for (const auto& page : pages) rewrites.push_back({rootFolder + page.text, page.object});
    // The split part files get the same treatment, so that their links lead into the document
    // too. Their anchors are named after the page's own entry, as links into the page are.
    for (std::size_t n = 0; n < TopicList.size(); ++n) {
        const TChmTopicFile& topic = TopicList[n];
        if (topic.QuoteCount <= 1 || topic.Filename.size() <= rootFolder.size()) continue;
        const std::u16string page = topic.Filename.substr(rootFolder.size());
        for (int part = 0; part < topic.Bookmarks.Count(); ++part) {
            const TTitleList* base = List.GetItemByUrl(page);
            if (base == nullptr)
                base = List.GetItemByUrl(page + u"#" + topic.Bookmarks.Items(part).Name);
            if (base != nullptr) rewrites.push_back({topic.partFileName(part), base});
        }
    }

    // The files are read and written here, a batch at a time, and changed on every core in
    // between: a change reads only its page and the contents. A file named twice (in two letter
    // cases, say) starts a new batch, so that it is read again after its first change.
    constexpr std::size_t kBatchChars = std::size_t{8} << 20;
    struct Read {
        WorkingFiles::File file;
        std::u16string text;
    };
    std::vector<Read> batch;
    std::unordered_set<std::string> inBatch;
    std::size_t next = 0;
    while (next < rewrites.size()) {
        batch.clear();
        inBatch.clear();
        std::size_t chars = 0;
        const std::size_t first = next;
        while (next < rewrites.size() && chars < kBatchChars) {
            pulse();
            WorkingFiles::File file = workingFiles.locateToWrite(rewrites[next].path, rootFolder);
            if (!inBatch.insert(file.key).second) break;
            std::u16string text = workingFiles.read(file);
            chars += text.size();
            batch.push_back({std::move(file), std::move(text)});
            ++next;
        }
        orderedParallel(
            batch.size(), threads,
            [&](std::size_t k) {
                return StyleNormaliser(ChangeUrlBookmark(batch[k].text, *rewrites[first + k].base));
            },
            [&](std::size_t k, std::u16string&& text) {
                pulse();
                std::u16string().swap(batch[k].text);
                workingFiles.write(text, batch[k].file);
            });
    }
}

}  // namespace quillet
