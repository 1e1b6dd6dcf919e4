// The editor's information routines put in place: the read-outs' editor
// window, and the editor's part of the Edit and Utilities menus.
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/window/StatusReadouts.h"
#include "board/footprints/editor/EditorTextEntry.h"
#include "board/footprints/editor/ElementInfo.h"
#include "board/footprints/editor/FootprintCheck.h"
#include "board/footprints/editor/FootprintNaming.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "board/footprints/editor/FootprintSave.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"

namespace {

// Each command is registered below with the group whose number it falls in: 2342 with 2300 and
// 3704 with 3700.
constexpr uint16_t kFootprintLabelsCommand = 2342;
constexpr uint16_t kVerifyDesignCommand = 3704;

// Answers 1 when the command is dealt with and 0 when it is not the editor's: another window kind
// in front, no current editor, or an id outside the two cases.
uint8_t EditorCommand(MenuCommandContext* c) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (c->kind != kFootprintWindowKind || !editor) return 0;
  switch (c->id) {
    case kFootprintLabelsCommand:
      EditFootprintText(editor);
      return 1;
    case kVerifyDesignCommand:
      // A cancelled dialog, or no defaults to edit, still answers 1: the command counts as
      // handled, but no check is requested.
      if (!gDesignDefaults || !MaintenanceUtilitiesDialog(gDesignDefaults->validateOptions)) return 1;
      // The dialog was given the defaults' own options, so an accepted one leaves preferences that
      // need writing.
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
  gBoardEditingHooks.editorReadoutWindow = EditorReadoutWindow;
  // One handler can serve both groups because it chooses by command id, not by the group that
  // called it.
  MenuGroupHandlers(2300).PutInFront("footprint editor info", EditorCommand);
  MenuGroupHandlers(3700).PutInFront("footprint editor info", EditorCommand);
}
