// Resource and control ids of the wizard dialog. Plain macros: the resource
// compiler reads this header as well as the code.
#pragma once

// Resources of the setup program's wizard.
#define IDD_WIZARD 1          // dialog template
#define IDB_SIDE_PICTURE 1    // the picture left of the pages
#define IDI_WIZARD 1          // the dialog's icon

// Controls of the wizard dialog, in template order. Cancel is IDCANCEL (2).
#define IDC_CHECK_LIST 1013      // install-item check list
#define IDC_FOLDER_EDIT 1010     // destination folder
#define IDC_BROWSE 1002          // opens the folder browser
#define IDC_BACK 1001            // "< &Back"
#define IDC_NEXT 1000            // "&Next >"
#define IDC_PICTURE 501          // side picture (IDB_SIDE_PICTURE)
#define IDC_PAGE_TEXT 256        // the page's main text
#define IDC_FOLDER_FRAME 258     // group box "Destination Folder"
#define IDC_PROGRESS_FRAME 261   // group box around the progress display
#define IDC_PROGRESS_BAR 1009    // install progress
#define IDC_STATUS_TEXT 260      // caption of the current install step
