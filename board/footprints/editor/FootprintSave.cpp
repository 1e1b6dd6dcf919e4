/*
 * Gathers the editor record into the form the library stores, writes it to the working channel's
 * library, and runs the save question when an editor closes. The save itself works on
 * gFootprintEditor, so the close path makes its own editor current for as long as it runs. A save
 * goes through the auto-check, the collecting of elements and texts, the naming and the write, and
 * the editor is marked unmodified once the write has succeeded. The editor remembers its directory
 * entry together with the library's creation time, since the entry has a meaning in that library
 * alone.
 */
#include "board/footprints/editor/FootprintSave.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/footprints/editor/EditorTextEntry.h"
#include "board/footprints/editor/FootprintCheck.h"
#include "board/footprints/editor/FootprintEditorCommands.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/footprints/editor/FootprintNaming.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFile.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/NamingDialogs.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/ui/Windows.h"

namespace {

// The editor in front of the save: gFootprintEditor while it runs.
class CurrentEditor {
 public:
  explicit CurrentEditor(FootprintEditorRecord* editor) : previous_(gFootprintEditor) { gFootprintEditor = editor; }
  ~CurrentEditor() { gFootprintEditor = previous_; }
  // A copy would put the previous editor back a second time, at the end of its own scope.
  CurrentEditor(const CurrentEditor&) = delete;
  CurrentEditor& operator=(const CurrentEditor&) = delete;

 private:
  FootprintEditorRecord* previous_;
};

// Takes the element handle, text list head and string pool as they stand, without duplicating what
// they refer to, so the result goes stale when those lists change.
LibraryFootprint EditorFootprint(const FootprintEditorRecord* editor) {
  LibraryFootprint footprint;
  footprint.classId = editor->classId;
  if (IsValidHandle(editor->footprintObject)) {
    const DesignObject object = *HandleAs<DesignObject>(editor->footprintObject);
    std::memcpy(footprint.objectFlags, object.flags, sizeof footprint.objectFlags);
    footprint.elements = object.elements;
    // Without a valid element handle the count is 0, whatever the object says, and the save then
    // takes its path for a footprint without elements.
    footprint.elementCount = IsValidHandle(object.elements) ? object.elementCount : 0;
  }
  footprint.origin = editor->rulerOrigin;
  footprint.texts = editor->textListHead;
  footprint.styles = editor->textStyles;
  footprint.defaultStyle = editor->currentTextStyle;
  footprint.pool = editor->stringPool;
  footprint.gridStep = int16_t(editor->gridStep);
  footprint.drawStyle = editor->elementDrawStyle;
  return footprint;
}

// name is a Pascal string: byte 0 is the length, cut to kFootprintNameLimit before the text is
// copied. The window title shows the cut name, converted from Windows-1252 to UTF-8.
void SetEditorTitle(FootprintEditorRecord* editor, const unsigned char* name) {
  const uint8_t length = std::min<uint8_t>(name[0], kFootprintNameLimit);
  editor->footprintName[0] = length;
  std::memcpy(editor->footprintName + 1, name + 1, length);
  if (editor->window && IsValidWindow(editor->window))
    SetWTitle(editor->window, Win1252ToUtf8(PStrToString(editor->footprintName)));
}

std::string EditorTitle(const FootprintEditorRecord* editor) {
  if (editor->window && IsValidWindow(editor->window)) return GetWTitle(editor->window);
  return Win1252ToUtf8(PStrToString(editor->footprintName));
}

}  // namespace

