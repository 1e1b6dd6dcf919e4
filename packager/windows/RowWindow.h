// Row windows: one section's class ID and pin-swap pairs, or one hidden
// connection's net name and pins, edited in a window of its own. The head
// holds the class ID or the net name, the input rows below one pair or one
// pin each, with always one more row to type into. What was typed reaches
// the package record when the window closes or its package window commits.
//
//   OpenRowWindow(packageWindow, package, 3, "DIP14");    // section C
//   OpenRowWindow(packageWindow, package, -1, "DIP14");   // hidden connection 1
//   ...
//   CommitRowWindows(packageWindow);                       // at the package's commit
#pragma once

#include <string>

#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

namespace packager {

// rowNumber n > 0: section n; -n: hidden connection n.
WindowRef OpenRowWindow(WindowRef packageWindow, Handle package, int rowNumber, const std::string& packageTitle);
// Writes what each row window of the package window holds into the package.
// True when one of them had changes.
bool CommitRowWindows(WindowRef packageWindow);
bool RowWindowsModified(WindowRef packageWindow);
// False when one of them refused (a question answered Cancel).
bool CloseRowWindows(WindowRef packageWindow, bool ask);
// The row was deleted in the package window: its window closes without
// questions and the windows of later rows of that list move up.
void RowDeleted(WindowRef packageWindow, int rowNumber);
// Section `from` became section `to` (1-based): the section windows follow
// their sections, so each still edits the section it shows.
void SectionMoved(WindowRef packageWindow, int from, int to);
void RetitleRowWindows(WindowRef packageWindow, const std::string& packageTitle);

// Keys typed into a row window (true when accepted): Return becomes TAB;
// Backspace, TAB and the horizontal arrows pass; the comma, DEL and Ctrl keys
// are refused, as is a key past the field's limit (10 for a class ID, 17 for
// net names and pins) and anything but a digit in a class ID.
bool RowKeyAccepted(bool classIdField, int16_t key, bool control, int32_t length, int32_t selected);

// What tests read: the head's text and an input row field's.
std::string RowWindowFieldText(WindowRef rowWindow, int16_t field);  // 0: the head's field

}  // namespace packager
