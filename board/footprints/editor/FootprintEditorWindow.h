// The footprint editor's windows: making an editor (a new footprint, or the
// selected footprint of the current library channel), its message procedure
// with the idle pass and the keys, activation, and disposal.
//
//   FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);  // "New Symbol n"
//   if (!editor) return;   // the INT channel is current, or three editors are open
//   ...
//   DisposeFootprintEditor(editor);   // its pool, window, texts and footprint go
#pragma once

#include <cstdint>

#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/library/LibraryFile.h"

// The editor's share of a creation by tool in its window, handed down with it:
//   CreateByTool(&start, &end, kFootprintWindowKind, false, true, false, true, &kFootprintEditorCreation);
extern const EditorCreation kFootprintEditorCreation;

// A new editor titled name (an empty name or none: "New Symbol " and its
// slot number), filled from the current channel's selected directory entry
// or from the defaults, made gFootprintEditor. None while the INT channel is
// current, when gFootprintEditorLimit editors are open, or without memory.
FootprintEditorRecord* NewFootprintEditorRecord(const unsigned char* name);
// The editor window (kind 265) with its tool palette and status bar panes;
// null, with nothing left open, when any part cannot be had.
WindowRef NewLibraryEditorWindow(Zone pool, FootprintEditorRecord* editor, std::string_view title, WindowRef* palette,
                                 WindowRef* statusBar);
// The view fields of the record from the current channel's selected entry,
// or from the defaults when there is none.
void InitFootprintEditorView(FootprintEditorRecord* editor);
// The editor on the current channel's selected footprint: brought to the
// front when one already edits it; otherwise (below the limit, and after the
// rotation question when the channel turns its footprints) a new editor with
// a copy of the footprint. The editor, or none.
FootprintEditorRecord* OpenFootprintEditorForPlacement();
// Copies a footprint as read from the library into the editor (its elements
// and texts move from the footprint's origin to the editor's datum).
bool PlaceFootprintInEditor(FootprintEditorRecord* editor, const LoadedSymbol& symbol);
// Frees the editor with its window; another editor (the front-most) becomes
// gFootprintEditor when it was the current one.
void DisposeFootprintEditor(FootprintEditorRecord* editor);
// Closes the editor as its close box does (asking to save when that is
// installed): true when it is gone.
bool CloseFootprintEditor(FootprintEditorRecord* editor);
// How many editor windows are open and the first free slot (1-based, 0 none).
int16_t FirstFreeEditorSlot();

// The message procedure of an editor window.
uint8_t FootprintEditorProc(WindowRef window, const WindowMessage* message);
// The idle pass and the keys (FootprintEditorProc calls them).
void FootprintEditorIdle(FootprintEditorRecord* editor, const WindowMessage* message);
void FootprintEditorKey(FootprintEditorRecord* editor, const WindowMessage* message);
// The cursor of the content for the editor's tool and zoom state.
int16_t EditorContentCursor(const FootprintEditorRecord* editor, bool controlHeld);
// The cursor the tool palette sets when a tool is chosen.
int16_t EditorToolCursor(const FootprintEditorRecord* editor);
void SetEditorToolCursor(FootprintEditorRecord* editor);

// Removes the selected elements with their pin texts and the selected
// reference and name texts (Backspace and Clear); the clipboard is untouched.
void DeleteEditorSelection(FootprintEditorRecord* editor);
// The editor's Copy, Cut and Paste of the scrap document, installed for the
// Edit menu (the window's Install does it).
void InstallEditorScrap();
// The elements of the editor's footprint (none without a footprint object).
DesignElement* EditorElements(const FootprintEditorRecord* editor, int16_t* count);
// The used-pin and element bit arrays from the footprint.
void MarkFootprintElementsUsed();
void MarkFootprintElementsAll();
