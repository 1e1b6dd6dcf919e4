// The About box: the logo every program's About box shows in its item 1 (a
// user item drawn on opening and on every update), its title in item 2 and
// its version in item 3; a key or a click anywhere closes it.
//
//   ShowAboutDialog(kAboutBoxDialogId, flags, "Quorl Lamina", "Ver. 2.5.0");
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/Dialogs.h"

// Draws the logo picture into the rectangle of the dialog's item 1.
void DrawAboutLogo(DialogRef dialog);

// Runs the About dialog of that id; the item that ended it (1).
int16_t ShowAboutDialog(int32_t id, uint32_t flags, std::string_view title, std::string_view version);
