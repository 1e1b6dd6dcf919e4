// The message that tells the user a text was cut to a length limit. Trimming,
// blanks turned into underscores and the limit itself are the shell's
// (board/shell/support/NameText.h); upper-casing and the 17 characters of net
// names the database's (UpperCaseName, CopyNameMax17 in
// board/database/records/BoardPredicates.h).
//
//   if (LimitStringLength(name, 17) && !AskCutStringLength(false, name)) return;
#pragma once

#include <cstdint>

#include "board/shell/support/NameText.h"
#include "platform/core/Types.h"

// "The number of characters has been reduced to * <text> * for this
// operation.": with informOnly shown as an error alert (1); otherwise asked
// with " Do you wish to continue?" and the buttons "YES" and "NO" (1 for YES).
uint8_t AskCutStringLength(bool informOnly, ConstStringPtr text);
