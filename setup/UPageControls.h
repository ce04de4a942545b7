// What every page does with the shared controls of the wizard dialog: show
// and hide them, size and fill the main text.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

// Shows or hides the controls of the dialog with these ids: the one way a
// page changes what is visible.
void ShowControls(HWND dialog, std::initializer_list<int> ids, bool show);

// Gives the main text (IDC_PAGE_TEXT) the height of the side picture's client area
// divided by divisor, keeping its position and width; this also raises it
// to the top of the z-order and shows it.
void SetTextHeight(HWND dialog, int divisor);

// The page's main text (IDC_PAGE_TEXT).
void SetPageText(HWND dialog, const std::string& text);

// The caption of a control.
void SetControlText(HWND dialog, int id, const std::string& text);
