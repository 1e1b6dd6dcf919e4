// Library symbols placed on a sheet as components, and the geometry of
// components and their parts: move, rotate by 90-degree steps, mirror, scale.
//
// A placement is all or nothing: the component, its elements and its texts
// are built aside and join the sheet only when every one of them was made,
// so a failed placement leaves the sheet as it was.
//
//   LibrarySymbolRecord symbol{};
//   if (ReadLibrarySymbol(gOpenSymbolLibrary, n, &symbol) == noErr) {
//     PlacementOptions options;                      // from the preferences
//     SheetComponent* c = PlaceSymbolOnSheet(sheet, &symbol, where, options);
//   }
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetRecords.h"

// Transform codes.
enum : int16_t {
  kMirrorHorizontal = 1,
  kMirrorVertical = 2,
  kRotate90 = 90,
  kRotate180 = 180,
  kRotateMinus90 = -90,
};

// 1 for a REFDES placeholder ("\L..."), 2 for a NAME placeholder ("\N..."),
// 0 otherwise (a free text of at least 2 characters).
int16_t TitleFieldCode(const SheetText* text, StringPool pool);
// graphicBounds, elementBounds and fullBounds of the symbol.
void ComputeSymbolBounds(LibrarySymbolRecord* symbol);

// ---- Geometry -----------------------------------------------------------------------------

// Rotates (90, 180, -90; 90 turns clockwise on the sheet) or mirrors (1
// horizontally, 2 vertically) a point about a centre.
Point RotatePointAbout(Point point, Point centre, int16_t code);
Rect TransformSymbolRect(Rect rect, Point centre, int16_t code, int16_t shift);
void TransformSheetElement(SheetElement* element, Point centre, int16_t code);
void TransformSheetText(SheetText* text, Point centre, int16_t code);
void ScaleSheetElement(SheetElement* element, double factor);
// The elements and position; the bounds become the union of the non-NODE elements.
void TransformSheetComponent(SheetComponent* component, Point centre, int16_t code);
void OffsetSheetComponent(SheetComponent* component, Point offset);
// The union of every element's bounds, NODE included.
Rect SheetComponentBounds(const SheetComponent* component);

// ---- Placing -----------------------------------------------------------------------------

// The preferences a placement reads.
class AutoSheetRefDes;
struct PlacementOptions {
  bool refDesVisible = true;  // "Reference Designators are visible by default"
  bool namesVisible = true;   // "Component Names are visible by default"
  // The automatic designators of a pass that places many components (none:
  // each is made afresh from the sheet's texts).
  AutoSheetRefDes* designators = nullptr;
};
// Places a component made from the symbol at the position: its elements and
// texts moved there, its texts interned into the sheet, title codes
// expanded, the next automatic designator for a symbol with pins, the
// symbol's name as its NAME text. None when the symbol has no elements or
// memory runs short; then the sheet is as it was.
SheetComponent* PlaceSymbolOnSheet(SheetRecord* sheet, const LibrarySymbolRecord* symbol, Point position,
                                   const PlacementOptions& options);
// The elements of the tool-strip preview: copies moved so the top-left of
// elementBounds is at (0, 0), scaled by 45 / (width + 4) when width + 4 > 48,
// then moved to (174, 2). None when memory runs short.
SheetElement* PreviewSymbolElements(const LibrarySymbolRecord* symbol);

// A new text's place beside its component, by the component's extent
// (ComponentExtent: its bounds, or the pins of a part drawn by its pins alone):
// right edge 2 left of it and bottom 10 above it; or left edge 4 right of its
// left and bottom 10 above it.
void PlaceTextLeftAboveComponent(const SheetComponent* component, SheetText* text);
void PlaceTextAboveComponent(const SheetComponent* component, SheetText* text);

// ---- Packages --------------------------------------------------------------------------------

// A package without field strings.
constexpr OSErr kErrPackageWithoutFields = -24104;
// Writes a section's designator into its component: the REFDES text takes it
// (a new hidden one, left above the component, when there is none); the
// component's symbol name and its NAME text take the package name. False when
// memory is short. A run over many sections gives the sheet's texts by owner
// instead of a walk of them all for each.
bool MakeSectionRefDes(SheetRecord* sheet, SheetComponent* component, const std::string& designator,
                       const std::string& packageName, GrowingOwnerTexts* texts = nullptr);
// Writes the designators and names of every section of a package of a sheet
// outside a project into their components (field 1 of the package's fields
// is its name, field 2 its designator); with onlySelected, unselected
// components are left. kErrPackageWithoutFields changes nothing.
OSErr AttachComponentToPackage(SheetRecord* sheet, Handle package, bool onlySelected,
                               GrowingOwnerTexts* texts = nullptr);

// ---- Component lists and names -------------------------------------------------------------

void StampSheetComponentSerial(SheetComponent* component, SheetRecord* sheet);
// Appends; a nonzero id has its bit set, a zero one becomes the lowest free id.
// False when no id is free or memory is short (nothing appended).
bool AddComponentToSheet(SheetRecord* sheet, SheetComponent* component);
// The component before it in the list may be given (none for the first), else it is searched for.
void RemoveComponentFromSheet(SheetRecord* sheet, SheetComponent* component,
                              SheetComponent* predecessor = SearchPredecessor<SheetComponent>());
std::string GetSheetComponentSymbolName(const SheetComponent* component, StringPool pool);
void SetSheetComponentSymbolName(SheetComponent* component, StringPool pool, std::string_view name);
// The component's REFDES string, trimmed and cut to 17 ("" without one); with
// withoutSection a packaged component's designator ends before its first ".".
std::string GetSheetComponentRefDes(const SheetComponent* component, const SheetRecord* sheet, bool withoutSection);
// The same from the sheet's texts by owner (queries/SheetQueries.h).
std::string GetSheetComponentRefDes(const SheetComponent* component, const SheetRecord* sheet, bool withoutSection,
                                    const SheetOwnerTexts& texts);
// The same from the component's texts already found (texts.Of(id)).
std::string GetSheetComponentRefDes(const SheetComponent* component, const SheetRecord* sheet, bool withoutSection,
                                    const SheetOwnerTexts::Range& ownerTexts);
