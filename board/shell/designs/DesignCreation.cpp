/*
 * Creates and disposes of design records, their via stacks and the two clipboard documents, and
 * connects the design database to the shell's messages and services. A design record lives in a
 * memory pool of its own, but several of its lists come from the application zone, so they must be
 * released one by one before the pool goes. NewDesignRecord makes the lists, fills in the starting
 * values and leaves the new design current; DisposeDesign undoes this in the opposite spirit, with
 * the pool last. The clipboard documents belong to no design and are released at exit.
 */
#include "board/shell/designs/DesignCreation.h"

#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/SettingsRepair.h"
#include "board/shell/support/NameText.h"
#include "board/shell/support/SessionLog.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Alerts.h"
#include "suite/dialogs/CommonDialogs.h"

// Raised by NewDesignRecord and lowered by DisposeDesign; the File menu compares it with
// gDesignWindowLimit.
int16_t gOpenDesignWindows = 0;
int16_t gDesignWindowLimit = 4;
int16_t gUntitledCounter = 0;
// The two clipboard documents are made as a pair by NewScrapDocument and released as a pair.
Handle gScrapDocument = 0;
Handle gWorkScrap = 0;

namespace {

constexpr uint8_t kTieFillPattern[8] = {0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77};
constexpr uint8_t kGrayPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr int16_t kSettingsDialogWords[6] = {3, 7, 3, 8, 9, 8};
// Limits the walk in DisposeObjects, so that a damaged list cannot keep it going.
constexpr int32_t kMaxObjectSteps = 65536;

Handle NewNumberPool() { return NewHandleInZone(gApplicationZone, kNumberPoolBytes, true); }

void DisposeObjects(DesignRecord* design) {
  Handle object = design->objectListHead;
  for (int32_t steps = 0; IsValidHandle(object) && steps < kMaxObjectSteps; ++steps) {
    auto* o = HandleAs<DesignObject>(object);
    // The link must be saved before the object that holds it is disposed of, and the elements must
    // go before their object.
    Handle next = o->next;
    if (o->elements) DisposeHandle(o->elements);
    DisposeHandle(object);
    object = next;
  }
  design->objectListHead = design->objectListTail = 0;
}

// Every run-time list and store of a new record; false when one cannot be had.
bool MakeRecordLists(DesignRecord* g) {
  // No allocation is checked on its own. All are tried, the return value tests them together, and
  // the caller hands a partly filled record to FreeRecordContents.
  g->objectNumberPool = NewNumberPool();
  g->netNumberPool = NewNumberPool();
  g->linkNumberPool = NewNumberPool();
  g->fourthNumberPool = NewNumberPool();
  g->labelPool = NewStringPool(gApplicationZone, kLabelPoolQuantum);
  g->textStyles = NewTextStyleList(g->pool);
  g->defaultStyle = NewTextStyle(g->pool, DefaultTextStyle());
  if (g->defaultStyle) SetTextStyleSize(g->defaultStyle, kDefaultTextSize);
  g->netStore = NewElementArray(gApplicationZone, kNetRecordSize, 0, 0);
  void* dummy = nullptr;
  // A new net store gets one zeroed record at once. If that fails, the store is given back and its
  // field set to 0, which makes the final test fail too.
  if (g->netStore && AddElement(g->netStore, &dummy) == 0 && dummy)
    std::memset(dummy, 0, kNetRecordSize);
  else if (g->netStore) {
    DisposeElementArray(g->netStore);
    g->netStore = 0;
  }
  g->masterReferenceTable = NewMasterReferenceTable();
  return g->objectNumberPool && g->netNumberPool && g->linkNumberPool && g->fourthNumberPool && g->labelPool &&
         g->textStyles && g->defaultStyle && g->netStore && g->masterReferenceTable;
}

// Frees the record's lists and stores (DisposeDesign without the log, the
// count and the pool).
void FreeRecordContents(DesignRecord* design) {
  // Also has to cope with a record that MakeRecordLists filled only in part, where missing lists
  // are still zero. It must run before the design's pool is freed, because the record it reads
  // lies in that pool.
  DisposeObjects(design);
  DisposeNetStore(design->netStore);
  design->netStore = 0;
  FreeTextList(design->textListHead);
  design->textListHead = design->textListTail = nullptr;
  for (Handle pool :
       {design->objectNumberPool, design->netNumberPool, design->linkNumberPool, design->fourthNumberPool})
    if (pool) DisposeHandle(pool);
  // Released fields are set to zero, so no stale handle stays in the record for the steps that
  // follow.
  design->objectNumberPool = design->netNumberPool = design->linkNumberPool = 0;
  design->fourthNumberPool = 0;
  if (design->labelPool) DisposeStringPool(design->labelPool);
  design->labelPool = 0;
  // The print record the design printed with (made when it first printed).
  if (IsValidHandle(design->printTrailer.printRecord)) DisposeHandle(design->printTrailer.printRecord);
  design->printTrailer.printRecord = 0;
  // The list's header comes from a shared pool, not from the design's pool.
  if (design->textStyles) DisposeTextStyleList(design->textStyles);
  design->textStyles = nullptr;
  if (design->defaultStyle) DisposeTextStyle(design->defaultStyle);
  design->defaultStyle = nullptr;
  DisposeMasterReferenceTable(design->masterReferenceTable);
  design->masterReferenceTable = 0;
  DisposeViaStackImages(design);
}

}  // namespace

