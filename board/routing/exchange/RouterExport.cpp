// The router file: header, routing layers, via, pad stacks, symbols and
// components (the nets and obstacles are in RouterNets.cpp).
#include "board/routing/exchange/RouterExport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "board/database/exports/TextExport.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/editing/texts/NameStrings.h"
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/exchange/RouteLayers.h"
#include "board/routing/exchange/RouterExportInternal.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"

// Builds the text of a router file from the current design and replaces the target only when the
// whole text got out. ExportRouterFile opens the safe writer and the text export, runs
// WriteRouterFile in a failure frame, then frees the lists and commits or abandons the file.
// WriteRecords fixes the order: it sorts devices, numbers the layers and only then builds the
// lists, since pad stacks are indexed by router layer. The lists refer to each other by 1-based
// number, component to symbol to pad stack to shape, with 0 for none.
ExportList gExportPadShapes;
ExportList gExportPadstacks;
ExportList gExportSymbols;
ExportList gExportComponents;
int16_t gRouterLayerNumbers[33] = {};

namespace router_export {

// Notes changes that keep the order of objects and nets, such as a new reference or a reversed
// outline element; WriteRouterFile detects reordering by comparing lists instead.
bool gDesignChangedByExport = false;

// Only as current as the table, which NumberRouterLayers refills during each export.
int16_t RouterLayerOf(int32_t layer) { return layer >= 1 && layer <= 32 ? gRouterLayerNumbers[layer] : 0; }

// The walk stops at the first handle that is null, invalid, too small for an object or already
// seen, and yields the objects before it.
std::vector<Handle> DesignObjects() {
  std::vector<Handle> out;
  std::unordered_set<Handle> seen;
  DesignRecord* g = gCurrentDesign;
  for (Handle h = g ? g->objectListHead : 0;
       h && IsValidHandle(h) && GetHandleSize(h) >= kObjectSize && seen.insert(h).second;
       h = HandleAs<DesignObject>(h)->next)
    out.push_back(h);
  return out;
}

// Gives copies, so edits to the result do not reach the design. The count is the smaller of the
// stored one and what the block can hold: a stored 10 over a block with room for 8 gives 8.
std::vector<DesignElement> ObjectElementsOf(Handle object) {
  const auto* o = HandleAs<DesignObject>(object);
  if (o->elementCount <= 0 || !o->elements || !IsValidHandle(o->elements)) return {};
  int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
  const auto* first = HandleAs<DesignElement>(o->elements);
  return std::vector<DesignElement>(first, first + count);
}

// Needs a current design, since the name is looked up in its label pool.
std::string ObjectReferenceText(Handle object) {
  Str255 text;
  text[0] = 0;
  GetNameEntryPString(HandleAs<DesignObject>(object)->refDes, gCurrentDesign->labelPool, text);
  return PStrToString(text);
}

}  // namespace router_export

using namespace router_export;

// ---- Export lists -------------------------------------------------------------------------------

namespace {

// The most entries a 16-bit count holds.
constexpr int16_t kListLimit = 32767;

// Grows the block by one entry and copies the new one behind the others; the count goes up last,
// once the memory is there. With 3 entries of 6 bytes the block becomes 24 bytes and the new entry
// lands at offset 18.
bool AppendEntry(const void* entry, int32_t size, int16_t* count, Handle* block) {
  if (*count >= kListLimit) return false;
  const int32_t bytes = (int32_t(*count) + 1) * size;
  if (!*block) {
    Handle made = NewHandle(bytes);
    if (!made) return false;
    *block = made;
  } else if (SetHandleSize(*block, bytes) != noErr) {
    return false;
  }
  // The data address is fetched after the resize, because growing a block may move it.
  std::memcpy(HandleData(*block) + int32_t(*count) * size, entry, size_t(size));
  ++*count;
  return true;
}

// The pointer holds only until the next append to the list. It is null for an empty list, where
// the callers' loops over the count never read it.
template <typename T>
const T* Entries(const ExportList& list) {
  return list.block ? HandleAs<T>(list.block) : nullptr;
}

void DisposeList(ExportList* list) {
  if (list->block) DisposeHandle(list->block);
  *list = ExportList{};
}

// Order counts: the same pads in another order make a different symbol, because a pin's number is
// its place in the list.
bool SamePins(const ExportSymbolPin* a, const ExportSymbolPin* b, int16_t count) {
  for (int16_t i = 0; i < count; ++i)
    if (a[i].padstack != b[i].padstack || a[i].offset.h != b[i].offset.h || a[i].offset.v != b[i].offset.v)
      return false;
  return true;
}

}  // namespace

