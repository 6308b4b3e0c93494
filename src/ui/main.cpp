// quillet-gui: the desktop windows. `quillet-gui [FILE.chm]` opens the main window with FILE.chm
// as the source; --help and --version answer in the terminal, without a display. A hidden option,
// --screenshot FOLDER [FILE.chm], shows the windows one after another and saves each as a PNG
// picture in FOLDER (the README's pictures).

#include "i18n/language.h"
#include "platform/translation.h"
#include "ui/headings_dialog.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"
#include "ui/register_engines.h"
#include "ui/texts.h"

#include "quillet/version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileOpenEvent>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

using quillet::ui::TfrmHeadings;
using quillet::ui::TfrmMain;
using quillet::ui::TfrmProgress;

void save(QWidget& window, const QString& path) {
    if (!window.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Main window, heading styles dialog, then the progress window part-way through a conversion of
// `helpFile` into `folder`/screenshot.docx.
void takeScreenshots(TfrmMain& window, const QString& folder, const QString& helpFile) {
    QDir().mkpath(folder);
    const QDir out(folder);
    if (!helpFile.isEmpty()) {
        window.edtSourceFile->setText(QFileInfo(helpFile).absoluteFilePath());
        window.edtPDF->setText(out.absoluteFilePath(QStringLiteral("screenshot.docx")));
    }
    window.openFile = [](const QString&) {};
    window.Action1Update();
    QTimer::singleShot(300, &window, [&window, out, helpFile] {
        save(window, out.filePath(QStringLiteral("main-window.png")));
        QTimer::singleShot(0, &window, [out] {
            auto* headings = qobject_cast<TfrmHeadings*>(QApplication::activeModalWidget());
            if (headings == nullptr) return;
            QTimer::singleShot(200, headings, [headings, out] {
                save(*headings, out.filePath(QStringLiteral("heading-styles.png")));
                headings->reject();
            });
        });
        window.btnHeadingStylesClick();
        if (helpFile.isEmpty()) {
            window.close();
            return;
        }
        window.onProgressShown = [out](TfrmProgress& progress) {
            auto* poll = new QTimer(&progress);
            QObject::connect(poll, &QTimer::timeout, &progress, [poll, &progress, out] {
                const bool finished = progress.btnCancel->text() !=
                                      quillet::ui::qtr(QT_TRANSLATE_NOOP("quillet", "取消"));
                if (progress.Gauge1->percent() >= 20 || finished) {
                    poll->stop();
                    save(progress, out.filePath(QStringLiteral("progress-window.png")));
                    if (finished)
                        progress.btnCancel->click();
                    else {
                        auto* wait = new QTimer(&progress);
                        QObject::connect(wait, &QTimer::timeout, &progress, [&progress] {
                            if (progress.btnCancel->text() !=
                                quillet::ui::qtr(QT_TRANSLATE_NOOP("quillet", "取消")))
                                progress.btnCancel->click();
                        });
                        wait->start(50);
                    }
                }
            });
            poll->start(5);
        };
        window.btnConvertClick();
        QFile::remove(out.filePath(QStringLiteral("screenshot.docx")));
        window.close();
    });
}

// Takes the files the desktop asks the running program to open, as drops.
class FileOpenFilter : public QObject {
public:
    explicit FileOpenFilter(TfrmMain& window) : m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FileOpen) return QObject::eventFilter(watched, event);
        m_window.openGivenFile(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }

private:
    TfrmMain& m_window;
};

// What the command line asks of the windows.
struct Arguments {
    QString helpFile;          // FILE.chm; empty when none is given
    QString screenshotFolder;  // --screenshot FOLDER; empty when not asked for
};

constexpr int kExitUsage = 2;

constexpr const char* kHelp = QT_TRANSLATE_NOOP(
    "quillet",
    "Usage: quillet-gui [FILE.chm]\n"
    "       quillet-gui --help | --version\n"
    "\n"
    "Opens Quillet's window, which converts a compiled HTML Help file (.chm) into a Word\n"
    "document (.docx or .doc) or a PDF. FILE.chm, when given, is the help file to convert.\n"
    "The command `quillet` converts without a window (see quillet --help).\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.\n");

// The options QApplication takes out of the command line itself (QGuiApplication's, the X11
// platform's, QApplication's): accepted here and left to it.
// clang-format off
constexpr const char* kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
    "display", "geometry", "name", "title", "visual", "ncols", "cmap", "inputstyle", "im",
    "style", "stylesheet",
};
// clang-format on
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Reads the command line before anything needs a display, so that the help, the version and a
// mistake are answered in a terminal without one. Fills `arguments` and returns nothing when the
// windows are to open; otherwise writes the answer and returns the exit code.
std::optional<int> readArguments(int argc, char* argv[], Arguments& arguments) {
    QStringList words;
    for (int i = 0; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // Qt's options are words after one dash ("-platform"), as are -h and -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QString(),
                                  QStringLiteral("FOLDER"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(screenshot);
    for (const char* name : kQtValueOptions)
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("VALUE")));
    for (const char* name : kQtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    const auto usageError = [](const QString& error) {
        std::fprintf(
            stderr, "quillet-gui: %s %s\n", qPrintable(error),
            quillet::trText(QT_TRANSLATE_NOOP("quillet", "See quillet-gui --help.")).c_str());
        return kExitUsage;
    };
    if (!parser.parse(words)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(quillet::trText(kHelp).c_str(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("quillet-gui %s\n", QUILLET_VERSION);
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return usageError(QString::fromStdString(quillet::trText(
            QT_TRANSLATE_NOOP("quillet", "Only one help file can be opened at a time."))));
    arguments.helpFile = files.value(0);
    arguments.screenshotFolder = parser.value(screenshot);
    return std::nullopt;
}

}  // namespace

// Under LeakSanitizer: fontconfig keeps its caches until the process ends, and cairo 768 bytes of
// each PDF that embeds a subset of a CFF-based font (Noto CJK); no fault of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libcairo.so.2\n";
}

int main(int argc, char* argv[]) {
    // The language first: the command line's answers are in it too.
    const quillet::i18n::Language language = quillet::i18n::chooseLanguage();
    quillet::i18n::useLanguage(language);
    Arguments arguments;
    if (const std::optional<int> exitCode = readArguments(argc, argv, arguments)) return *exitCode;

    QApplication app(argc, argv);
    quillet::i18n::useLanguage(language);  // now for Qt's own tr() as well
    QApplication::setApplicationName(QStringLiteral("quillet"));
    QApplication::setApplicationDisplayName(quillet::ui::AppName);
    QApplication::setDesktopFileName(QStringLiteral("quillet"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillet")));
    quillet::ui::registerEngines();

    TfrmMain window;
    window.show();
    // The desktop asks a running program to open a file with this event on some systems.
    FileOpenFilter fileOpen(window);
    app.installEventFilter(&fileOpen);
    if (!arguments.screenshotFolder.isEmpty())
        takeScreenshots(window, arguments.screenshotFolder, arguments.helpFile);
    else if (!arguments.helpFile.isEmpty())
        window.openGivenFile(arguments.helpFile);  // the file manager's "Open with Quillet"
    return QApplication::exec();
}
