#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace quillet::cli {

namespace {

std::atomic<bool> g_resized{true};  // read the size at first use
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void onResize(int) {
    g_resized = true;
}

// Installs the resize handler once, the first time the width is asked for.
void watchResizes() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = onResize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return ::sigaction(SIGWINCH, &action, nullptr) == 0;
    }();
    (void)installed;
}

int columnsOf(UChar32 c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    const auto category = u_charType(c);
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR)
        return 0;
    const auto width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

}  // namespace

int terminalColumns() {
    static int columns = 0;
    if (::isatty(STDERR_FILENO) != 1) return 0;
    watchResizes();
    if (g_resized.exchange(false) || columns == 0) {
        winsize size{};
        columns =
            ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    }
    return columns;
}

bool terminalResized() {
    return g_resized.load();
}

int displayColumns(std::string_view text) {
    int columns = 0;
    for (int32_t at = 0; at < static_cast<int32_t>(text.size());) {
        UChar32 c = 0;
        U8_NEXT(text.data(), at, static_cast<int32_t>(text.size()), c);
        columns += c < 0 ? 1 : columnsOf(c);
    }
    return columns;
}

std::string fitColumns(std::string_view text, int columns) {
    int used = 0;
    int32_t at = 0;
    while (at < static_cast<int32_t>(text.size())) {
        int32_t next = at;
        UChar32 c = 0;
        U8_NEXT(text.data(), next, static_cast<int32_t>(text.size()), c);
        const int width = c < 0 ? 1 : columnsOf(c);
        if (used + width > columns) break;
        used += width;
        at = next;
    }
    return std::string(text.substr(0, static_cast<std::size_t>(at)));
}

}  // namespace quillet::cli