StoredPlbEntry EditorEntryView(const FootprintEditorRecord* editor) {
  StoredPlbEntry view{};
  view.classId = editor->classId;
  StoreLayerSet(view.layerSet, FootprintLayerSet(editor));
  view.gridStep = editor->gridStep;
  view.storedViewWords[0] = editor->storedViewWords[0];
  view.storedViewWords[1] = editor->storedViewWords[1];
  // The stored origin is vertical first, then horizontal.
  view.viewOrigin[0] = editor->viewOrigin.v;
  view.viewOrigin[1] = editor->viewOrigin.h;
  view.zoomLevel = editor->zoomLevel;
  view.windowFrame = editor->windowFrame;
  std::memcpy(view.visibleLayers, editor->visibleLayers, 4);
  std::memcpy(view.visibleLayerLong, editor->visibleLayerWords.longWord, 4);
  view.visibleLayerWord = editor->visibleLayerWords.word;
  view.lineWidth = editor->lineWidth;
  view.options[0] = editor->snapToGridFlag;
  view.options[1] = editor->gridShown;
  view.options[2] = editor->rulersShown;
  view.traceGridStep = editor->traceGridStep;
  view.gridStep2 = editor->gridStep;
  view.gridsLinked[0] = editor->gridsLinked;
  std::memcpy(view.layerTable, editor->layerTable, sizeof view.layerTable);
  return view;
}

bool SaveSymbolToLibrary(bool saveAs) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return false;
  if (NeedsCheckBeforeSave(editor) && VerifyFootprint(editor)) {
    ShowErrorAlert(kAutoCheckFixedMessage);
    return false;
  }
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!ChannelHasLibrary(channel)) return false;
  LibraryFootprint footprint = EditorFootprint(editor);
  const StoredPlbEntry view = EditorEntryView(editor);
  // A footprint without elements is refused before a name is asked for.
  if (footprint.elementCount < 1) return SaveFootprintToLibrary(footprint, editor->footprintName, view, nullptr);
  OptimizeTextRecords(kFootprintWindowKind);
  // Collected again because OptimizeTextRecords works on the text records, and the list head,
  // styles and pool taken above may no longer match.
  footprint = EditorFootprint(editor);
  Str255 name;
  std::memcpy(name, editor->footprintName, size_t(editor->footprintName[0]) + 1);
  if (saveAs || BitTst(editor->editorFlags, kEditorNameUnassignedBit)) {
    if (!AskFootprintSaveName(name, "Save Symbol As:", 0)) return false;
    SetEditorTitle(editor, name);
    // With no entry to write over, the save makes a new one under the new name.
    editor->libraryEntry = nullptr;
  }
  channel = WorkingLibraryChannel();
  // If the library now in the channel has another creation time than the one the entry came from,
  // the pointer does not belong to it and the footprint is saved as a new entry.
  if (editor->libraryIdentity != channel->header.creationTime) editor->libraryEntry = nullptr;
  PlbEntry* entry = editor->libraryEntry;
  if (!SaveFootprintToLibrary(footprint, editor->footprintName, view, &entry)) return false;
  editor->libraryEntry = entry;
  editor->libraryIdentity = WorkingLibraryChannel()->header.creationTime;
  SetEditorModified(editor, false);
  BitClr(editor->editorFlags, kEditorNameUnassignedBit);
  return true;
}

bool AskAndSaveBeforeClose(FootprintEditorRecord* editor) {
  if (!editor) return true;
  CurrentEditor current(editor);
  // Text still being typed is committed before the question, so a save that follows works on the
  // finished text.
  if (editor->textEntry && editor->toolMode == kEditorTextMode) CommitFootprintTextEntry(editor);
  StoreFootprintLayerSet(editor, FootprintLayerSet(editor));
  uint8_t save = 0;
  bool proceed = true;
  // The question names the footprint as its window's title does ("New
  // Symbol 1" before it has a name): a quit asks about each editor in turn.
  if (IsEditorModified(editor)) proceed = AskSaveBeforeClose(&save, EditorTitle(editor));
  StoreFootprintViewState();
  // A failed save makes proceed false, just as a cancelled question does, and the editor stays
  // open. With proceed true and save 0 it closes unsaved.
  if (proceed && save) {
    proceed = SaveEditorToLibrary(false);
    MarkLibraryListChanged();
  }
  return proceed;
}

void SaveFootprintEditor(FootprintEditorRecord* editor) {
  if (!editor) return;
  if (!AskAndSaveBeforeClose(editor)) {
    CancelWindowClose();
    return;
  }
  DisposeFootprintEditor(editor);
  // The count is read after the dispose, so closing the last editor is what installs the menu bar.
  if (gFootprintEditorCount == 0) gBoardEditingHooks.installMenuBarForTool(-1, 0, 0);
}
