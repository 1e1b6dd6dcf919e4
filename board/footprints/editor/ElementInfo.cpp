/*
 * Turns the footprint editor's current element into short labelled lines and keeps them drawn on
 * the tool palette. One function builds the strings from a copy of the element, another draws them
 * in the current port, and the update step decides from the shown flag and the current element
 * whether to draw, erase or leave things alone. Since that flag is all it compares, a changed
 * element has to be hidden first or the old values stay. The remaining functions look up a pad's
 * texts, log a text's fields and hand out the status bar.
 */
#include "board/footprints/editor/ElementInfo.h"

#include "board/database/records/DesignRecords.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"

namespace {

// The palette's 8-point text (11 pixels on a screen of 96 dots per inch).
constexpr int16_t kEightPoint = 11;
// The longest list is a line pad's: the pin, seven values and the layer. Its ninth baseline is 218
// + 8 * 12 = 314, so it stays inside kInfoArea, which ends at 350. A further line or a larger step
// must still fit there, or erasing leaves remains.
constexpr int16_t kFirstBaseline = 218;
constexpr int16_t kLineStep = 12;
constexpr Rect kInfoArea{206, 1, 350, 60};

enum class InfoKind { kNone, kPad, kGapPad, kLinePad, kLine, kHole, kArc };

// Kinds in one group show the same lines; one that falls to the default shows none, so a new
// element kind has to be added here to appear on the palette.
InfoKind KindOf(int16_t kind) {
  switch (kind) {
    case kRoundPadKind:
    case kOvalPadHKind:
    case kOvalPadVKind:
    case kSquarePadKind:
    case kRectPadHKind:
    case kRectPadVKind:
      return InfoKind::kPad;
    case kSpokePadRoundKind:
    case kSpokePadOvalKind:
    case kSpokePadSquareKind:
    case kSpokePadRectKind:
    case kThermalRoundKind:
    case kThermalOvalKind:
    case kThermalSquareKind:
    case kThermalRectKind:
      return InfoKind::kGapPad;
    case kLinePadKind:
      return InfoKind::kLinePad;
    case kLineKind:
    case kRectFrameKind:
    case kOvalFrameKind:
    case kRectFilledKind:
    case kOvalFilledKind:
    case kTriangleFrameKind:
    case kTriangleFilledKind:
    case kTickedLineKind:
    case kTickedLineRightKind:
    case kTickedLineLeftKind:
    case kAreaRectKind:
    case kAreaOvalKind:
      return InfoKind::kLine;
    case kHoleKind:
      return InfoKind::kHole;
    case kArcKind:
    case kArcWedgeKind:
    case kTickedArcInKind:
    case kTickedArcOutKind:
      return InfoKind::kArc;
    default:
      return InfoKind::kNone;
  }
}

std::string Line(const char* label, int32_t value) { return label + std::to_string(value); }

// The current element, copied; false when there is none.
bool CurrentElement(const FootprintEditorRecord* editor, DesignElement* element) {
  // currentElement counts from 1, with 0 or less for none: element 3 of 5 is read at index 2, and
  // 6 of 5 is refused. The handles are checked before they are followed.
  if (!editor || editor->currentElement <= 0 || !IsValidHandle(editor->footprintObject)) return false;
  const DesignObject object = *HandleAs<DesignObject>(editor->footprintObject);
  if (object.elementCount <= 0 || editor->currentElement > object.elementCount || !IsValidHandle(object.elements))
    return false;
  *element = HandleAs<DesignElement>(object.elements)[editor->currentElement - 1];
  return true;
}

void PalettePort(FootprintEditorRecord* editor) {
  SetWindowPane(editor->toolPaletteWindow, kMainPane);
  SetPortWindowPort(editor->toolPaletteWindow);
}

bool HasPalette(const FootprintEditorRecord* editor) {
  return editor && editor->toolPaletteWindow && IsValidWindow(editor->toolPaletteWindow);
}

}  // namespace

// Walks the list once and stops when both texts are found. A text belongs to the pad when its
// pinNode equals the element's pinIndex; the attribute flag tells number from name. The first
// match of each sort wins, later ones are passed over. Both buffers are Pascal strings and are
// filled before the search, so they hold valid text even for an empty list.
void FindPinTexts(const DesignElement* element, StringPool pool, const TextRecord* first, unsigned char* pinNumber,
                  unsigned char* pinName) {
  CToPStr("?", pinNumber);
  pinName[0] = 0;
  bool number = false, name = false;
  for (const TextRecord* t = first; t && !(number && name); t = t->next) {
    if (t->stored.pinNode != element->pinIndex) continue;
    if (TextFlag(t, kTextNodeAttrib)) {
      if (!number) GetTextString(t, pool, pinNumber);
      number = true;
    } else {
      if (!name) GetTextString(t, pool, pinName);
      name = true;
    }
  }
}