// Pin lists go first, because the symbol entries hold their handles. The object handles in the
// component entries belong to the design and are left alone.
void DisposeExportLists() {
  for (int16_t i = 0; i < gExportSymbols.count; ++i) {
    Handle pins = Entries<ExportSymbol>(gExportSymbols)[i].pins;
    if (pins) DisposeHandle(pins);
  }
  DisposeList(&gExportPadShapes);
  DisposeList(&gExportPadstacks);
  DisposeList(&gExportSymbols);
  DisposeList(&gExportComponents);
}

bool AppendPadShape(const DesignElement& shape, ExportList* list) {
  return AppendEntry(&shape, int32_t(sizeof shape), &list->count, &list->block);
}
bool AppendPadstack(const ExportPadstack& stack, ExportList* list) {
  return AppendEntry(&stack, int32_t(sizeof stack), &list->count, &list->block);
}
bool AppendExportSymbol(const ExportSymbol& symbol, ExportList* list) {
  return AppendEntry(&symbol, int32_t(sizeof symbol), &list->count, &list->block);
}
bool AppendSymbolPin(const ExportSymbolPin& pin, ExportPinList* list) {
  return AppendEntry(&pin, int32_t(sizeof pin), &list->count, &list->block);
}
bool AppendExportComponent(const ExportComponent& component, ExportList* list) {
  return AppendEntry(&component, int32_t(sizeof component), &list->count, &list->block);
}

// Neither layer nor point is compared, so equal pads anywhere on the board share one number; the
// layer goes into the pad stack and the point into the pin offset.
bool FindPadShape(const DesignElement& element, int16_t* number, const ExportList& list) {
  const DesignElement* shapes = Entries<DesignElement>(list);
  for (int16_t i = 0; i < list.count; ++i) {
    const DesignElement& s = shapes[i];
    if (s.kind != element.kind || std::memcmp(s.param, element.param, sizeof s.param) != 0) continue;
    if (IsArcKind(element.kind) && s.pinIndex != element.pinIndex) continue;
    *number = int16_t(i + 1);
    return true;
  }
  return false;
}

// Starts at word 1, as word 0 stands for no router layer.
bool PadstacksEqual(const ExportPadstack& a, const ExportPadstack& b) {
  return std::memcmp(a.word + 1, b.word + 1, 32 * sizeof(int16_t)) == 0;
}

bool FindPadstack(const ExportPadstack& stack, int16_t* number, const ExportList& list) {
  const ExportPadstack* stacks = Entries<ExportPadstack>(list);
  for (int16_t i = 0; i < list.count; ++i)
    if (PadstacksEqual(stacks[i], stack)) {
      *number = int16_t(i + 1);
      return true;
    }
  return false;
}

bool FindExportSymbol(const ExportPinList& pins, int16_t* number, const ExportList& list) {
  const ExportSymbol* symbols = Entries<ExportSymbol>(list);
  const ExportSymbolPin* wanted = pins.block ? HandleAs<ExportSymbolPin>(pins.block) : nullptr;
  for (int16_t i = 0; i < list.count; ++i) {
    const ExportSymbol& s = symbols[i];
    if (s.pinCount != pins.count) continue;
    if (s.pinCount > 0 && !SamePins(HandleAs<ExportSymbolPin>(s.pins), wanted, s.pinCount)) continue;
    *number = int16_t(i + 1);
    return true;
  }
  return false;
}