// Returns null, with nothing left allocated and the window count unchanged, when the pool, the
// record or one of its lists cannot be had. The caller gives the record back through
// DisposeDesign.
DesignRecord* NewDesignRecord(ConstStringPtr name, void* window, void* toolPalette, void* statusBar) {
  Zone pool = MemPoolInit(0x8000);
  if (!pool) return nullptr;
  MemPoolSetPageSize(pool, 8192);
  // The record is asked for zeroed, and FreeRecordContents depends on it: a list that was never
  // made must read as zero.
  auto* g = reinterpret_cast<DesignRecord*>(NewPtrInZone(pool, kDesignRecordSize, true));
  if (!g) {
    MemPoolFree(pool);
    return nullptr;
  }
  g->pool = pool;
  if (!MakeRecordLists(g)) {
    FreeRecordContents(g);
    MemPoolFree(pool);
    return nullptr;
  }
  // Counted only after the last step that can fail, so the error paths above have nothing to take
  // back.
  ++gOpenDesignWindows;

  Str255 empty = {0};
  CopyNameMax17(name ? name : empty, g->name);
  g->window = window;
  g->toolPaletteWindow = toolPalette;
  g->statusBarWindow = statusBar;

  EditFields(g)->selectionBounds = kEmptyBounds;
  DesignDrawFields* draw = DrawFields(g);
  draw->paletteCell = 1;
  draw->menuBarWord = kNewDesignMenuBar;
  draw->currentLayer = kNewDesignLayer;
  draw->currentScale = kNewDesignScale;
  draw->findKind = kNewDesignFindKind;
  g->logEnabled = 1;
  g->logOpen = 0;

  g->storedSize = kStoredDesignSize;
  g->fileVersion = kDesignFileVersion;
  g->docVersion = int16_t(kDesignFileVersion);
  g->designSerial = uint32_t(NewDesignSerial());
  g->windowFrame = kZeroRect;
  g->viewOrigin = kZeroPoint;
  g->viewScale = kNewDesignScale;
  g->sheetFrameWidth = kBoardLimit;
  g->sheetFrameHeight = kBoardLimit;
  for (int i = 0; i < 6; ++i) g->settingsWords[i] = kSettingsDialogWords[i];
  // Must come before the layer set tests below, which repair what the defaults may have left
  // empty.
  CopyDefaultsToDesign(g);
  // The factory view layer set is empty; a new design would then show nothing
  // that is drawn in it. Like a design read with no visible layer, it shows all.
  if (EmptyLayerSet(g->visibleLayers)) std::memset(g->visibleLayers, 0xFF, 4);
  if (EmptyLayerSet(g->visibleLayers2)) std::memset(g->visibleLayers2, 0xFF, 4);
  ResetDesignStatistics(g->statistics1);
  std::memcpy(g->selectionPattern, kTieFillPattern, sizeof kTieFillPattern);
  InitViaStacks(g);

  gCurrentDesign = g;
  // Written last, when the other fields have their starting values.
  g->guard = kDesignGuard;
  return g;
}

