// The editor's information, naming, checking and saving routines put in
// place: the window's hooks, the read-outs' editor window, the library's
// save of the editor, and the editor's part of the Edit and Utilities menus.
#include "board/editing/window/StatusReadouts.h"
#include "board/footprints/editor/EditorTextEntry.h"
#include "board/footprints/editor/ElementInfo.h"
#include "board/footprints/editor/FootprintCheck.h"
#include "board/footprints/editor/FootprintNaming.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "board/footprints/editor/FootprintSave.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/shell/app/MenuHandlerChain.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/footprints/hooks/FootprintHooks.h"

namespace {

constexpr uint16_t kFootprintLabelsCommand = 2342;
constexpr uint16_t kVerifyDesignCommand = 3704;

uint8_t EditorCommand(MenuCommandContext* c) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (c->kind != kFootprintWindowKind || !editor) return 0;
  switch (c->id) {
    case kFootprintLabelsCommand:
      EditFootprintText(editor);
      return 1;
    case kVerifyDesignCommand:
      if (!gDesignDefaults || !MaintenanceUtilitiesDialog(gDesignDefaults->validateOptions)) return 1;
      MarkPreferencesDirty(kPrefsDefaultsBit);
      // The editor's idle pass runs the check and clears the request.
      gFootprintCheckRequested = 1;
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void InstallFootprintEditorInfo() {
  FootprintEditorHooks& hooks = gFootprintEditorHooks;
  hooks.updateElementInfo = UpdateElementInfo;
  hooks.hideElementInfo = HideElementInfo;
  hooks.showCoordinates = ShowCursorCoordinates;
  hooks.commitTextEntry = CommitEditorTextEntry;
  hooks.editFootprintText = EditFootprintText;
  hooks.assignName = AssignFootprintName;
  hooks.verify = VerifyFootprint;
  hooks.markDegenerateElements = MarkDegenerateElements;
  hooks.save = SaveFootprintEditor;
  hooks.toggleCoordinateDisplay = ToggleRelativeReadout;
  gBoardEditingHooks.editorReadoutWindow = EditorReadoutWindow;
  gFootprintPaletteServices.showLayerName = ShowLayerName;
  gFootprintPaletteServices.showElementInfo = ShowElementInfo;
  gFootprintHooks.saveSymbolToLibrary = SaveSymbolToLibrary;
  MenuHandlerChain<2300, EditorCommand>::PutInFront();
  MenuHandlerChain<3700, EditorCommand>::PutInFront();
}
