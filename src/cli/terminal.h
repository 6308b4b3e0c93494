// The terminal that standard error shows on: its width, kept current as the window is resized,
// and lines cut to fit it, so that a redrawn progress line never wraps.
#pragma once

#include <string>
#include <string_view>

namespace quillet::cli {

// The columns of the terminal standard error is on, read again after the window was resized;
// 0 when standard error is not a terminal.
int terminalColumns();

// Whether the window was resized since terminalColumns last read its size.
bool terminalResized();

// The columns `text` (UTF-8) takes: East Asian wide and full-width characters two, combining
// marks and control characters none, every other character one.
int displayColumns(std::string_view text);

// `text` cut after as many whole characters as fit in `columns`.
std::string fitColumns(std::string_view text, int columns);

}  // namespace quillet::cli