// Makes one pin from each router element: a shape number, a pad stack holding it, and the offset
// from the first pin. Router layers must be numbered beforehand. Since only offsets are kept, two
// parts with the same pads at different places get equal pin lists and can share a symbol.
bool BuildSymbolPins(Handle object, ExportPinList* pins, Point* firstPin) {
  std::vector<DesignElement> elements = ObjectElementsOf(object);
  bool first = true;
  for (const DesignElement& e : elements) {
    if (!IsRouterElementKind(e.kind)) continue;
    const int16_t r = RouterLayerOf(e.layer);
    // The first pin is the origin: with it at h 100, v 50, a pin at h 200, v 50 gets offset h 100,
    // v 0.
    if (first) *firstPin = e.point;
    first = false;
    int16_t shape = 0;
    if (!FindPadShape(e, &shape, gExportPadShapes))
      shape = AppendPadShape(e, &gExportPadShapes) ? gExportPadShapes.count : 0;
    ExportPadstack stack{};
    // An element that IsElementValid turns down carries its shape on all 32 layers, any other on
    // its one router layer. If that layer has no router number the stack stays all zero, but the
    // pin is still listed, so later pins keep their numbers.
    if (!IsElementValid(&e)) {
      for (int k = 1; k <= 32; ++k) stack.word[k] = shape;
    } else if (r >= 1) {
      stack.word[r] = shape;
    }
    int16_t number = 0;
    if (!FindPadstack(stack, &number, gExportPadstacks))
      number = AppendPadstack(stack, &gExportPadstacks) ? gExportPadstacks.count : 0;
    const ExportSymbolPin pin{Point{int16_t(e.point.v - firstPin->v), int16_t(e.point.h - firstPin->h)}, number};
    AppendSymbolPin(pin, pins);
  }
  return !first;
}

// Gives each object with pins a symbol, reusing one with an equal pin list. Objects come in list
// order, which WriteRecords has sorted before, so components and hardware numbers follow that
// order.
bool BuildExportSymbols() {
  DisposeExportLists();
  DesignRecord* g = gCurrentDesign;
  if (!g || !g->objectListHead) return false;
  int32_t hardware = 0;
  for (Handle object : DesignObjects()) {
    IdleSpinCursor();
    if (BitTst(HandleAs<DesignObject>(object)->flags, 2)) {
      std::vector<DesignElement> elements = ObjectElementsOf(object);
      // A flagged object without a hole is left out of the file and uses up no hardware number.
      if (std::none_of(elements.begin(), elements.end(), [](const DesignElement& e) { return e.kind == kHoleKind; }))
        continue;
      // Mounting holes and other hardware take part under a reference of
      // their own, which stays with the design.
      const std::string wanted = "#HDW" + std::to_string(++hardware);
      // The comparison keeps a repeated export from marking the design changed when the reference
      // already fits.
      if (ObjectReferenceText(object) != wanted) {
        Str255 reference;
        StringToPStr(wanted, reference);
        NameEntry entry{};
        InternNameEntry(reference, &entry, g->labelPool);
        HandleAs<DesignObject>(object)->refDes = entry;
        gDesignChangedByExport = true;
      }
    }
    ExportPinList pins;
    Point firstPin{0, 0};
    if (!BuildSymbolPins(object, &pins, &firstPin)) {
      if (pins.block) DisposeHandle(pins.block);
      continue;
    }
    int16_t symbol = 0;
    // A found symbol has its own equal pin list, so this one is freed. After a successful append
    // the symbol entry owns the block, and DisposeExportLists frees it.
    if (FindExportSymbol(pins, &symbol, gExportSymbols)) {
      if (pins.block) DisposeHandle(pins.block);
    } else if (AppendExportSymbol(ExportSymbol{pins.count, pins.block}, &gExportSymbols)) {
      symbol = gExportSymbols.count;
    } else {
      if (pins.block) DisposeHandle(pins.block);
      symbol = 0;
    }
    // Symbol 0 means the append failed, and such an object gets no component.
    if (symbol > 0) AppendExportComponent(ExportComponent{firstPin, {0, 0}, symbol, object}, &gExportComponents);
  }
  return true;
}

// ---- The file ------------------------------------------------------------------------------------

