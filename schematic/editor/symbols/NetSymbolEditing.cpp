/*
 * Moves a net symbol between the table of net symbols and a symbol editor window. Opening fills a
 * new editor from the table entry, or brings forward the window that already edits that number, so
 * edits stay out of the table until they are saved. Saving works from the editor's element list:
 * it asks for a name when there is none, then either reverts the symbol when no graphics are left
 * or replaces the entry's list with shifted copies. The dirty bit of the net symbols then carries
 * the change to the preferences file.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/symbols/SymbolTools.h"
#include "schematic/editor/windows/SheetWindows.h"

// Net symbols in the symbol editor: opened from the net-symbol table, stored back into it.

namespace {

void TitleNetSymbolEditor(SymbolEditorRecord* r, const std::string& name) {
  std::memset(r->name, 0, sizeof r->name);
  std::memcpy(r->name, name.data(), std::min<size_t>(name.size(), kMaxSymbolNameLength));
  if (r->window && IsValidWindow(r->window)) SetWTitle(r->window, "Net Symbol: " + std::string(r->name));
}

}  // namespace

SymbolEditorRecord* OpenNetSymbolEditor(int16_t n) {
  if (NetSymbolIndex(n) < 0) return nullptr;
  // One editor per net symbol: with two windows on the same number, the later save would replace
  // the elements of the earlier one.
  for (SymbolEditorRecord* r : OpenSymbolEditors())
    if (r->netSymbol == n) {
      SelectWindow(r->window);
      gCurrentSymbol = r;
      return r;
    }
  NetSymbolEntry entry{};
  if (!GetNetSymbol(n, &entry, true)) return nullptr;
  SymbolEditorRecord* r = NewSymbolEditor("");
  if (!r) return nullptr;
  r->flags &= uint16_t(~kSymbolNeverSaved);
  r->netSymbol = n;
  r->symbolFlags = entry.flags;
  r->simulationOutput = entry.simulationOutput;
  r->showNetName = (entry.flags & 0x0001) != 0;
  TitleNetSymbolEditor(r, entry.name[0] ? std::string(entry.name, strnlen(entry.name, sizeof entry.name)) : "Untitled");
  if (!CopyNetSymbolElements(entry, &r->symbol.firstElement, &r->symbol.lastElement, kNoPoint, r->gridSize))
    ReportSchematicError(kErrNoMemory);
  CollectSymbolPinNumbers(r);
  if (r->window && IsValidWindow(r->window)) InvalWindowRect(r->window, &kDrawingArea);
  return r;
}

bool SaveEditedNetSymbol(SymbolEditorRecord* r, bool askName) {
  const int16_t n = r->netSymbol;
  const int16_t index = NetSymbolIndex(n);
  if (index < 0) return false;
  RefreshSymbolEditor(r);
  bool graphic = false;
  SheetElement* pin = nullptr;
  for (SheetElement* e = r->symbol.firstElement; e; e = e->next) {
    if (e->head.kind == kElementNode)
      pin = pin ? pin : e;
    else
      graphic = true;
  }
  if (n == kConnectSymbolTool && !graphic) {
    ShowInfoMessage(kSymbolNoGraphicsMessage);
    return false;
  }
  NetSymbolEntry current{};
  GetNetSymbol(n, &current, false);
  std::string name(current.name, strnlen(current.name, sizeof current.name));
  if (name.empty()) askName = true;
  if (askName) {
    SymbolNameRequest request;
    request.name = name;
    request.message = "Symbol Net Name:";
    if (!AskSymbolName(request)) return false;
    name = UpperAscii(request.name.substr(0, kMaxSymbolNameLength));
  }
  // A drawing of pins alone, or an empty one, goes back through RevertNetSymbol instead of being
  // stored.
  if (!graphic) {
    RevertNetSymbol(n);
  } else {
    NetSymbolEntry& entry = gNetSymbolTable[index];
    // The first pin's connection end is the symbol's origin.
    Point origin{0, 0};
    if (pin) {
      origin = pin->head.points[0];
      // Set on the editor's own pin before the copying below, so the stored copy carries it too.
      SheetElementData(pin)[kNodePinType] = 8;
    }
    SheetElement* first = nullptr;
    SheetElement* last = nullptr;
    // Copies are shifted so that the pin's first point lands on 0,0: a pin at v 40, h 24 moves
    // everything by -40, -24. Without a pin nothing shifts. The entry keeps its old list until
    // every copy exists, so short memory leaves it unchanged.
    for (const SheetElement* e = r->symbol.firstElement; e; e = e->next) {
      SheetElement* copy = CopySheetElement(e, &first, &last);
      if (!copy) {
        DisposeSheetElementList(first);
        ReportSchematicError(kErrNoMemory);
        return false;
      }
      OffsetSheetElement(copy, Point{int16_t(-origin.v), int16_t(-origin.h)});
    }
    DisposeSheetElementList(entry.firstElement);
    entry.firstElement = first;
    entry.lastElement = last;
    entry.number = n;
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, name.data(), std::min(name.size(), sizeof entry.name - 1));
    entry.simulationOutput = uint8_t(r->simulationOutput);
    // Bit 0x0001 follows showNetName, 0x0002 and 0x0004 are set on each save, and the other bits
    // pass through: symbolFlags 0x0009 with showNetName off gives 0x000E.
    entry.flags = uint16_t((r->symbolFlags & ~0x0001) | (r->showNetName ? 0x0001 : 0) | 0x0002 | 0x0004);
    MarkPreferencesDirty(kPrefsNetSymbolsBit);
  }
  TitleNetSymbolEditor(r, name);
  r->flags &= uint16_t(~kSymbolModified);
  // The icon as edited is now the symbol's: nothing to put back at close.
  if (r->iconBeforeEdit) DisposeHandle(r->iconBeforeEdit);
  r->iconBeforeEdit = 0;
  return true;
}
