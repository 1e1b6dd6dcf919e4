// Cut, Copy, Paste and Select All of the sheet window, and the scrap sheet
// (gScrapSheet) that carries components, nets and texts between sheets.
//
// The scrap is a sheet of its own, relative to its origin: a Copy makes it
// whole from a copy of the source sheet, pruned to what the selection takes,
// before the scrap it replaces goes; a Cut is that Copy followed by deleting
// the selection from the sheet, so a Cut that runs out of memory takes
// nothing away. A Paste builds everything it adds (ids, wire numbers, names,
// styles) aside and links it into the sheet only when all of it is there;
// the steps that then join it to the sheet's packages and names change
// nothing of the sheet's own, and a Paste that runs out of memory in them
// takes everything back, so that the sheet (and on a project sheet the
// project) saves as it did before it and the scrap is there to paste again.
// What the Paste does after them uses only room made beforehand.
//
//   CopySheetSelection(sheet, kSheetWindowKind, shiftHeld);
//   PasteSheetScrap(other, kSheetWindowKind);      // 36 points on from the copy
//
// The symbol editor (window kind 102) joins each operation at its
// window-kind branch with its own half.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "schematic/database/records/SheetRecords.h"

// The scrap's flags word.
enum : uint16_t {
  kScrapFromSymbolEditor = 0x80,
  kScrapFromCut = 0x20,
  kScrapHoldsContents = 0x10,
  kScrapPasted = 0x08,
};

struct SheetScrapState {
  const void* source = nullptr;  // the sheet the contents came from; none: empty, or that sheet closed
  Rect bounds{};                 // of the contents, relative to the origin
  Point origin{};                // where the contents are pasted
  uint16_t flags = 0;
  bool originSet = false;  // set by a click: the next paste lands there without offset
};
extern SheetScrapState gSheetScrap;

// The messages of a Copy and a Paste that ran out of memory.
inline constexpr const char kCopyNoMemoryMessage[] = "There is not enough memory available to complete the Copy.";
inline constexpr const char kPasteNoMemoryMessage[] = "There is not enough memory available to complete the Paste!";
inline constexpr const char kClipboardWriteMessage[] = "The copy could not be put on the clipboard.";

// Empties the scrap (keeping its bounds, origin and origin-set flag); the
// junctions a cut kept for its paste back are freed (ReleaseScrapTethers).
void ClearSheetScrap();
// The same at the end of the run, changing no sheet.
void ReleaseSheetScrapAtExit();

// Copies the selection into the scrap; withoutWiring takes only the selected
// components and texts (no wires, no net symbols). False, with the scrap
// empty and the memory alert shown, when memory ran short.
bool CopySheetSelection(SheetRecord* sheet, int16_t windowKind, bool withoutWiring);
// Copies the selection into the scrap, then deletes it from the sheet, with
// its wiring the net symbols wired to it alone (NetSymbolsGoingWithSelection),
// which the scrap takes; a symbol wired also to what stays stays, out of the
// scrap. True when the window's area was invalidated (something went).
bool CutSheetSelection(SheetRecord* sheet, int16_t windowKind, bool withoutWiring);
// Inserts the scrap into the sheet, selected; the next paste lands 36 points
// further on. False when nothing was pasted (empty scrap, or memory short:
// told, the sheet and the scrap as they were).
bool PasteSheetScrap(SheetRecord* sheet, int16_t windowKind);
// Selects every component, junction, bus segment and free text; with
// textsOnly every text of any kind only.
void SelectAllInSheet(SheetRecord* sheet, int16_t windowKind, bool textsOnly);
// A click of the selection tool: the next paste lands with its top-left grid
// point there.
void SetScrapOriginByClick(SheetRecord* sheet, Point point);

// The picture of the scrap as an enhanced metafile: its comment "TELK -
// Foliant." first, the frame (the contents grown by 16 points) in the sheet
// background colour, then the components, wires, junctions and texts with
// no pin markers. "" for an empty scrap.
std::string MakeScrapPicture();
// The same picture rendered as a PNG (at most 2000 pixels along its longer
// side), for programs that paste only images. "" for an empty scrap.
std::string MakeScrapRendering();