namespace {

constexpr int16_t kFirstRoutingCode = 5;
constexpr int16_t kLastRoutingCode = 20;

// Set by a bad reference designator; writing goes on, and WriteRecords shows one alert at the end.
bool gFormatError = false;

// The parameters used depend on the kind: the V and spoke kinds take the width from param[0] and
// the height from param[2], the H kinds the other way round, and holes use param[1]. Thermal kinds
// give UNDEF, the same word as a layer without a shape.
std::string PadShapeText(const DesignElement& s) {
  const int32_t p1 = s.param[0], p2 = s.param[1], p3 = s.param[2];
  auto wh = [](const char* name, int32_t w, int32_t h) {
    return std::string(name) + " W:" + Units(w) + " H:" + Units(h) + " XOFF:0 YOFF:0";
  };
  switch (s.kind) {
    case kOvalPadHKind:
      return wh("OVAL", p3, p1);
    case kOvalPadVKind:
    case kSpokePadOvalKind:
      return wh("OVAL", p1, p3);
    case kSquarePadKind:
    case kSpokePadSquareKind:
      return "SQUARE W:" + Units(p1);
    case kRectPadHKind:
      return wh("RECT", p3, p1);
    case kRectPadVKind:
    case kSpokePadRectKind:
      return wh("RECT", p1, p3);
    // A line of thickness p1 and extent p2 or p3, so the long side is extent plus thickness. The
    // factor 30 is half of 60 and puts the offset at the middle of the line. For p1 50, p2 100, p3
    // 0: W 9000, H 3000, XOFF 3000, YOFF 0.
    case kLinePadKind: {
      const int32_t a = p3 != 0 ? p1 : std::abs(p2) + p1;
      const int32_t b = p3 != 0 ? std::abs(p3) + p1 : p1;
      return "OBLONG W:" + Units(a) + " H:" + Units(b) + " XOFF:" + Number(p2 * 30) + " YOFF:" + Number(p3 * 30);
    }
    case kHoleKind:
      return "ROUND W:" + Units(p2);
    case kThermalRoundKind:
    case kThermalOvalKind:
    case kThermalSquareKind:
    case kThermalRectKind:
      return "UNDEF";
    default:
      return "ROUND W:" + Units(p1);  // round pads and any other kind
  }
}

// Shape numbers start at 1, so 0 or a number past the list gives UNDEF and never indexes the
// block.
std::string ShapeOnLayer(const ExportPadstack& stack, int16_t k) {
  const int16_t shape = stack.word[k];
  if (shape < 1 || shape > gExportPadShapes.count) return "UNDEF";
  return PadShapeText(HandleAs<DesignElement>(gExportPadShapes.block)[shape - 1]);
}

// The layer's label, trimmed and cut to 9 characters; "L" + position when empty.
std::string RouterLayerName(const DesignRecord* g, int16_t position) {
  Str255 label;
  label[0] = 0;
  GetNameEntryPString(g->dataLayerNames[position - 1], g->labelPool, label);
  std::string name = PStrToString(label);
  const size_t first = name.find_first_not_of(' ');
  // Trimming before the cut keeps leading spaces from using up the 9 characters: "  Top Copper "
  // becomes "Top Coppe". A label of spaces alone counts as empty.
  name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.size() > 9) name.resize(9);
  return name.empty() ? "L" + Number(position) : name;
}

// Gives the enabled routing layers their router numbers; the positions of
// those numbered, in router-layer order.
std::vector<int16_t> NumberRouterLayers(const DesignRecord* g) {
  // Cleared so that a layer numbered in an earlier export and since disabled reads as not routed.
  std::fill(std::begin(gRouterLayerNumbers), std::end(gRouterLayerNumbers), int16_t(0));
  std::vector<int16_t> positions;
  // Numbers follow the type code, not the layer position: with types 5, 7 and 20 enabled, their
  // layers become 1, 2 and 3 wherever they sit in the design.
  for (int16_t code = kFirstRoutingCode; code <= kLastRoutingCode; ++code) {
    const int16_t p = RoutingLayerPosition(g, code);
    if (!RoutingLayerEnabled(g, p)) continue;
    positions.push_back(p);
    gRouterLayerNumbers[p] = int16_t(positions.size());
  }
  // The layers of types 4 and 21 go with those of 5 and 20.
  const std::pair<int16_t, int16_t> kShared[] = {{4, 5}, {21, 20}};
  // Must follow the loop above, which sets the partner's number; a disabled partner passes on 0.
  // These layers are not added to the positions, so they get no *LAYER line of their own.
  for (auto [code, partner] : kShared) {
    const int16_t p = RoutingLayerPosition(g, code);
    const int16_t q = RoutingLayerPosition(g, partner);
    if (p >= 1 && q >= 1) gRouterLayerNumbers[p] = gRouterLayerNumbers[q];
  }
  return positions;
}

int32_t CountEnabledRoutingLayers(const DesignRecord* g) {
  int32_t count = 0;
  for (int16_t p = 1; p <= 32; ++p)
    if (g->layerAttributes[p - 1] >= kFirstRoutingCode && g->layerAttributes[p - 1] <= kLastRoutingCode &&
        RoutingLayerEnabled(g, p))
      ++count;
  return count;
}

// One record of pieces: the head before the first, " &" and a line end
// between them, a line end after the last.
void WritePieces(const std::string& head, const std::vector<std::string>& pieces) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i == 0)
      Put(head);
    else {
      Put(" &");
      EndLine();
    }
    Put(pieces[i]);
  }
  EndLine();
}

