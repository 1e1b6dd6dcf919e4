// Pictures of other programs brought into a sheet: an enhanced metafile read
// record by record, its lines, rectangles, ovals, rounded rectangles, arcs,
// polygons, polylines, path outlines and strings made into graphic elements
// and texts; every other record is only played, to keep the drawing state
// (pens, brushes, colours, fonts, the current position) current.
//
//   PictureImport picture;
//   std::string problem;
//   if (!ImportMetafile(emf, !shiftDown, &picture, &problem)) ...;  // damaged: say problem
//   if (PictureImportMadeSomething(picture)) ...;                    // into the scrap
//   DisposePictureImport(&picture);
//
// Points are the records' own (no scaling) and must fit 16 bits; a picture
// holding a point outside that range, a polygon of more points than an
// element holds, or a record whose counts disagree with its size is refused
// whole, so nothing comes in wrapped or cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/draw/MetafilePlayer.h"
#include "schematic/database/records/SheetRecords.h"

// The marker comment the suite's own pictures begin with.
inline constexpr char kOwnPictureComment[16] = "TELK - Foliant.";

// The most points a POLY element holds (two data words each, 16-bit count).
constexpr int32_t kMaxPicturePolyPoints = 16383;

struct PictureImport {
  SheetElement* firstElement = nullptr;
  SheetElement* lastElement = nullptr;
  SheetText* firstText = nullptr;
  SheetText* lastText = nullptr;
  TextStyleList styles = nullptr;  // the texts' styles
  StringPool pool = 0;             // the texts' strings
  Point minimum{32767, 32767};     // smallest top and left of what was made
  bool pathOpen = false;
  bool pathPending = false;  // a path ended and not used yet
  bool ownPicture = false;
  bool skipNextLine = false;
  bool fillRectangles = true;
};

// Fills the import from the metafile (after disposing of what it held).
// False when the bytes are not a well-formed metafile or a record cannot be
// taken as it stands; *problem then says why and the import is empty.
bool ImportMetafile(const std::string& emf, bool fillRectangles, PictureImport* picture, std::string* problem);

// The enumeration step: converts one record by the context's state before
// it, then plays it. False (with *problem) for a record refused.
bool ImportMetafileRecord(MetafileContext* dc, const MetafileRecord& record, PictureImport* picture,
                          std::string* problem);

inline bool PictureImportMadeSomething(const PictureImport& p) {
  return p.firstElement != nullptr || p.firstText != nullptr;
}

// Frees the elements, texts, styles and pool the import still holds.
void DisposePictureImport(PictureImport* picture);

// Hands what the picture made to the scrap sheet, its top-left corner moved
// to (0, 0): the scrap is emptied first; one component (a graphic shape,
// selected) holds every element; the texts, their styles and their name
// pool become the scrap's (free texts when there are no elements). *bounds
// is the union of it all. False, with the scrap untouched, when the picture
// made nothing or memory for the component is short. The import is empty
// afterwards either way only when it returned true.
bool MovePictureIntoScrap(PictureImport* picture, SheetRecord* scrap, Rect* bounds);

// Plain text as a picture: typeset left-aligned in the style from (9, 9)
// into a box 32000 wide and 255 widths of "i" high, in an own-picture
// metafile whose strings are text records.
std::string TypesetTextPicture(std::string_view text, TextStyle* style);
