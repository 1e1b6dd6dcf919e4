// The record of one symbol editor window: the symbol being drawn (its
// elements, texts, styles and name pool, held as a library symbol so that a
// save hands it to the library as it stands), the editor's tools and view,
// the one selected element with its reshape handles, the pin numbers in use
// and the window's undo record.
//
//   SymbolEditorRecord* r = SymbolEditorOfWindow(window);
//   SheetElement* pin = AddSymbolPin(r, a, b);   // none when 128 pins are there
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/TextEdit.h"
#include "platform/ui/Windows.h"
#include "schematic/database/library/SymbolLibrary.h"

// Tools of the symbol editor (the element kinds draw their shape).
enum : int16_t {
  kSymbolLineTool = 1,
  kSymbolArrowTool = 2,
  kSymbolRectTool = 3,
  kSymbolOvalTool = 4,
  kSymbolRoundRectTool = 5,
  kSymbolArcTool = 6,
  kSymbolPolygonTool = 7,
  kSymbolPinTool = 8,
  kSymbolPointerTool = 64,
  kSymbolTriangleTool = 65,
  kSymbolTextTool = 128,
};

// flags, numbered from the top bit of the word.
enum : uint16_t {
  kSymbolModified = 0x8000,    // bit 0
  kSymbolNeverSaved = 0x0080,  // bit 8
};

// Element marks the editor keeps in the element's first flag byte beside
// kElementFilled; the consistency pass clears them before a save.
enum : uint8_t {
  kSymbolElementSelected = 0x02,
  kSymbolElementReshape = 0x04,
  kSymbolElementMoved = 0x08,
};

constexpr int16_t kSymbolHandleSlots = 14;
constexpr Point kNoHandle = {-32768, -32768};  // a slot not in use
constexpr int16_t kNoSymbolHandle = 0x7fff;    // FindSymbolHandleAt: none there
constexpr int32_t kSymbolPinSetBytes = 16;     // 128 pin numbers, bit n - 1 for pin n

// Undo kinds the editor records.
enum : int16_t {
  kSymbolUndoNone = 0,
  kSymbolUndoMove = 1,
  kSymbolUndoReshape = 3,
  kSymbolUndoRotate = 4,
  kSymbolUndoView = 6,
};
struct SymbolUndoRecord {
  int16_t kind = kSymbolUndoNone;
  SheetElement* element = nullptr;  // reshape: the element reshaped
  SheetElement* saved = nullptr;    // reshape: its shape before, owned here
  bool savedReshapeMode = false;
  Point offset{};         // move: the inverse offset
  Point centre{};         // rotate: the centre
  int16_t code = 0;       // rotate: the inverse code
  int16_t viewScale = 0;  // view change: the scale to go back to
  Rect viewVisible{};     // and the visible rectangle then
  bool redo = false;      // undone once: the next undo redoes
};

struct SymbolEditorRecord {
  WindowRef window = nullptr;
  WindowRef toolPane = nullptr;
  WindowRef palettePane = nullptr;
  uint32_t libraryStamp = 0;                 // the open library's creation time when opened or saved
  int16_t libraryEntry = 0;                  // its directory entry (ordinal), 0 for a new symbol
  char name[kMaxSymbolNameLength + 1] = {};  // C string: the library keeps 17 characters
  int32_t symbolClass = 0;
  int16_t customScale = 0;
  int16_t customTextSize = 0;
  int16_t lineWidth = 1;  // 1 to 4
  int16_t gridSize = 9;
  int16_t customGrid = 0;
  bool gridLock = true;
  bool showGrid = true;
  bool showRulers = false;
  bool fillNew = false;
  uint16_t flags = kSymbolNeverSaved;
  bool newNumbersVisible = true;  // new pins' number texts are shown
  bool newLabelsVisible = false;  // new pins' label texts are shown
  uint16_t symbolFlags = 0;       // the symbol's flag word (its two stored bytes)
  int16_t netSymbol = 0;          // the net symbol edited, 0 for an ordinary symbol
  int16_t simulationOutput = 0;
  int16_t tool = kSymbolPointerTool;
  int16_t scale = 100;
  TEHandle textEdit = nullptr;     // the text being typed with the text tool, or none
  TextStyle* textStyle = nullptr;  // its style
  // The symbol: elements and pins in drawing order, texts, styles, pool,
  // class, flag word and pin numbering.
  LibrarySymbolRecord symbol{};
  SheetElement* building = nullptr;       // the polygon being built, or the element reshaped
  Point rubberEnd = kNoHandle;            // where the polygon's rubber band ends now; none shown
  SheetElement* singleElement = nullptr;  // the one selected element whose handles show
  uint8_t usedPinNumbers[kSymbolPinSetBytes] = {};
  SheetText* singleText = nullptr;
  Point origin = {0, -32767};  // h -32767: not set
  Point handles[kSymbolHandleSlots] = {};
  std::vector<Point> polygonHandles;  // empty unless the element is a polygon in reshape mode
  int16_t selectedElements = 0;
  int16_t selectedTexts = 0;
  SymbolUndoRecord undo;
  // The undo record as the magnifier's last zoom left it: a double click on
  // the magnifier's entry goes back to the view kept here.
  SymbolUndoRecord undoCopy;
  bool magnifier = false;
  bool showNetName = false;
  // The net symbol's icon as it was before the icon editor first changed it
  // in this window (the icon editor edits the table's image in place): put
  // back when the window closes without saving.
  Handle iconBeforeEdit = 0;
};