// The via's diameter is the width of the first via rectangle, repeated on every layer; a width of
// 40 gives W:2400.
void WriteVia(const DesignRecord* g, int32_t layers) {
  const Rect& via = g->viaStackRects[0];
  std::vector<std::string> pieces;
  for (int32_t k = 1; k <= layers; ++k)
    pieces.push_back("Layer=" + Number(k) + " Shape=ROUND " + " W:" + Units(via.right - via.left));
  WritePieces("*VIA 1 ", pieces);
}

// The word index is the router layer number. A round pad 60 wide on layer 1 of 2 gives Layer=1
// Shape=ROUND W:3600, then Layer=2 Shape=UNDEF.
void WritePadstacks(int32_t layers) {
  const ExportPadstack* stacks = HandleAs<ExportPadstack>(gExportPadstacks.block);
  for (int16_t s = 0; s < gExportPadstacks.count; ++s) {
    std::vector<std::string> pieces;
    for (int16_t k = 1; k <= layers; ++k)
      pieces.push_back("Layer=" + Number(k) + " Shape=" + ShapeOnLayer(stacks[s], k));
    WritePieces("*THRU " + Number(s + 1) + " ", pieces);
  }
}

// Pins carry no number in the record; their place in it is the pin number that FindTiePin counts
// out for the nets.
void WriteSymbols() {
  for (int16_t t = 0; t < gExportSymbols.count; ++t) {
    const ExportSymbol symbol = HandleAs<ExportSymbol>(gExportSymbols.block)[t];
    Put("*SYMBOL " + Number(t + 1));
    EndLine();
    std::vector<std::string> pieces;
    for (int16_t i = 0; i < symbol.pinCount; ++i) {
      const ExportSymbolPin pin = HandleAs<ExportSymbolPin>(symbol.pins)[i];
      pieces.push_back("[" + Units(pin.offset.h) + "," + " " + Units(pin.offset.v) + "] Thru=" + Number(pin.padstack));
    }
    WritePieces("", pieces);
  }
}

// Rotation is always 0, because the symbol's offsets were taken from the object as it lies on the
// board.
void WriteComponents() {
  for (int16_t i = 0; i < gExportComponents.count; ++i) {
    IdleSpinCursor();
    const ExportComponent c = HandleAs<ExportComponent>(gExportComponents.block)[i];
    const std::string reference = ObjectReferenceText(c.object);
    const std::string place =
        "[" + Units(c.firstPin.h) + "," + " " + Units(c.firstPin.v) + "] Rot=0 Symbol=" + Number(c.symbol);
    // Eight characters pass, so #HDW leaves room for four digits. The error text goes into the
    // record itself and the rest of the file is still written.
    if (reference.size() >= 9) {
      gFormatError = true;
      Put("*COMP >>>>>>" + reference + "<<<<<<< MORE THAN EIGHT CHARACTERS NOT ALLOWED in TB Format!!!! " + place);
    } else {
      Put("*COMP " + reference + " " + place);
    }
    EndLine();
    if (reference.find_first_of("][.=*&;:") != std::string::npos) {
      gFormatError = true;
      Put(">>>>>>" + reference + "<<<<<<<  -- Reference designator contains reserved characters!!");
      EndLine();
    }
    if (i + 1 == gExportComponents.count) EndLine();
  }
}

// Which net each slot of the store holds, by its tie store (nets keep theirs
// when the store is sorted).
std::vector<ElementArray> NetOrder(const DesignRecord* g) {
  std::vector<ElementArray> order;
  int32_t n = 0;
  void* p = nullptr;
  while (g->netStore && NextUsedElement(g->netStore, &n, &p)) {
    const ElementArray ties = static_cast<NetRecord*>(p)->ties;  // a packed field: copied
    order.push_back(ties);
  }
  return order;
}

