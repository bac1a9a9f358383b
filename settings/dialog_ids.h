#pragma once

// Control ids of the settings dialog MYDLG, shared by the resource script and the dialog code.
#define IDC_UPPER 103
#define IDC_EX 104
#define IDC_DUPNUM 105
