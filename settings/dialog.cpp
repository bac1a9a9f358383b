// The settings dialog MYDLG: shows the stored settings and saves the edited texts on OK, by the
// same text rules as the settings file.

#include "settings/dialog.h"

#include "platform/win32.h"
#include "settings/dialog_ids.h"
#include "settings/number_text.h"
#include "settings/settings.h"

namespace {

void ShowDouble(HWND dlg, int id, double value) {
    char text[kSettingTextSize];
    DoubleToText(value, text);
    SetDlgItemTextA(dlg, id, text);
}

double ReadDouble(HWND dlg, int id) {
    char text[kSettingTextSize];
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return TextToDouble(text);
}

// Keeps no state between messages: the edits hold the texts, each message its own Settings.
INT_PTR CALLBACK ConfigDialogProc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            Settings s;
            LoadSettings(s);
            ShowDouble(dlg, IDC_UPPER, s.upper);
            ShowDouble(dlg, IDC_EX, s.ex);
            char text[kSettingTextSize];
            IntToText(s.dupnum, text);
            SetDlgItemTextA(dlg, IDC_DUPNUM, text);
            return TRUE;  // focus goes to the first tab stop, the white-point edit
        }
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDOK: {
                    Settings s;
                    s.upper = ReadDouble(dlg, IDC_UPPER);
                    s.ex = ReadDouble(dlg, IDC_EX);
                    char text[kSettingTextSize];
                    GetDlgItemTextA(dlg, IDC_DUPNUM, text, sizeof text);
                    s.dupnum = TextToInt(text);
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