// Null is ignored. The log, the save proposal and other references are dropped while the record
// can still be read.
void DisposeDesign(DesignRecord* design) {
  if (!design) return;
  FreeRecordContents(design);
  CloseDesignLog(design);
  ForgetDesignSaveProposal(design);
  ForgetDesignEverywhere(design);
  // Cleared only if it points to this design, so disposing of one in the background leaves the
  // current design alone.
  if (gCurrentDesign == design) gCurrentDesign = nullptr;
  if (gOpenDesignWindows > 0) --gOpenDesignWindows;
  // The record itself lies in this pool, so design must not be used after this line.
  MemPoolFree(design->pool);
}

int32_t NewDesignSerial() {
  for (;;) {
    using namespace std::chrono;
    // 100 ns units since 1601-01-01 UTC: the Unix epoch is 11644473600 s later.
    int64_t units = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 +
                    int64_t(11644473600) * 10000000;
    uint32_t low = uint32_t(uint64_t(units));
    // Dividing by 1000 turns 100 ns units into tenths of a millisecond; the shift makes room for
    // the low ten bits of the tick count. A low word of 5000000 gives 5000, shifted 5120000, and
    // with tick bits of 7 the serial is 5120007.
    uint32_t serial = ((low / 1000u) << 10) | (TickCount() & 0x3FFu);
    // Clears the sign bit, so the result is positive as an int32_t. Zero is not accepted as a
    // serial, and the loop tries again.
    serial &= 0x7FFFFFFFu;
    if (serial) return int32_t(serial);
  }
}

void ResetDesignStatistics(void* block) {
  if (block) std::memset(block, 0, kStatisticsBlockSize);
}

// ---- Via stacks ------------------------------------------------------------------------

void InitViaStacks(DesignRecord* g) {
  // The marker makes this a one-time step: a design whose stacks are already set up keeps them.
  if (!g || g->viaStackMarker != 0) return;
  g->viaStackMarker = 1;
  g->viaStackCount = 1;
  DesignElement pad, empty;
  // The order is top, left, bottom, right: a square of 50 by 50 centred on the origin, matching
  // the pad's size of 50.
  Rect bounds{-25, -25, 25, 25};
  SetElement(&pad, 50, 35, 50, 10, 0, 0, kRoundPadKind, kNewDesignLayer, kZeroPoint, bounds);
  SetElement(&empty, 50, 35, 50, 10, 0, 0, kNoElementKind, kNewDesignLayer, kZeroPoint, bounds);
  // Slot l stands for layer l + 1, so each stack gets its one pad in slot kNewDesignLayer - 1 and
  // an element of no kind in the other 31.
  for (int s = 0; s < kViaStackCount; ++s)
    for (int l = 0; l < 32; ++l) g->viaStacks[s][l] = (l == kNewDesignLayer - 1) ? pad : empty;
  // The stored rectangles are derived from the elements and have to be computed again after the
  // elements change.
  ComputeViaStackBounds(g);
}

void ViaStackBounds(DesignRecord* g, int16_t stack, Rect* bounds) {
  *bounds = kEmptyBounds;
  // A missing design or a stack number out of range leaves the result at kEmptyBounds.
  if (!g || stack < 0 || stack >= kViaStackCount) return;
  // The element's kind is not looked at, so the bounds of elements of no kind count as well.
  for (const DesignElement& e : g->viaStacks[stack]) {
    bounds->top = std::min(bounds->top, e.bounds.top);
    bounds->left = std::min(bounds->left, e.bounds.left);
    bounds->bottom = std::max(bounds->bottom, e.bounds.bottom);
    bounds->right = std::max(bounds->right, e.bounds.right);
  }
}

void ComputeViaStackBounds(DesignRecord* g) {
  if (!g) return;
  for (int16_t s = 0; s < kViaStackCount; ++s) ViaStackBounds(g, s, &g->viaStackRects[s]);
}

uint32_t ViaStackLayerSet() {
  DesignRecord* g = gCurrentDesign;
  if (!g) return 0;
  uint32_t set = 0;
  // The count is limited to the array's size before it is used as a loop bound.
  int16_t stacks = std::clamp<int16_t>(g->viaStackCount, 0, kViaStackCount);
  for (int s = 0; s < stacks; ++s)
    for (int l = 0; l < 32; ++l)
      if (g->viaStacks[s][l].kind != kNoElementKind) set |= 0x80000000u >> l;
  // The first layer is the highest bit: pads in slots 0 and 2 (layers 1 and 3) give 0x80000000 |
  // 0x20000000 = 0xA0000000.
  return set;
}