// How many pictures of a scrap were drawn (either form) in this run: the
// work tests count.
uint64_t ScrapPicturesDrawn();

// Edit > Cut and Copy: the clipboard emptied, the selection cut or copied,
// the scrap's picture offered on the clipboard and the clipboard's change
// count remembered.
void RunSheetCopyCommand(SheetRecord* sheet, bool cut, bool withoutWiring);
// The scrap's picture offered on the system clipboard after a Cut or Copy
// that did something (done), and the clipboard's change count remembered
// either way. The picture and its rendering are drawn only when a program
// asks for them (OfferScrapPicture), as MakeScrapPicture and
// MakeScrapRendering would have drawn them at the Copy: from the scrap it
// made, kept while offered, in the colours of that moment.
void PutScrapOnClipboard(bool done);
// What Paste finds on the system clipboard: what this program put there
// (the scrap is current), a picture or text of another program now read into
// the scrap (the window's undo goes), or one that was refused or found no
// memory (told; nothing is to be pasted).
enum ForeignClipboard { kClipboardOurs, kClipboardImported, kClipboardRefused };
ForeignClipboard TakeForeignClipboard(TextStyle* textStyle, bool fillRectangles);
// The origin of the next paste: 36 points on unless a click set it or a cut
// is pasted the first time, pinned into the drawing area (bounds: what the
// paste puts down, relative to the origin) and snapped to the grid. The
// click's mark is used up.
Point TakeScrapPasteOrigin(int16_t gridStep, const Rect& bounds = gSheetScrap.bounds);
// Whether the next paste lands exactly where the scrap says (a cut pasted
// the first time, or a click set the place), not at a step further on.
bool ScrapPasteIsExact();
// The origin pinned into the drawing area (the bounds, the scrap's unless
// given, placed there kept inside it) and snapped to the grid.
Point PlaceScrapOrigin(int16_t gridStep, Point origin, const Rect& bounds = gSheetScrap.bounds);
// How many places 36 points apart a paste tries, from the next one on, for
// one where none of its pins and junctions lies on, and none of its wires
// runs across or along, copper it is not connected to.
inline constexpr int32_t kPasteTries = 10;
// What the editor says of a paste that found no such place: the first place
// tried (the top-left corner of the contents, in inches as the rulers count)
// and how many were tried; a click then places the paste.
std::string PasteNowhereMessage(Point first, int32_t tried);
// What it says of a paste that needs more part ids, wire or bus segment
// numbers (things) than a sheet has: held on the sheet, pasted more.
std::string PasteTooManyMessage(const char* things, int32_t held, int32_t pasted);
// What it says of the pasted wires it left out (each described with why).
std::string PasteLeftOutMessage(const std::vector<std::string>& wires);
// The token of the same string in another pool (0 stays 0); *ok cleared
// when that pool is out of memory.
uint32_t Retoken(uint32_t token, StringPool from, StringPool to, bool* ok);
// The point snapped to a grid of that step (below 1: no grid).
Point SnapScrapPoint(int16_t gridStep, Point point);

// Puts the clipboard's answers in the database's hooks (the junctions a
// pending paste back keeps), and its forgetting of a sheet that closes in
// gSheetDisposals.
void InstallSheetClipboard();

// Edit > Paste: when another program changed the clipboard since the last
// Cut or Copy, its picture (or text) becomes the scrap first; then the scrap
// is pasted.
void RunSheetPasteCommand(SheetRecord* sheet, bool fillRectangles = true);

// On (as it starts), a Copy finds the labels of the wires it leaves out, and a
// Paste those of the nets it renames, through an index of the sheet's texts
// kept while it runs; off, each reads every text of the sheet for each wire
// or net (for tests that both give the same sheet).
void SetClipboardLabelIndexEnabled(bool enabled);

// On (as it starts), a Paste into a project sheet gathers the automatic
// numbers of the project's other sheets once for the nets it names afresh;
// off, each name reads every net of every loaded sheet of the project (for
// tests that both give the same names).
void SetClipboardProjectNetNumbersGathered(bool gathered);
