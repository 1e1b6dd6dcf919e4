// The menu commands of a symbol editor window in front: Save Symbol into the
// open library, Save Symbol As under a name asked for, and Clear; the menu
// state that enables them; and the opening of the current library symbol
// from the sheet palette's preview.
//
//   InstallSymbolEditorCommands();   // start-up, after the built-in handlers
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"

struct SchematicMenuState;

void InstallSymbolEditorCommands();
// The texts of a symbol editor's window for Hide/Show text (false: not one
// of its windows).
struct PinTextContext;
bool SymbolWindowTexts(WindowRef window, PinTextContext* context);
// What the File menu needs to know of a symbol editor in front (kind 102).
void GatherSymbolEditorMenuState(int16_t kind, WindowRef front, SchematicMenuState* state);
