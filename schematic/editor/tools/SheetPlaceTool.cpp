#include "schematic/editor/tools/SheetPlaceTool.h"

#include <algorithm>
#include <string>

#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/tools/SheetNetSymbolTool.h"
#include "schematic/editor/tools/SheetToolFeedback.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/ToolTracking.h"

using namespace tool_tracking;

namespace {}  // namespace

bool TypeToFindLibrarySymbol(WindowRef window, int16_t key) {
  bool fromStart = true;
  if (key == kTabKey) {
    fromStart = false;
  } else if (key != kReturnKey) {
    if (key < 32 || key > 255) return false;
    SymbolNameRequest request;
    request.name = std::string(1, char(key));
    request.message = "Find Library Symbol";
    request.findMode = true;
    if (!AskSymbolName(request) || request.name.empty()) return true;
    gLastSearchedSymbolName = request.name;
  }
  std::string wanted = gLastSearchedSymbolName;
  if (wanted.empty()) return true;
  if (gSearchAllLibraries) {
    SymbolSearchPlace place;
    if (SearchLibrariesForSymbol(&gSymbolLibraryFolders, &wanted, fromStart, &place)) {
      // The library found is opened as the Libs menu opens it.
      if (place.item != 0 && window) DoMenuCommandId(window, uint16_t(kLibsMenuId + place.item));
      SelectLibrarySymbol(int16_t(place.ordinal));
      return true;
    }
  } else if (gOpenSymbolLibrary.open) {
    const std::string needle = UpperAscii(wanted);
    const auto& entries = gOpenSymbolLibrary.entries;
    for (size_t i = fromStart ? 0 : size_t(std::max<int16_t>(gOpenSymbolLibrary.currentOrdinal, 0)); i < entries.size();
         ++i) {
      const uint8_t* name = entries[i].stored.name;
      const std::string entry(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], 17));
      if (UpperAscii(entry).find(needle) != std::string::npos) {
        SelectLibrarySymbol(int16_t(i + 1));
        return true;
      }
    }
  }
  MessageBeep(0);
  return true;
}

bool TransformPlacementOrSelection(SheetRecord* sheet, int16_t code) {
  if (!sheet) return false;
  const int16_t tool = sheet->currentTool;
  LibrarySymbolRecord* symbol = nullptr;
  if (tool == kPlaceSymbolTool || gLibraryView) {
    symbol = &gPlacementSymbol;
  } else if (IsNetSymbolWireTool(tool)) {
    CurrentSheetFor acting(sheet);
    symbol = NetSymbolPlacement();
  }
  if (symbol) {
    // The symbol to place turns about its origin; what follows the mouse
    // goes with the old shape and comes back with the new one.
    if (!SymbolHasElements(symbol)) return false;
    EraseToolFeedback(sheet);
    for (SheetElement* e = symbol->firstElement; e; e = e->next) TransformSheetElement(e, Point{0, 0}, code);
    for (SheetText* t = symbol->firstText; t; t = t->next) TransformSheetText(t, Point{0, 0}, code);
    ComputeSymbolBounds(symbol);
    if (symbol == &gPlacementSymbol) {
      ++gPlacementSymbolSerial;
      RefreshSymbolPreview();
    } else {
      gKeepNetSymbolBuffer = true;
      ++gNetSymbolBufferSerial;
    }
    return true;
  }
  // The selection turns about its centre; a turn that would leave the
  // drawing area changes nothing, not even the modified mark. A turn made
  // has recorded how to undo it: the mark keeps that record.
  if ((sheet->selectedComponentCount || sheet->selectedTextCount) &&
      TransformSheetSelection(sheet, kNoSheetPoint, code)) {
    MarkSheetModified(sheet, false, false);
    return true;
  }
  return false;
}
