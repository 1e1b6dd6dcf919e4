// The Layout menu with a footprint editor in front: its grid switches and
// steps, its datum, and the move of the whole footprint onto the grid. The
// design window's Layout commands are the editing code's. Items of the Edit,
// Text, Layout and Scale menus that only a design window does say so.
#include "board/footprints/editor/EditorLayoutCommands.h"

#include "board/database/records/BoardPredicates.h"
#include "board/editing/commands/ViewCommands.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/footprints/editor/EditorTools.h"
#include "board/footprints/editor/FootprintEditorDrawing.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Menus.h"

namespace {

void SetEditorPlaceGrid(FootprintEditorRecord* editor, int32_t step) {
  if (step < 1) return;
  editor->gridStep = step;
  if (editor->gridsLinked) editor->traceGridStep = step;
  InvalidateWholeEditor(editor);
}

void SetEditorTraceGrid(FootprintEditorRecord* editor, int32_t step) {
  if (step < 1) return;
  editor->traceGridStep = step;
  editor->gridsLinked = 0;
}

// The datum snapped to the place grid, whether or not snapping is on.
Point SnappedDatum(FootprintEditorRecord* editor) {
  Point p = editor->rulerOrigin;
  const uint8_t snap = editor->snapToGridFlag;
  editor->snapToGridFlag = 1;
  SnapToGrid(&p, false);
  editor->snapToGridFlag = snap;
  return p;
}

void SetEditorDatum(FootprintEditorRecord* editor, Point p) {
  editor->rulerOrigin = p;
  SetEditorModified(editor, true);
  InvalidateWholeEditor(editor);
}

uint8_t EditorLayoutCommand(MenuCommandContext* c) {
  if (c->kind != kFootprintWindowKind) return 0;
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return 0;
  const uint16_t id = c->id;
  WindowSettings* settings = c->copy ? &c->copy->settings : nullptr;
  switch (id) {
    case 2506:
      gMetricUnits = gMetricUnits ? 0 : 1;
      for (int16_t part : {2, 3, 4}) RefreshWindowControls(c->kind, part);
      return 1;
    case 2501:
      editor->snapToGridFlag = editor->snapToGridFlag ? 0 : 1;
      return 1;
    case 2502:
      editor->gridShown = editor->gridShown ? 0 : 1;
      InvalidateWholeEditor(editor);
      return 1;
    case 2510:
      InvalidateWholeEditor(editor);
      return 1;
    case 2529:
      if (settings) {
        settings->customPlaceGrid = AskCustomValue(1, 1000, settings->customPlaceGrid, c->kind);
        SetEditorPlaceGrid(editor, settings->customPlaceGrid);
      }
      return 1;
    case 2539:
      if (settings) {
        settings->customTraceGrid = AskCustomValue(1, 1000, settings->customTraceGrid, c->kind);
        SetEditorTraceGrid(editor, settings->customTraceGrid > 0 ? settings->customTraceGrid : 100);
      }
      return 1;
    case 2541:
      editor->gridsLinked = editor->gridsLinked ? 0 : 1;
      if (editor->gridsLinked) editor->traceGridStep = editor->gridStep;
      return 1;
    case 2561:
      editor->locatorFlash = editor->locatorFlash ? 0 : 1;
      InvalidateWholeEditor(editor);
      return 1;
    case 2563: {
      // With the custom request the point becomes the datum of new
      // footprints instead.
      const bool asDefault = gSetCustomValueRequested != 0 && gDesignDefaults;
      gSetCustomValueRequested = 0;
      const Point before = asDefault ? gDesignDefaults->footprintDatum : editor->rulerOrigin;
      Point p = before;
      AskHorzVertValues(0, 32000, &p);
      if (p.h == before.h && p.v == before.v) return 1;  // cancelled or unchanged
      MarkPreferencesDirty(kPrefsDefaultsBit);
      if (asDefault)
        gDesignDefaults->footprintDatum = p;
      else
        SetEditorDatum(editor, p);
      return 1;
    }
    case 2564: {
      int16_t count = 0;
      const DesignElement* elements = EditorElements(editor, &count);
      if (editor->currentElement >= 1 && editor->currentElement <= count)
        SetEditorDatum(editor, elements[editor->currentElement - 1].point);
      return 1;
    }
    case 2565:
      SetEditorDatum(editor, SnappedDatum(editor));
      return 1;
    case 2566: {
      // The footprint moves by what snapping would move the datum; the datum
      // stays where it is.
      const Point snapped = SnappedDatum(editor);
      const Point offset{int16_t(snapped.v - editor->rulerOrigin.v), int16_t(snapped.h - editor->rulerOrigin.h)};
      if (offset.v == 0 && offset.h == 0) return 1;
      OffsetEditorElements(editor, offset, true);
      SetEditorModified(editor, true);
      return 1;
    }
    default:
      break;
  }
  if (id >= 2521 && id <= 2528) {
    SetEditorPlaceGrid(editor, LayoutGridOfItem(id));
    return 1;
  }
  if (id >= 2531 && id <= 2538) {
    SetEditorTraceGrid(editor, LayoutGridOfItem(id));
    return 1;
  }
  return 0;
}

// The text of the menu-bar item (or submenu item) carrying the command,
// without its key equivalent and mnemonic.
std::string ItemTextOfCommand(uint16_t command) {
  std::vector<MenuRef> menus = GetMenuBarMenus();
  for (size_t m = 0; m < menus.size(); ++m) {
    MenuRef menu = menus[m];
    for (int16_t i = 1; i <= CountMenuItems(menu); ++i) {
      if (int16_t sub = GetMenuItemSubmenu(menu, i))
        if (MenuRef submenu = GetMenuHandle(sub)) menus.push_back(submenu);
      if (GetMenuItemCommandID(menu, i) != command) continue;
      std::string text = GetMenuItemText(menu, i);
      text = text.substr(0, text.find('`'));
      std::erase(text, '&');
      return text;
    }
    if (menus.size() > 64) break;  // submenus naming each other
  }
  return "Command " + std::to_string(command);
}

// The last word on a command of the group with an editor in front, behind
// every other handler: what none of them takes belongs to a design window
// (the menus disable those items for the editor).
uint8_t EditorNotAvailable(MenuCommandContext* c) {
  if (c->kind != kFootprintWindowKind || !gFootprintEditor) return 0;
  ShowInfoMessage("\"" + ItemTextOfCommand(c->id) + "\" works only in a design window.");
  return 1;
}

}  // namespace

void InstallEditorLayoutCommands() {
  MenuGroupHandlers(2500).PutInFront("footprint editor layout", EditorLayoutCommand);
}

void InstallEditorMenuFallbacks() {
  for (uint16_t group : {2300, 2400, 2500, 2700})
    MenuGroupHandlers(group).PutBehind("editor not available", EditorNotAvailable);
}
