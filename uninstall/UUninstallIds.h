// Resource and control ids of the uninstaller. Plain macros: the resource
// compiler reads this header as well as the code.
#pragma once

// Resources of the uninstaller.
#define IDD_UNINSTALL 1            // the "UnInstall Wizard" dialog
#define IDB_UNINSTALL_PICTURE 1    // the picture left of the texts
#define UNINSTALL_ICON_NAME "MAINICON"  // the dialog's icon, a named resource

// Controls of the dialog, in template order. The replay's progress
// (TDialogProgress) drives the text area, the status label, the group
// frame, the bar and both buttons by these ids.
#define IDC_UNINSTALL_START 1000     // "&Start", the default button
#define IDC_UNINSTALL_CANCEL 2       // "&Cancel" (IDCANCEL: also Esc and the close box)
#define IDC_UNINSTALL_PICTURE 501    // the side picture (IDB_UNINSTALL_PICTURE)
#define IDC_UNINSTALL_TEXT 256       // the text area
#define IDC_UNINSTALL_GROUP 261      // frame around the status label and the bar
#define IDC_UNINSTALL_PROGRESS 1009  // the progress bar
#define IDC_UNINSTALL_STATUS 260     // the status label
