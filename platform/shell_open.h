// The desktop's "open" verb (xdg-open) and its open-file dialog (zenity or
// kdialog, whichever is found on PATH first).
#pragma once

#include <cstddef>

// Opens a folder or file with the desktop's handler, without waiting for it.
// 1 when the handler was started.
int QvShellOpen(const char* path);

// Shows the open-file dialog. 1: out holds the chosen file (it exists);
// 0: nothing chosen, or a choice too long for out (refused, never cut);
// -1: no dialog program is installed (the caller offers a path field).
// filterName/filterPatterns: one filter, e.g. "ROM (*.sfc)" and "*.sfc *.smc";
// an "All files" filter follows it.
int QvFileDialog(const char* title, const char* filterName, const char* filterPatterns, char* out, size_t outSize);
