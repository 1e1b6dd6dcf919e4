// The about box (command 32050), the name a footprint is saved under in a
// library, and the question how a library is printed.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

enum : int32_t {
  kAboutBoxDialogId = 1040,
  kFootprintSaveNameDialogId = 1008,
};

// The about box's texts.
inline constexpr const char kProductTitle[] = "Quorl Lamina";
inline constexpr const char kVersionText[] = "2.5.0_17 for MSWin 98/ME/XP/NT/2K";

// Dialog 1040; a key or a click anywhere closes it. The item that ended it.
int16_t ShowAboutBox();
// Dialog 1008: the name (cut to 17 characters) under the prompt. A non-empty
// name confirmed with "Save" replaces *name (a length-prefixed string) and
// gives 1; otherwise 0 and *name is kept. With findMode button 1 reads
// "Find" and the "Search all libraries" box shows (remembered).
int16_t AskFootprintSaveName(unsigned char* name, const char* prompt, uint8_t findMode);
// The library print question (dialog 310) for the library's name: 1 names
// only, 2 the entire library, 3 cancel (also Escape and the close box).
int16_t AskPrintLibraryContents(ConstStringPtr libraryName);