void WriteRecords(bool tracker) {
  DesignRecord* g = gCurrentDesign;
  const std::string dialect = tracker ? "TRACKER" : "TRAILBLAZER";
  SortDevicesByReference(g);
  CheckDuplicateNetNames(g);

  // Without defaults, or with a grid below 1, the value 25 is used and written as *GRID 1500.
  int16_t grid = gDesignDefaults ? gDesignDefaults->routerGrid : 25;
  if (grid < 1) grid = 25;
  for (const std::string& line : {"*" + dialect, std::string("*VERSION 5.1"), "*GRID " + Units(grid),
                                  std::string("*VGRID 0"), std::string("*USER 60"), std::string("*DISPLAY 60")}) {
    Put(line);
    EndLine();
  }

  const int32_t layers = CountEnabledRoutingLayers(g);
  if (layers == 0) {
    ShowErrorAlert("Atleast one [1] layer must be enabled for routing!!");
    return;
  }
  if (tracker && layers > 2) {
    ShowErrorAlert("TRACKER will not accept more than 2 Route layers!!");
    return;
  }
  if (!tracker && layers > 16) {
    ShowErrorAlert("TRAILBLAZER will not accept more than 16 Route layers!!");
    return;
  }
  for (const std::string& line : {"*LAYER " + Number(layers), std::string("*VIA 1"), std::string("*START")}) {
    Put(line);
    EndLine();
  }
  // The call also fills gRouterLayerNumbers, which BuildExportSymbols and the net writers read
  // through RouterLayerOf, so it cannot move below them.
  for (int16_t p : NumberRouterLayers(g)) {
    Put("*LAYER \"" + RouterLayerName(g, p) + "\" Space 600 600 600");
    EndLine();
  }

  if (!BuildExportSymbols()) {
    Put("Failed to build " + dialect + " records");
    FlushTextOutput();
    return;
  }
  WriteVia(g, layers);
  if (gExportPadstacks.count == 0) {
    ShowErrorAlert("Pad Stack Records are Missing. Try Saving Again.");
    return;
  }
  WritePadstacks(layers);
  WriteSymbols();
  WriteComponents();
  ResetReportOrLog();
  // The Control key is read at this moment, after the components are out, not when the export was
  // started.
  if (NetFormChosen())
    WriteNetSections();
  else
    WriteSegNets();
  WriteObstacles();
  Put("*END");
  EndLine();
  if (gFormatError)
    ShowErrorAlert("Format errors were detected!! Examine the output file for specific error comments.");
}

}  // namespace

void WriteRouterFile(bool tracker) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return;
  gFormatError = false;
  gDesignChangedByExport = false;
  // Sorting, the hardware references and the keep-in outlines stay in the
  // design however the writing ends: it must be saved again, and closing it
  // asks first.
  struct ChangeWatch {
    DesignRecord* g;
    // Members are set in the order declared, before WriteRecords sorts anything, so these lists
    // hold the order from before the export.
    std::vector<Handle> objects = DesignObjects();
    std::vector<ElementArray> nets = NetOrder(g);
    ~ChangeWatch() {
      if (gDesignChangedByExport || DesignObjects() != objects || NetOrder(g) != nets) MarkDesignChanged();
    }
  } watch{g};
  WriteRecords(tracker);
}

bool ExportRouterFile(const FSSpec* file, bool tracker) {
  DesignRecord* g = gCurrentDesign;
  if (!g || !file) return false;
  // The name continuation files would be made from.
  Str255 name;
  PStrCopy(name, file->name);
  // Asked before the file is opened, so declining leaves it untouched.
  if (LimitStringLength(name, kExportNameMax) && !AskCutStringLength(false, name)) return false;
  std::memcpy(gTextExport.exportName, name, size_t(name[0]) + 1);
  SetAppCursor(kWatchCursor);
  RememberDialogLocation(tracker ? 5 : 4, file, 1);

  SafeWrite output;
  OSErr err = BeginSafeWrite(file, &output);
  if (err) {
    SetAppCursor(kArrowCursor);
    ReportFileError(err, *file, "written");
    return false;
  }
  BeginTextExport(output.refNum, GetVolumeFreeBytes(file));
  // A failure raised while writing comes back as a code, so the lists, the text export and the
  // safe writer are closed on either path.
  OSErr raised = ArmFailureFrame([&] { WriteRouterFile(tracker); });
  DisposeExportLists();
  err = FinishTextExport();
  // All three must hold before the commit; a text that did not get out whole is abandoned even
  // when no error code came back.
  const bool complete = TextExportComplete() && !raised && !err;
  gTextExport.file = 0;
  if (complete) {
    err = CommitSafeWrite(&output);
  } else {
    AbandonSafeWrite(&output);
  }
  SetAppCursor(kArrowCursor);
  // The general alert is for an export that is incomplete without any error code to report.
  if (err || raised)
    ReportFileError(err ? err : OSErr(raised), *file, "written");
  else if (!complete)
    ShowErrorAlert("An error in the output document has occurred and it is not complete!!");
  return complete && !err;
}
