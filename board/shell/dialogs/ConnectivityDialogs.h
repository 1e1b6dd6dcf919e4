// The shell's side of the connectivity engine: the combine question of a net
// merge, and the installation of the services the engine calls through the
// hooks of board/database/connectivity/ConnectivityHooks.h and ShellHooks.h.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// Dialog 304 "Combining Options".
constexpr int32_t kCombineChoiceDialogId = 304;

// Which of two names survives: item 4 shows the message, buttons 2 and 3 the
// names (cut to 17 characters). 0 cancelled (item 1 "Cancel", Escape or the
// close box; Escape would otherwise press button 2, the first name),
// 1 the first name, 2 the second.
int16_t AskCombineChoice(ConstStringPtr message, ConstStringPtr firstName, ConstStringPtr secondName);

// Points the connectivity hooks at the shell's alerts, questions and
// dialogs, the busy cursor and the document option "Auto Naming of Nets"
// (start-up calls it; tests too). It is the one installer of the database's
// alerts, questions and busy cursor; the report batch is InstallLogHooks',
// the design window's focus the editing code's.
void InstallConnectivityHooks();
