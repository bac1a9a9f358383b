#pragma once

#include "platform/win32.h"

// The host's configuration entry: runs the settings dialog MYDLG from dll_hinst, owned by hwnd,
// and saves the edited settings on OK. Native builds have no window system and show nothing.
// Returns 1 whatever happens.
int InputConfig(HWND hwnd, HINSTANCE dll_hinst) noexcept;