void DisposeViaStackImages(DesignRecord* g) {
  if (!g) return;
  DesignDrawFields* draw = DrawFields(g);
  for (int i = 0; i < kViaStackImageCount; ++i) {
    if (draw->viaStackImages[i]) DisposeHandle(draw->viaStackImages[i]);
    // Zeroing the field lets this run again on the same design without disposing of an image
    // twice.
    draw->viaStackImages[i] = 0;
  }
}

// ---- Clipboard documents ---------------------------------------------------------------

namespace {

void DisposeScrapDocument(Handle h) {
  if (!h) return;
  // The hook runs first, while the document and its sets are still there for it to read.
  if (gBoardShellHooks.freeScrapContents) gBoardShellHooks.freeScrapContents(h);
  auto* s = HandleAs<ScrapDocument>(h);
  for (Handle set : {s->copiedObjectNumbers, s->copiedNetNumbers, s->copiedPinNumbers})
    if (set) DisposeHandle(set);
  if (s->textStyles) DisposeTextStyleList(s->textStyles);
  DisposeHandle(h);
}

// The clipboard documents live as long as the program.
void ReleaseScrapDocuments() {
  DisposeScrapDocument(gScrapDocument);
  DisposeScrapDocument(gWorkScrap);
  // With both handles at zero, a further call does nothing; this matters because the function runs
  // before each replacement and again at exit.
  gScrapDocument = gWorkScrap = 0;
}

}  // namespace

// Both documents are built in local handles first. If either cannot be completed, the parts are
// released, the result is false and the existing pair stays in use.
bool NewScrapDocument() {
  InitGlobalDefaults();
  Handle made[2] = {0, 0};
  bool ok = true;
  for (Handle& h : made) {
    h = NewHandleInZone(gApplicationZone, sizeof(ScrapDocument), true);
    if (!h) {
      ok = false;
      break;
    }
    auto* s = HandleAs<ScrapDocument>(h);
    s->bounds = s->frame = kEmptyBounds;
    std::memcpy(s->framePattern, kGrayPattern, sizeof kGrayPattern);
    s->copiedObjectNumbers = NewNumberPool();
    s->copiedNetNumbers = NewNumberPool();
    // Taken from the application zone and not from a design's pool, since the clipboard has to
    // outlast the design it was copied from.
    s->textStyles = NewTextStyleList(gApplicationZone);
    if (!s->copiedObjectNumbers || !s->copiedNetNumbers || !s->textStyles) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    // Either handle may be zero or lead to a half-filled document; DisposeScrapDocument skips what
    // is missing.
    DisposeScrapDocument(made[0]);
    DisposeScrapDocument(made[1]);
    return false;
  }
  Handle first = made[0], second = made[1];
  // The old pair is released only now that the new one is complete, and before the globals are
  // overwritten, or its handles would be lost.
  ReleaseScrapDocuments();
  ReleaseAtExit(ReleaseScrapDocuments);
  gScrapDocument = first;
  gWorkScrap = second;
  return true;
}

// ---- Hooks of the design database -------------------------------------------------------

void InstallDesignFileHooks() {
  // Through these entries the database code reaches the shell's dialogs and services. A null
  // message becomes an empty string here.
  gDatabaseHooks.shell.showInfoMessage = [](ConstStringPtr message) {
    ShowInfoMessage(message ? PStrToString(message) : std::string());
  };
  gDatabaseHooks.shell.showErrorCodeAlert = [](OSErr code) { ReportOSError(code); };
  gDatabaseHooks.shell.newDesignSerial = NewDesignSerial;
  gDatabaseHooks.shell.validateDesignSettings = ValidateDesignSettings;
  gDatabaseHooks.shell.initViaStacks = InitViaStacks;
  gDatabaseHooks.shell.formatTimeStamp = FormatTimeStamp;
  // One hook serves both purposes: a message shows the note, and null takes it away again.
  gDatabaseHooks.shell.showStatusNote = [](ConstStringPtr message) {
    if (message)
      ShowStatusNote(message);
    else
      HideStatusNote();
  };
}
