// The scrap document: Copy, Cut and Delete of a design window's selection
// into the board editor's own clipboard (gScrapDocument), and Paste of a
// fresh copy of it back into a design.
//
// Copy takes deep copies of the selected objects with their elements, the
// nets between them (with Ctrl, or when two or more items are selected) and
// the selected texts, all moved so that the copy's origin (the top-left
// corner of the selection bounds, snapped to the place grid) is (0, 0); the
// copied object numbers, the owner numbers of their texts and the numbers of
// the copied links are negated, marking what Paste renumbers. A current trace
// is copied alone instead.
//
// Cut builds the same copy completely first; only when every part of it was
// made does it remove the selection from the design, so that a cut that runs
// out of memory leaves the design as it was and says so. The copper outside
// the selection that the cut leaves joined to no pin (the vias and traces
// beside a part that joined only its pins, which the design then drops) goes
// into the copy too, so that a Paste brings it back with the part. Delete is
// a Cut into the spare scrap (gWorkScrap), freed at once: it copies no such
// copper.
//
//   CopyBoardSelection(kDesignWindowKind, IsKeyDown(kVKControl));
//   PasteBoardScrap(kDesignWindowKind, true, false);   // Paste > "Normal"
//
// A design window's cases work on gCurrentDesign; the footprint editor's
// (kind 265) are its own, reached through the editing record's editor members, and
// share the routines at the end of this header.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/shell/designs/DesignCreation.h"
#include "kit/ElementArray.h"
#include "platform/core/HookRecords.h"

inline constexpr const char kCopyFailedMessage[] = "The COPY was not successful!";
// Shown when a copy into the scrap runs out of memory, before the failure
// of the command itself.
inline constexpr const char kScrapNoMemoryMessage[] =
    "There is not enough memory to copy the selection into the scrap.";
inline constexpr const char kCutFailedMessage[] =
    "The CUT was not successful: there was not enough memory to copy the selection. The design "
    "is unchanged.";
inline constexpr const char kPasteFailedMessage[] = "The PASTE was not successful!";
inline constexpr const char kPasteBeyondEdgeMessage[] =
    "The PASTE would reach beyond the edge of the design's coordinates. Click where it should go and paste again.";
inline constexpr const char kEditorOnlyPasteMessage[] =
    "Current Paste buffer contents can only be pasted to Library Editor window.";

// The scrap document a handle holds, or none.
ScrapDocument* ScrapOf(Handle scrap);

// Edit > Copy > "To Internal". withNets: Ctrl was held (nets come along even
// with a single selected item). False when memory ran out (the scrap is then
// empty and "The COPY was not successful!" was shown).
bool CopyBoardSelection(int16_t windowKind, bool withNets);
// Cut: the copy as above (nets always), then the selection leaves the design;
// design->cutRemovesTraces decides what becomes of the traces of the cut area.
// False when the copy could not be completed: the design is then unchanged,
// the scrap empty, and the user was told.
bool ClearBoardSelection(int16_t windowKind);
// Edit > "Delete": the current trace when there is one, else a cut into the
// spare scrap that is freed at once; the scrap keeps what it held.
// cutRemovesTraces as for Cut (Ctrl not held).
void DeleteBoardSelection(int16_t windowKind, bool cutRemovesTraces);
// Edit > Paste: "Normal" (remapLayers), "W/O Layer Remaping", "As Board
// Outline" (asOutline, lines and arcs become outline lines and arcs).
// An empty scrap pastes nothing and leaves the window as it is (the design
// is not marked changed).
void PasteBoardScrap(int16_t windowKind, bool remapLayers, bool asOutline);
// Whether the scrap holds nothing to paste: no object, text, net or trace.
bool ScrapHoldsNothing(const ScrapDocument* scrap);
// A paste into a design learns the names of the design's nets (for the
// generated names of pasted nets whose names are taken) and the reference
// texts of its devices by their numbers (for the relabelled devices) once,
// from indexes kept while it runs, instead of a walk of every net or text
// for each: a block copied into its own board renames every pasted net; each
// pasted trace's number is searched for from the last one taken. Off, each
// is walked and searched as before (for tests that both give the same design).
void SetPasteIndexesEnabled(bool enabled);
// The texts that relabelling pasted devices has stepped through (a work
// count for the tests).
uint64_t RelabelTextRecordsWalked();

// Frees everything the scrap holds and leaves every field empty or zero (a
// new empty style list, empty number sets, empty rectangles).
void FreeScrapContents(Handle scrap);

// A copy of the net record with its own tie and link stores and corner
// lists; false when a store cannot be duplicated (nothing is then left).
bool DuplicateNetRecord(const NetRecord* net, NetRecord* copy);
// Frees the stores and corner lists of a net record that lives outside a
// design (a copy); the record itself is the caller's.
void FreeNetContents(NetRecord* net);
// Pin references between the objects of the list and the nets of the store
// are kept only where both sides agree: a layered element keeps its net and
// tie while that tie exists and is a pin of this object and element; a pin
// tie keeps its object and element while that object is in the list, the
// element is layered and names this net and tie. Everything else is cleared.
void ClearStalePinReferences(Handle objectList, ElementArray netStore);
// Removes the elements of kind 0, keeping the order of the others (the array
// is freed when nothing is left).
void RemoveKindZeroElements(Handle object);

// ---- Shared by the copy and the paste -------------------------------------------------
// Every point and rectangle of the object and its elements moved by delta.
void OffsetObjectAndElements(Handle object, Point delta);
// Every tie, link and the bounds of the net moved by delta.
void OffsetWholeNet(NetRecord* net, Point delta);
// The lowest clear bit of a number set taken (growing the set): the number
// (bit + 1), or 0 when memory is short.
int16_t TakeLowestScrapNumber(Handle numberSet);
// A name of one label pool interned into another (an empty name stays empty).
void CopyNameEntry(NameEntry* entry, StringPool from, StringPool to);
// Paste's first steps for every window: the point the copied origin goes to,
// snapped to the place grid. It steps 500 right and down from the last one,
// unless a selection-tool click came since (its point is used) or the scrap
// holds a cut not yet pasted (it goes back where it was cut from).
Point NextPasteBase(ScrapDocument* scrap);
// The scrap's contents pasted with their origin at the base lie within the
// design's coordinates.
bool ScrapFitsAt(const ScrapDocument* scrap, Point base);
