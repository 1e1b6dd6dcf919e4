#include "schematic/editor/tools/SheetNetSymbolTool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/Memory.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/ToolTracking.h"

using namespace tool_tracking;

// The net symbol of the current net-symbol tool as the tool places it (its
// pin 1 at the origin), read from the net symbols when the tool is chosen;
// turned by the tool strip, it is kept as turned until another tool is
// chosen. Its serial counts the readings and turns, for the drag image.
namespace {

LibrarySymbolRecord gNetSymbolBuffer{};
int16_t gNetSymbolBufferTool = 0;

void ReleaseNetSymbolBuffer() { DisposeLibrarySymbol(&gNetSymbolBuffer); }

}  // namespace

namespace tool_tracking {

bool gKeepNetSymbolBuffer = false;
bool gNetSymbolBufferStale = true;
uint32_t gNetSymbolBufferSerial = 0;

}  // namespace tool_tracking

void ForgetTurnedNetSymbol() {
  gKeepNetSymbolBuffer = false;
  gNetSymbolBufferStale = true;
}

LibrarySymbolRecord* NetSymbolPlacement() {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !IsNetSymbolWireTool(sheet->currentTool)) return nullptr;
  // A symbol turned for this tool is placed as it was turned.
  if (gKeepNetSymbolBuffer && gNetSymbolBufferTool == sheet->currentTool && SymbolHasElements(&gNetSymbolBuffer))
    return &gNetSymbolBuffer;
  gKeepNetSymbolBuffer = false;
  gNetSymbolBufferTool = sheet->currentTool;
  ++gNetSymbolBufferSerial;
  NetSymbolEntry entry{};
  // Only a symbol made placeable in its editor is placed.
  if (!GetNetSymbol(sheet->currentTool, &entry, false) || !(entry.flags & kNetSymbolDefined)) return nullptr;
  static const bool registered = (ReleaseAtExit(ReleaseNetSymbolBuffer), true);
  (void)registered;
  DisposeLibrarySymbol(&gNetSymbolBuffer);
  LibrarySymbolRecord& s = gNetSymbolBuffer;
  s = LibrarySymbolRecord{};
  const size_t length = std::min<size_t>(std::strlen(entry.name), sizeof s.name - 1);
  s.name[0] = uint8_t(length);
  std::memcpy(s.name + 1, entry.name, length);
  s.grid = sheet->stored.gridStep;
  s.namePool = NewStringPool(gApplicationZone, 256);
  s.textStyles = NewTextStyleList(gApplicationZone);
  s.defaultStyle = NewTextStyle(gApplicationZone, DefaultTextStyle());
  if (!s.namePool || !s.textStyles || !s.defaultStyle ||
      !CopyNetSymbolElements(entry, &s.firstElement, &s.lastElement, Point{0, 0}, 0)) {
    DisposeLibrarySymbol(&s);
    ReportSchematicError(kErrNoMemory);
    return nullptr;
  }
  ComputeSymbolBounds(&s);
  return &s;
}
