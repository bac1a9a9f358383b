// The settings dialog MYDLG: shows the stored settings and saves the edited texts on OK, by the
// same text rules as the settings file.

#include "settings/dialog.h"

#include "platform/win32.h"
#include "settings/dialog_ids.h"
#include "settings/number_text.h"
#include "settings/settings.h"

namespace {

// Keeps no state between messages: the edits hold the texts, each message its own Settings.
// The edits are the keys of the settings table that name a control.
INT_PTR CALLBACK ConfigDialogProc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
    char text[kSettingTextSize];
    switch (message) {
        case WM_INITDIALOG: {
            Settings s;
            LoadSettings(s);
            for (const SettingKey& key : kSettingKeys) {
                if (key.control == 0) continue;
                WriteSetting(key, s, text);
                SetDlgItemTextA(dlg, key.control, text);
            }
            return TRUE;  // focus goes to the first tab stop, the white-point edit
        }
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDOK: {
                    Settings s = DefaultSettings();
                    for (const SettingKey& key : kSettingKeys) {
                        if (key.control == 0) continue;
                        GetDlgItemTextA(dlg, key.control, text, sizeof text);
                        ReadSetting(key, text, s);
                    }
                    SaveSettings(s);
                    EndDialog(dlg, IDOK);
                    return FALSE;
                }
                case IDCANCEL:
                    EndDialog(dlg, IDCANCEL);
                    return FALSE;
            }
            return FALSE;
    }
    return FALSE;
}

}  // namespace

int InputConfig(HWND hwnd, HINSTANCE dll_hinst) noexcept {
    DialogBoxParamA(dll_hinst, "MYDLG", hwnd, ConfigDialogProc, 0);
    return 1;
}
