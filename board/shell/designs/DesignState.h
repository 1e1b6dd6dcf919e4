// The current design's state bits, and the predicates and small routines on
// its layers, objects, nets and elements that the whole board editor shares.
// Everything here works on gCurrentDesign; without a design, setters do
// nothing and tests answer false.
#pragma once

#include <cstdint>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignSettings.h"
#include "board/database/records/WindowKinds.h"
#include "platform/core/Types.h"

// Bits of the design flags (kit bit numbering).
enum : int32_t {
  kDesignChangedBit = 0,
  kDesignNeedsCompressBit = 5,
  kDesignDamagedBit = 9,
};
// Bit 0 of the defaults' maintenance options: "Do ALL Checks".
constexpr int32_t kDoAllChecksBit = 0;

// ---- Design state bits ----------------------------------------------------------
// Kind 264: sets the current design's changed bit; kind 265 the footprint
// editor's, through the hook the editor installs. Other kinds: nothing.
void MarkWindowDocumentDirty(int16_t kind);
// Sets the changed bit.
void MarkDesignChanged();
void MarkDesignClean();
bool IsDesignChanged();
void MarkDesignDamaged();
void ClearDesignDamaged();
bool IsDesignDamaged();
// Sets the design's needs-compress bit (when there is a design) and "Do ALL
// Checks" in the defaults' maintenance options (when there are defaults).
void SetDesignNeedsCompress();
void ClearDesignNeedsCompress();
bool DesignNeedsCompress();

// ---- Elements and layers ---------------------------------------------------------
// IsElementValid, gAllLayersMode, IsLayerInMask, LayersShareFabTool,
// GetLayerDrawStyle and IsThermalRatHidden live in the design database
// (BoardPredicates.h), which the connectivity engine shares with the shell.

// ---- Nets and objects ------------------------------------------------------------
// False for no object; else bit 2 of its flags is clear (the object is
// electrical, not graphic).
bool IsObjectFlag2Clear(Handle object);
// The object's name (from the design's label pool) is "DRILL TEMPLATE".
bool IsDrillTemplateObject(Handle object);
// The bounds of the last object whose name contains "OUTLINE", shrunk by 50
// on every side; the empty bounds when there is none.
void GetOutlineTemplateBounds(Rect* bounds);

// ---- Bounds and moves ------------------------------------------------------------
// Widens bounds (which may be the empty bounds) to take in rect.
void AddToBounds(Rect* bounds, const Rect& rect);
// Element index (1-based) of the block: its bounds are added to before, its
// point and bounds move by delta, its new bounds are added to after. Nothing
// without elements or for an index outside the block.
void OffsetLoadedElement(Point delta, Handle elements, int32_t index, Rect* before, Rect* after);

// ---- Drawing values --------------------------------------------------------------
// The program-wide hue angle of the rainbow colours.
extern int16_t gRainbowAngle;
// Adds 10 to the hue angle; 1 when it reached 360 (it is then reduced modulo
// 360), else 0.
int16_t StepRainbowAngle();
