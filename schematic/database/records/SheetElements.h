// Graphic elements of components, symbols and net symbols: their
// constructors, lists, bounds and the stored block's byte order. An element is
// a plain block of its head (SheetRecords.h) and 2 x dataWords bytes of data;
// the block after its link is a file format, stored byte for byte behind a
// length word.
//
//   SheetElement* e = NewRectElement(kElementRect, a, b, 1, 0, 0, false);
//   if (!e) RaiseFailure(kErrNoMemory);
//   AppendSheetElement(e, &component->firstElement, &component->lastElement);
#pragma once

#include <cstdint>

#include "schematic/database/records/SheetRecords.h"

// A new element block of the kind with dataWords zero words, zero-filled
// otherwise; none when memory is short.
SheetElement* NewSheetElementBlock(uint8_t kind, int16_t dataWords);
// The element's size in memory for dataWords data words.
int32_t SheetElementBlockSize(int16_t dataWords);

// Kinds 1, 3, 4, 5: a negative kind stores a and b unchanged (the ends of a
// LINE) and the kind as its absolute value; otherwise the rectangle the two
// points span is stored. RNDRECT gets the corner size as its 2 data words.
SheetElement* NewRectElement(int16_t kind, Point a, Point b, int16_t pen, int16_t cornerWidth, int16_t cornerHeight,
                             bool filled);
SheetElement* NewArrowElement(Point a, Point b, int16_t pen, int16_t headSize, int16_t headAngle);
SheetElement* NewArcElement(Point a, Point b, int16_t startAngle, int16_t arcAngle, int16_t pen, bool filled);
// n vertices copied from a handle of n points when one is given, else zero.
SheetElement* NewPolyElement(int16_t n, Handle vertices, int16_t pen, bool filled);
// From the bit index 0..63 the half selector is 4 above 31, else 0, and the
// mask 1 shifted left by its low 5 bits.
SheetElement* NewNodeElement(Point a, Point b, int16_t pen, int16_t pinNumber, int16_t pinFlags, int16_t pinValue,
                             int16_t bitIndex, bool filled);

// The element-description record NewElementFromStored reads.
struct SheetElementDescription {
  int16_t kind;
  int16_t pen;
  int16_t cornerWidth, cornerHeight;
  int16_t headSize, headAngle;
  int16_t startAngle, arcAngle;
  int16_t pinNumber, pinFlags, pinValue, bitIndex;
  int16_t vertexCount;
  Handle vertices;
  Point a, b;
  bool filled;
};
// Builds the element of the description and appends it; none for a kind
// outside 1..8 and 65, or when memory is short.
SheetElement* NewElementFromStored(SheetElement** head, SheetElement** tail,
                                   const SheetElementDescription& description);
// A byte copy, appended when a list is given.
SheetElement* CopySheetElement(const SheetElement* element, SheetElement** head, SheetElement** tail);

// Appends at the tail and clears the element's link; the previous tail, or
// none (also when a list pointer is missing, and then nothing is done).
SheetElement* AppendSheetElement(SheetElement* element, SheetElement** head, SheetElement** tail);
void DisposeSheetElement(SheetElement* element);
void DisposeSheetElementList(SheetElement* first);
// Moves the points, the bounds and every POLY vertex.
void OffsetSheetElement(SheetElement* element, Point offset);

// Recomputes the bounds by kind: the area the element covers with its pen
// and a small margin. Other kinds keep theirs.
void GetSheetElementBounds(SheetElement* element);
// What a component covers on its sheet: its stored bounds (its graphics
// without the pins) when they hold a point; a part drawn by its pins alone
// (no graphic element, as the ASCII sheets of other writers hold such parts)
// has them empty (the import's empty marker, none left after a turn, or a
// point where a symbol of pins alone was placed) and covers its pins instead,
// and a part of no element at all its position. Hit tests, the selection,
// redraws and the sheet's extent take a component by this, so that a part of
// pins alone is found, selected, drawn and counted as one with a body is; the
// stored bounds stay as they are (the files keep them empty).
Rect ComponentExtent(const SheetComponent* component);
// Default arrow heads by pen width: 1 -> (10, 23), 2 -> (13, 21), 3 -> (19, 19),
// other -> (26, 17).
void GetArrowHeadShape(int16_t pen, int16_t* size, int16_t* angle);

// The NODE element's 32-bit mask and its pin number.
uint32_t NodeElementMask(const SheetElement* element);
void SetNodeElementMask(SheetElement* element, uint32_t mask);

// Converts a stored element block from its offset 4 on (count bytes): the two
// flag bytes kept, the next 16 bytes as 16-bit words, kind and pen kept, the
// rest as 16-bit words.
void SwapStoredElementCallback(void* bytes, int32_t count);

// Makes the element of a stored block from the block's bytes after its
// length word (`rest`, `length` - 4 of them, converted in place from the
// other byte order when swapped). The block must hold its data words and
// they must fit its kind; otherwise none, with *damage saying why. None with
// no reason: memory is short. Every reader of element blocks (sheet files,
// symbol libraries) takes them through here.
SheetElement* ElementFromStoredBlock(uint8_t* rest, uint32_t length, bool swapped, const char** damage);
