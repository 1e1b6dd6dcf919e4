/*
 * Loads the footprint selected in an external library channel into the global placement buffer.
 * Only an empty buffer is filled, so repeated calls do not reload or replace what is waiting
 * there. A loaded footprint is moved rather than copied, and the buffer then owns its handles and
 * lists until it is freed. One that fails to load is purged if the person agrees; otherwise the
 * selection moves to the next footprint, or to none.
 */
#include "board/footprints/library/PlacementBuffer.h"

#include <cstring>

#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "kit/NodeList.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Menus.h"

PlacementBuffer gPlacementBuffer = {};

bool PlacementBufferEmpty() {
  return !gPlacementBuffer.elements && !gPlacementBuffer.textHead && !gPlacementBuffer.internalFootprint;
}

void FreePlacementBuffer() {
  PlacementBuffer& b = gPlacementBuffer;
  // The parts of an internal footprint are not the buffer's to dispose of; only the references to
  // them are cleared.
  if (!b.internalFootprint) {
    if (b.elements) DisposeHandle(b.elements);
    FreeTextList(b.textHead);
    if (b.pool) DisposeStringPool(b.pool);
    if (b.defaultStyle) DisposeTextStyle(b.defaultStyle);
    if (b.styles) DisposeTextStyleList(b.styles);
  }
  // The source channel outlives the clearing, so an emptied buffer still tells where its last
  // content came from.
  int16_t source = b.sourceChannel;
  std::memset(&b, 0, sizeof b);
  b.sourceChannel = source;
}

namespace {

void SetLayerBit(uint8_t* set, int16_t layer) {
  // Layer 1 is bit 0 and layer 32 is bit 31; other numbers leave no mark.
  if (layer >= 1 && layer <= 32) BitSet(set, layer - 1);
}

// Moves the footprint read from the library into the buffer.
void TakeIntoBuffer(LoadedSymbol& symbol) {
  PlacementBuffer& b = gPlacementBuffer;
  FreePlacementBuffer();
  b.elements = symbol.elements;
  b.elementCount = symbol.elementCount;
  b.textHead = symbol.textHead;
  b.textTail = symbol.textTail;
  b.pool = symbol.stringPool;
  b.styles = symbol.styleList;
  b.defaultStyle = symbol.defaultStyle;
  b.bounds = symbol.bounds;
  b.objectFlags[0] = symbol.objectFlags[0];
  b.objectFlags[1] = symbol.objectFlags[1];
  b.classId = symbol.classId;
  b.sourceChannel = gLibraryChannelIndex;
  // A footprint may hold only texts, in which case there is no element handle to read.
  const auto* elements = b.elements ? reinterpret_cast<const DesignElement*>(HandleData(b.elements)) : nullptr;
  for (int32_t i = 0; elements && i < b.elementCount; ++i) SetLayerBit(b.elementLayers, elements[i].layer);
  for (TextRecord* t = b.textHead; t; t = t->next) SetLayerBit(b.textLayers, t->stored.layer);
  CToPStr("\\F.", b.description);
  PStrCat(b.description, symbol.name);
  PStrCatC(b.description, "\t\t\t");
  // The buffer is now the only owner; pointers left in the symbol could lead to a second release.
  std::memset(&symbol, 0, sizeof symbol);
}

}  // namespace

void PrepareChannelPlacement(DesignRecord* design) {
  if (!PlacementBufferEmpty()) return;
  if (gLibraryChannelIndex != kChannelExternal1 && gLibraryChannelIndex != kChannelExternal2) return;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!ChannelHasLibrary(channel) || !channel->selectedEntry) return;
  LoadedSymbol symbol{};
  if (LoadLibrarySymbol(channel->selectedEntry, &symbol)) {
    TakeIntoBuffer(symbol);
    return;
  }
  // Whatever was loaded before the failure is released here, ahead of the question, since none of
  // the paths below uses it.
  FreeLoadedSymbol(&symbol, true);
  if (ConfirmAlert("Do you wish to purge this damaged library object from the current library?", "YES", "NO")) {
    DeleteSelectedFootprint(false);
    MarkLibraryListChanged();
    RebuildFootprintMenu();
    return;
  }
  channel = WorkingLibraryChannel();
  PlbEntry* damaged = channel->selectedEntry;
  // After a NO the damaged footprint stays in the library: with ordinal 3 and a successor, number
  // 4 is selected.
  if (damaged && damaged->next) {
    SelectChannelFootprint(int16_t(damaged->ordinal + 1), true);
    return;
  }
  // The last footprint: there is no next one to move to, and selecting it
  // again would ask the same question at every idle tick. Nothing stays
  // selected until the person chooses a footprint.
  if (damaged) {
    if (MenuRef menu = GetMenuHandle(kFootprintMenuId)) CheckMenuItem(menu, damaged->ordinal, false);
  }
  channel->selectedEntry = nullptr;
  channel->selectedOrdinal = 0;
  MarkLibraryListChanged();
  (void)design;
}
