// Board editor documents: new design records in pools of their own, their
// disposal, design serial numbers, the repair of settings after a read, the
// via stacks a design starts with, and the two clipboard documents.
//
// The design windows (NewDesignWindow, AttachDesignWindow, NewUntitledDesign,
// OpenDesignInNewWindow) and the footprint editor's window come with the
// window layer; the record is made here and takes the window pointers given.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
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
DesignRecord* NewDesignRecord(ConstStringPtr name, void* window, void* toolPalette,
                              void* statusBar);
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

// Repairs the settings of a design after it has been read: fields out of
// their range get their repair values.
void ValidateDesignSettings(DesignRecord* design);
// The custom values of the tool menus back in their ranges (part of the above).
void ValidateWindowSettings(WindowSettings* settings);
// The same repairs on the defaults record read from the preferences file (its
// values reach every new design), with those of its own fields that the
// program uses as counts or sizes.
void ValidateDefaultsRecord(DefaultsRecord* defaults);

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
struct ScrapDocument {
  Point origin;              // the reference point Paste measures from; the zero point when made
  uint8_t clickedSinceCopy;  // a selection-tool click happened since the last Copy, Cut or Paste
  uint8_t reserved5[3];
  TextRecord* textListHead;
  TextRecord* textListTail;
  TextStyleList textStyles;
  Handle objectListHead;
  Handle objectListTail;
  ElementArray netStore;    // none until something is copied
  Handle objectNumberPool;  // 128 bits at first
  Handle netNumberPool;     // 128 bits at first
  int16_t objectCount;
  int16_t netCount;
  int16_t textCount;
  int16_t deviceCount;
  Rect bounds[3];         // the empty bounds when made
  uint8_t tiePattern[8];  // "EEDDBB77EEDDBB77"
  uint8_t hasSelection;
  uint8_t tracePath;
  uint8_t reserved94[158];
};
#pragma pack(pop)
static_assert(sizeof(ScrapDocument) == 252);

// The clipboard document and the spare one that deletions use.
extern Handle gScrapDocument;
extern Handle gWorkScrap;
// Runs InitGlobalDefaults, then makes the two scrap documents (the second a
// copy of the first with its own text-style list and number pools). False
// when memory is short (nothing is then left made).
bool NewScrapDocument();

// Points the design database's hooks (alerts, questions, design creation and
// disposal, serials, settings repair, via stacks, the busy cursor) at the
// shell's routines. Start-up calls it beside InstallLogHooks.
void InstallDesignFileHooks();
