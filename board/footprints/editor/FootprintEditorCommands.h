// The footprint editor's cases of the shell's commands: File > New, Open,
// Close, Save and Save As while library mode is on or an editor is in front,
// the Edit menu's Undo, the dispatcher's settings of the editor, the Scale
// menu and the packing of the editor's texts. The shell reaches them through
// its hooks, which InstallEditorShellHooks points here.
#pragma once

#include "board/footprints/editor/FootprintEditorRecord.h"

void InstallEditorShellHooks();

// File > New in library mode: a new, empty footprint in a new editor in
// front. False when none could be opened.
bool NewFootprintEditorCommand();
// File > Open in library mode: the editor on the channel's selected
// footprint, in front.
bool OpenFootprintEditorCommand();
// File > Save (saveAs: Save As) with the editor in front: the open text
// entry committed, the current text deselected, the view state stored, the
// footprint saved into the current channel's library.
void SaveFootprintEditorCommand(bool saveAs);
// Whether gFootprintEditor edits a footprint of the current channel's open
// library (the library's identity is the one the editor was opened from).
bool EditorFromChannelLibrary();
// The editor's window frame and view into its directory entry and the defaults.
void StoreFootprintViewState();