std::vector<std::string> ElementInfoLines(const FootprintEditorRecord* editor) {
  DesignElement e;
  if (!CurrentElement(editor, &e)) return {};
  const InfoKind kind = KindOf(e.kind);
  std::vector<std::string> lines;
  std::string pin;
  if (kind == InfoKind::kPad || kind == InfoKind::kGapPad || kind == InfoKind::kLinePad) {
    Str255 number, name;
    FindPinTexts(&e, editor->stringPool, editor->textListHead, number, name);
    lines.push_back("Pin#: " + PStrToString(number));
  }
  const int32_t h = e.point.h, v = e.point.v;
  switch (kind) {
    case InfoKind::kPad:
    case InfoKind::kGapPad:
      lines.push_back(Line("W: ", e.param[0]));
      lines.push_back(Line("L: ", e.param[2]));
      lines.push_back(Line("ID: ", e.param[1]));
      lines.push_back(Line("X: ", h));
      lines.push_back(Line("Y: ", v));
      if (kind == InfoKind::kGapPad) lines.push_back(Line("Gap: ", e.param[3]));
      break;
    case InfoKind::kLinePad:
    case InfoKind::kLine:
      lines.push_back(Line("LW: ", e.param[0]));
      lines.push_back(Line("dX: ", e.param[1]));
      lines.push_back(Line("dY: ", e.param[2]));
      lines.push_back(Line("X1: ", h));
      lines.push_back(Line("Y1: ", v));
      // The second end is the first plus the stored offsets, which may be negative: h 100 with a
      // dX of -40 gives X2 60.
      lines.push_back(Line("X2: ", h + e.param[1]));
      lines.push_back(Line("Y2: ", v + e.param[2]));
      break;
    case InfoKind::kHole:
      lines.push_back(Line("Hole: ", e.param[0]));
      lines.push_back(Line("X: ", h));
      lines.push_back(Line("Y: ", v));
      break;
    case InfoKind::kArc:
      lines.push_back(Line("LW: ", e.param[0]));
      lines.push_back(Line("Sa: ", e.param[3]));
      // For arcs pinIndex is shown as the dA value and not as a pin, which is why arcs are left
      // out of the pin lookup above.
      lines.push_back(Line("dA: ", e.pinIndex));
      lines.push_back(Line("X1: ", e.bounds.left));
      lines.push_back(Line("Y1: ", e.bounds.top));
      lines.push_back(Line("X2: ", e.bounds.right));
      lines.push_back(Line("Y2: ", e.bounds.bottom));
      break;
    case InfoKind::kNone:
      // Leaves before the layer line is added, so that a kind without lines gives an empty list
      // and ShowElementInfo draws nothing.
      return {};
  }
  lines.push_back(Line("Layer: ", e.layer));
  return lines;
}

// Draws into whatever port is current, so the caller must have chosen the palette's main pane, as
// UpdateElementInfo does. The baseline moves down 12 for each line, and the foreground colour is
// put back at the end.
void ShowElementInfo(FootprintEditorRecord* editor) {
  const std::vector<std::string> lines = ElementInfoLines(editor);
  if (lines.empty()) return;
  PackedColor fore = GetForeColorPacked();
  ForeColorPacked(kPackedBlack);
  TextFont(applFont);
  TextSize(kEightPoint);
  TextFace(0);
  TextMode(srcOr);
  int16_t baseline = kFirstBaseline;
  for (const std::string& line : lines) {
    Str255 text;
    StringToPStr(line, text);
    MoveTo(1, baseline);
    DrawString(text);
    baseline = int16_t(baseline + kLineStep);
  }
  ForeColorPacked(fore);
}

// Works from any port: the palette's is chosen for the erasing and the caller's set again. The
// shown flag is left to the callers.
void EraseElementInfo(FootprintEditorRecord* editor) {
  if (!HasPalette(editor)) return;
  GrafPtr saved = GetPort();
  PalettePort(editor);
  EraseRect(&kInfoArea);
  SetPort(saved);
}

void HideElementInfo(FootprintEditorRecord* editor) {
  if (!editor) return;
  EraseElementInfo(editor);
  // Cleared even when there is no palette to erase, so the next UpdateElementInfo sees the lines
  // as not shown.
  editor->elementInfoShown = 0;
}

// Acts only when the flag and the element disagree: an element without lines shown draws them,
// lines without an element are hidden. In the other two cases nothing is drawn, which keeps
// repeated idle calls cheap. The old area is erased first because the text is drawn with srcOr,
// which does not clear what lies under it.
void UpdateElementInfo(FootprintEditorRecord* editor) {
  if (!editor) return;
  DesignElement element;
  const bool current = CurrentElement(editor, &element);
  if (!editor->elementInfoShown && current) {
    EraseElementInfo(editor);
    editor->elementInfoShown = 1;
    if (!HasPalette(editor)) return;
    GrafPtr saved = GetPort();
    PalettePort(editor);
    ShowElementInfo(editor);
    SetPort(saved);
  } else if (editor->elementInfoShown && !current) {
    HideElementInfo(editor);
  }
}

void LogTextRecordInfo(const TextRecord* text) {
  if (!text || !IsKeyDown(kVKJunja) || !IsKeyDown('8')) return;
  auto log = [](const std::string& line) { LogSessionMessageC(line.c_str(), 0); };
  const StoredTextRecord& s = text->stored;
  log("======= TXT INFO ======");
  log("Objectindex " + std::to_string(s.objectIndex));
  log("NodeNumber " + std::to_string(s.pinNode));
  log("Text Layer " + std::to_string(s.layer));
  log("Text Bounds " + std::to_string(s.bounds.top) + " " + std::to_string(s.bounds.left) + " " +
      std::to_string(s.bounds.bottom) + " " + std::to_string(s.bounds.right));
  log(std::to_string(LoadBitWord(s.flags)));
  log(" not selected");
  log(TextFlag(text, kTextNodeAttrib) ? "node #/ FreeText" : "+node/Obj/Bus Label");
  log(TextFlag(text, kTextNotVisible) ? "+InVisible" : "Visible");
  if (TextFlag(text, kTextVertical)) log("+Vertical");
  log(TextFlag(text, kTextRot90) || TextFlag(text, kTextRot180) ? "+Rotated" : "Read-Right");
  log("======= END TXT INFO ======");
}

bool EditorReadoutWindow(ReadoutWindow* window) {
  FootprintEditorRecord* editor = gFootprintEditor;
  // The caller's record is left untouched when false is returned.
  if (!editor || !editor->statusBarWindow) return false;
  window->statusBar = editor->statusBarWindow;
  window->rulerOrigin = editor->rulerOrigin;
  return true;
}
