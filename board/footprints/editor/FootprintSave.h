// Saving the footprint editor's footprint into the current channel's library
// and closing the editor with its save question.
//
//   SaveFootprintEditor(editor);  // close box, File > Close: asks when modified
//
// InstallFootprintEditorInfo puts the editor's save behind the library's
// SaveEditorToLibrary (File > Save and Save As reach it), and the editor's
// part of Edit > "Footprint Labels..." and Utilities > "Verify Current
// Design" in front of their menus' handlers.
#pragma once

#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/footprints/library/LibraryFormat.h"

// The message of a save refused because the check before saving mended
// something.
inline constexpr const char kAutoCheckFixedMessage[] =
    "During the footprint auto-check errors were detected and fixed. Please re-inspect the part "
    "prior to saving again.";

// gFootprintEditor's footprint into the current channel's library (through
// SaveFootprintToLibrary): its directory entry when it still has one, else a
// new entry under the name asked for. True when saved; the editor is then
// unmodified and named.
bool SaveSymbolToLibrary(bool saveAs);
// The directory entry's view settings as the editor has them.
StoredPlbEntry EditorEntryView(const FootprintEditorRecord* editor);
// The save question and the save of a close: false when the close is
// refused (cancelled, or the save failed).
bool AskAndSaveBeforeClose(FootprintEditorRecord* editor);
// The close box and File > Close: the question and save above, then the
// editor is disposed, or the close is refused.
void SaveFootprintEditor(FootprintEditorRecord* editor);
