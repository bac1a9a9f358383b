#include "settings/dialog.h"

// Native builds have no window system to show the dialog in; the entry still answers as the
// host expects.
int InputConfig(HWND, HINSTANCE) noexcept {
    return 1;
}
