// The box symbol a component gets when no library has a symbol that carries
// every pin the change file connects on it.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/FailureFrames.h"
#include "kit/TextStyle.h"
#include "platform/core/Strings.h"
#include "schematic/database/eco/EcoSteps.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

// The box spans 9 to 18 across. Left pins end at 0 and right pins at 27 or a little beyond, so a
// pin is at least 9 long on either side.
constexpr int16_t kBoxHalfHeight = 9;
constexpr int16_t kBoxLeft = 9;
constexpr int16_t kBoxRight = 18;
constexpr int16_t kMaxDefaultPitch = 36;
constexpr int16_t kRightPinReach = 27;

void RaiseWithoutMemory(const void* made) {
  if (!made) RaiseFailure(kErrNoMemory);
}

// Without the editor's placement the number sits outside the pin's end:
// left of a left pin, right of a right one, its baseline on the pin.
void PlaceTextAtPin(SheetText* text, StringPool pool, Point end, int16_t direction) {
  // Only the width and height of the measured rectangle are used; where it lies comes from the
  // pin's end below.
  text->stored.bounds = Rect{0, 0, 0, 0};
  const Rect size = ComputeSheetTextBounds(text, pool);
  const int16_t width = int16_t(size.right - size.left);
  const int16_t height = int16_t(size.bottom - size.top);
  // One unit stays free between text and pin: a text 12 wide at a left pin ending at 0 runs from
  // -13 to -1.
  const int16_t left = direction == kDirLeft ? int16_t(end.h - width - 1) : int16_t(end.h + 1);
  text->stored.bounds = Rect{int16_t(end.v - height), left, end.v, int16_t(left + width)};
}

}  // namespace

// Fills the left column from the top, then the right one; an odd count leaves the extra pin on the
// left. With 5 pins there are 3 rows, so indexes 0 to 2 go left and 3 and 4 go right, starting
// again at height 0.
Point DefaultSymbolPinEnd(int32_t index, int32_t count, int16_t sheetGrid) {
  const int16_t pitch = int16_t(std::clamp<int16_t>(sheetGrid, 1, kMaxDefaultPitch));
  const int32_t rows = (count + 1) / 2;
  if (index < rows) return Point{int16_t(index * pitch), 0};
  // Rounds 27 up to a whole number of pitches so that right pins fall on the same spacing: pitch
  // 10 gives 30, pitch 36 gives 36.
  const int16_t reach = int16_t((kRightPinReach + pitch - 1) / pitch * pitch);
  return Point{int16_t((index - rows) * pitch), reach};
}

bool BuildDefaultSymbol(const EcoRun* run, LibrarySymbolRecord* symbol, const EcoContext* file,
                        const EcoComponent* component, int16_t sheetGrid) {
  std::vector<std::string> pins;
  // Pin names keep the order of the connections, which decides their place on the box. Without a
  // component the loop never runs and the box gets no pins.
  for (int32_t i = 0; component && i <= LastEcoAttributeIndex(file->connections); ++i)
    if (const EcoConnection* a = EcoAttributePointer(file, i); a && a->component == component->number)
      pins.push_back(EcoPoolText(file, a->pinNameToken));
  return BuildDefaultSymbol(run, symbol, pins, sheetGrid);
}

bool BuildDefaultSymbol(const EcoRun* run, LibrarySymbolRecord* symbol, const std::vector<std::string>& pins,
                        int16_t sheetGrid) {
  const int32_t count = int32_t(pins.size());
  // Pins are numbered 1..128 in a symbol; a larger part cannot be drawn as a
  // box (its numbers would run past the set and its box past the sheet).
  if (count > kMaxDefaultSymbolPins) return false;
  // Comes after the count check, so a refused part leaves the symbol as it was.
  DisposeLibrarySymbol(symbol);
  symbol->namePool = NewStringPool(gApplicationZone, 256);
  symbol->textStyles = NewTextStyleList(gApplicationZone);
  symbol->defaultStyle = NewTextStyle(gApplicationZone, DefaultTextStyle());
  if (!symbol->namePool || !symbol->textStyles || !symbol->defaultStyle) RaiseFailure(kErrNoMemory);
  symbol->grid = sheetGrid;
  const int16_t pitch = int16_t(std::clamp<int16_t>(sheetGrid, 1, kMaxDefaultPitch));
  const int32_t rows = (count + 1) / 2;
  // The box reaches 9 above the first row and 9 below the last: 3 rows at pitch 10 give a box from
  // -9 to 29.
  const int16_t bottom = rows <= 1 ? kBoxHalfHeight : int16_t((rows - 1) * pitch + kBoxHalfHeight);
  SheetElement* box =
      NewRectElement(kElementRect, Point{-kBoxHalfHeight, kBoxLeft}, Point{bottom, kBoxRight}, 1, 0, 0, false);
  RaiseWithoutMemory(box);
  AppendSheetElement(box, &symbol->firstElement, &symbol->lastElement);
  TextStyle* style = InternTextStyle(symbol->defaultStyle, symbol->textStyles);
  for (int32_t i = 0; i < count; ++i) {
    const Point end = DefaultSymbolPinEnd(i, count, sheetGrid);
    // The pin's inner end lies on the box edge at the same height. A zero h marks a left pin
    // without doubt, since the right column never lies nearer than 27.
    const Point body{end.v, end.h == 0 ? kBoxLeft : kBoxRight};
    SheetElement* pin = NewNodeElement(end, body, 1, int16_t(i + 1), 0, 1, -1, false);
    SheetText* text = pin && style ? NewSheetText(&symbol->firstText, &symbol->lastText) : nullptr;
    if (!text) RaiseFailure(kErrNoMemory);
    AppendSheetElement(pin, &symbol->firstElement, &symbol->lastElement);
    text->style = style;
    // The text's kind repeats the number given to its pin, counted from 1. SymbolCarriesPins finds
    // pin texts by such a positive kind together with the free flag.
    SetSheetTextKind(text, int16_t(i + 1));
    SetTextFlagsWord(text, kTextFlagFree);
    SetSheetTextString(text, symbol->namePool, pins[size_t(i)]);
    const int16_t direction = end.h == 0 ? kDirLeft : kDirRight;
    if (run && run->editor.placePinText)
      run->editor.placePinText(text, symbol->namePool, end, direction);
    else
      PlaceTextAtPin(text, symbol->namePool, end, direction);
  }
  ComputeSymbolBounds(symbol);
  return true;
}

// Ignores case and outer blanks. The symbol may have further pins, and an empty list of pins is
// carried by any symbol.
bool SymbolCarriesPins(const LibrarySymbolRecord* symbol, const std::vector<std::string>& pins) {
  std::vector<std::string> numbers;
  for (const SheetText* t = symbol->firstText; t; t = t->next)
    if (t->stored.textKind > 0 && (TextFlagsWord(t) & kTextFlagFree))
      numbers.push_back(UpperAscii(TrimBlanks(SheetTextString(t, symbol->namePool))));
  return std::all_of(pins.begin(), pins.end(), [&](const std::string& pin) {
    return std::find(numbers.begin(), numbers.end(), UpperAscii(TrimBlanks(pin))) != numbers.end();
  });
}
