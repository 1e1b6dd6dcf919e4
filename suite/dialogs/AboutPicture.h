// The About box's picture: the logo every program's About box shows in its
// item 1, a user item that the dialog draws on opening and on every update.
//
//   case kDialogInit:
//   case kDialogUpdate:
//     DrawAboutLogo(dialog);
#pragma once

#include "platform/ui/Dialogs.h"

// Draws the logo picture into the rectangle of the dialog's item 1.
void DrawAboutLogo(DialogRef dialog);
