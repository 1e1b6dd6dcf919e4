// Board editor documents: new design records in pools of their own, their
// disposal, design serial numbers, the repair of settings after a read, the
// via stacks a design starts with, and the two clipboard documents.
//
// The design windows (NewDesignWindow, AttachDesignWindow, NewUntitledDesign,
// OpenDesignInNewWindow) and the footprint editor's window come with the
// window layer; the record is made here and takes the window pointers given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/settings/SettingsRepair.h"
#include "kit/ElementArray.h"
#include "kit/TextStyle.h"
#include "platform/core/Types.h"

struct DefaultsRecord;

// Design records made and not yet disposed, and how many may be open.
extern int16_t gOpenDesignWindows;
extern int16_t gDesignWindowLimit;
// Number of the last "Untitled %d" title; it only grows.
extern int16_t gUntitledCounter;

constexpr int16_t kDefaultTextSize = 90;
constexpr int16_t kNewDesignLayer = 2;
constexpr int16_t kNewDesignScale = 10;
constexpr int16_t kNewDesignFindKind = 4;
constexpr int16_t kNewDesignMenuBar = 1300;
constexpr int32_t kNumberPoolBytes = 16;  // 128 bits
constexpr int16_t kLabelPoolQuantum = 1024;
constexpr int32_t kStatisticsBlockSize = 162;

// A new design record (kDesignRecordSize bytes, cleared, in a memory pool of its own with
// 8192-byte pages) named by at most 17 characters of the name, with the three
// windows stored, empty lists and stores, its number pools, label pool, text
// styles (default size 90) and master-reference table, the settings copied
// from gDesignDefaults, cleared statistics and the default via stacks. It
// becomes gCurrentDesign and is counted in gOpenDesignWindows. None when
// memory is short (then nothing is left allocated and nothing is counted).
DesignRecord* NewDesignRecord(ConstStringPtr name, void* window, void* toolPalette, void* statusBar);
// Frees what the design holds, one by one (objects with their elements, nets
// with their tie and link stores and corner blocks, texts, number pools,
// label pool, styles, master references, via-stack images), closes its log,
// then disposes its pool. The current design becomes none when it was this
// one; gOpenDesignWindows goes down by one.
void DisposeDesign(DesignRecord* design);

// A new design serial: the low 32 bits of the time as a Windows file time
// (100 ns units since 1601, UTC) divided by 1000, shifted left 10 bits, the
// low 10 bits of the tick count in the low bits, the top bit clear; never 0.
int32_t NewDesignSerial();

// ValidateDesignSettings, ValidateWindowSettings and ValidateDefaultsRecord
// (the repairs of settings read from files) are in settings/SettingsRepair.h.

// Clears the 162-byte statistics block (both statistics parts and the
// settings between them) that starts at block.
void ResetDesignStatistics(void* block);

// ---- Via stacks ------------------------------------------------------------------------
// Only when the design has none yet: one stack in use, and in all 16 stacks a
// round pad (outer diameter 50, hole 35, length 50, gap 10) on layer 2 and
// an empty element on every other layer; then the stacks' bounds.
void InitViaStacks(DesignRecord* design);
// The union of the bounds of the 32 elements of stack s (0..15), from the
// empty bounds.
void ViaStackBounds(DesignRecord* design, int16_t stack, Rect* bounds);
void ComputeViaStackBounds(DesignRecord* design);
// The layers (layer n as 0x80000000 >> (n - 1)) on which a stack in use of
// the current design has an element.
uint32_t ViaStackLayerSet();
// Frees the cached images of the 16 stacks.
void DisposeViaStackImages(DesignRecord* design);

// ---- Clipboard documents ---------------------------------------------------------------
#pragma pack(push, 2)
// The board editor's own clipboard: what Copy and Cut took from a design,
// positions relative to the copy's origin, with a label pool, text styles and
// a net store of its own. A memory record only (never stored); the editing
// code fills and empties it.
struct ScrapDocument {
  // Pointers first and then the handles, each on its natural boundary (the
  // copy passes their addresses to the list and store routines).
  void* sourceWindow;  // the design the contents came from
  TextRecord* textListHead;
  TextRecord* textListTail;
  TextStyleList textStyles;  // the scrap's own style list (empty, never none)
  StringPool labelPool;      // copy of the source's label pool; none when empty
  ElementArray netStore;     // none until nets are copied; slot 0 a placeholder
  Handle objectListHead;     // copied DesignObjects, positions relative to the origin
  Handle objectListTail;
  Handle copiedObjectNumbers;  // bit n - 1 for number n; 128 bits, grows
  Handle copiedNetNumbers;     // the same for net numbers
  Handle copiedPinNumbers;     // the same for pin numbers
  uint32_t layerSet;           // the source's visible layers (layer n is 0x80000000 >> n - 1)
  Point referencePoint;        // where Paste puts the copied origin
  Rect bounds;                 // the copied selection, relative to the origin
  Rect frame;                  // the copied selection frame, relative to the origin
  uint8_t hasSelection;        // something that Copy can take is selected
  uint8_t clickedSinceCopy;    // a selection-tool click happened since the last Copy, Cut or Paste
  uint8_t hasTrace;            // the scrap holds one copied trace instead of objects
  uint8_t frameShown;          // the source's selection frame was shown
  uint8_t hideThermalRats;     // the source design's option
  uint8_t reserved;
  uint8_t scrapFlags[2];    // kScrapFrom... bits (kit numbering)
  int16_t textSerialCount;  // the source's text counter at the copy
  int16_t selectedCount;    // the source's selected count at the copy
  int16_t framePhase;
  uint8_t framePattern[8];
  int16_t layerOrder[32];  // the source's layer types, for the layer remapping
  LinkRecord copiedTrace;  // with a corner list of its own
};
#pragma pack(pop)
static_assert(offsetof(ScrapDocument, textListHead) % 8 == 0);
static_assert(offsetof(ScrapDocument, textListTail) % 8 == 0);
static_assert(offsetof(ScrapDocument, textStyles) % 8 == 0);
static_assert(offsetof(ScrapDocument, netStore) % 4 == 0);
static_assert(offsetof(ScrapDocument, objectListHead) % 4 == 0);
static_assert(offsetof(ScrapDocument, objectListTail) % 4 == 0);
// Bits of scrapFlags.
enum : int32_t {
  kScrapFromFootprintEditor = 0,
  kScrapPastedIntoEditor = 1,
  kScrapWasCut = 2,
  kScrapPasted = 4,
};

// The clipboard document and the spare one that deletions use.
extern Handle gScrapDocument;
extern Handle gWorkScrap;
// Runs InitGlobalDefaults, then makes the two scrap documents, each with an
// empty text-style list, two 128-bit number sets, empty rectangles and the
// gray frame pattern. False when memory is short (nothing is then left made).
bool NewScrapDocument();

// Points the design database's hooks (notes and error codes, serials,
// settings repair, via stacks, time stamps, the status note) at the shell's
// routines. Start-up calls it beside InstallLogHooks; alerts and questions
// are InstallConnectivityHooks', a new design and its disposal
// InstallDesignWindowHooks' (with a window each).
void InstallDesignFileHooks();
