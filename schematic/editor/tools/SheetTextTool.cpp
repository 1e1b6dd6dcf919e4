#include "schematic/editor/tools/SheetTextTool.h"

#include <algorithm>
#include <map>
#include <string>

#include "kit/TextStyle.h"
#include "platform/core/KeptPastReleases.h"
#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/TextEdit.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/tools/SheetSelectionTool.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/ToolTracking.h"

using namespace tool_tracking;

namespace {

// A press this close to the open box goes into it.
constexpr int16_t kBoxReach = 5;
// A free text this close to the press is reopened.
constexpr int16_t kReopenTolerance = 3;

struct TextBox {
  void* window = nullptr;  // the window the box was opened in
  SheetTextEditState edit;
};

void ReleaseBoxes();

// The boxes still open at exit are given back by a release; freeing the
// sheet the clipboard holds, another release, looks its box up.
std::map<const SheetRecord*, TextBox>& Boxes() {
  static auto& boxes = KeptPastReleases<std::map<const SheetRecord*, TextBox>>();
  static const bool registered = (ReleaseAtExit(ReleaseBoxes), true);
  (void)registered;
  return boxes;
}

// A box left behind by a window that is gone (or a sheet freed at its
// address) is given up without touching the sheet.
void DropBox(TextBox& box) {
  if (box.edit.te) TEDispose(box.edit.te);
  if (box.edit.ownsStyle && box.edit.style) DisposeTextStyle(box.edit.style);
  box = TextBox{};
}

void ReleaseBoxes() {
  for (auto& [sheet, box] : Boxes()) DropBox(box);
  Boxes().clear();
}

SheetTextEditState* EditOf(SheetRecord* sheet) {
  auto& boxes = Boxes();
  TextBox& box = boxes[sheet];
  if (box.edit.active && box.window != sheet->window) DropBox(box);
  return &box.edit;
}

TextBox* OpenBox(SheetRecord* sheet) {
  if (!sheet) return nullptr;
  auto it = Boxes().find(sheet);
  if (it == Boxes().end() || !it->second.edit.active || !it->second.edit.te) return nullptr;
  if (it->second.window != sheet->window) {
    DropBox(it->second);
    return nullptr;
  }
  return &it->second;
}

void UseStyle(TextStyle* style) {
  TextStyleMetrics metrics{};
  GetTextStyleMetrics(style, &metrics);
  TextFont(style->fontNumber);
  TextSize(style->size);
  TextFace(style->face);
}

int16_t LineHeight(TextStyle* style) {
  TextStyleMetrics metrics{};
  GetTextStyleMetrics(style, &metrics);
  return int16_t(std::max(1, metrics.ascent + metrics.descent + metrics.leading));
}

// The width of the text and one "_" more, in the box's style (the sheet's
// port current).
int16_t FittingWidth(TextStyle* style, const std::string& text) {
  UseStyle(style);
  const std::string wide = text + "_";
  return int16_t(std::min<int32_t>(TextWidth(wide.data(), 0, int16_t(std::min<size_t>(wide.size(), 32767))), 30000));
}

void SetBoxRect(TextBox& box, Rect r) {
  box.edit.box = r;
  TESetRects(&r, &r, box.edit.te);
  TECalText(box.edit.te);
}

// The box widened (never narrowed) to its text plus one "_"; the old and new
// areas are redrawn.
void FitBox(SheetRecord* sheet, TextBox& box, const std::string& text) {
  if (!FocusSheet(sheet)) return;
  Rect r = box.edit.box;
  const Rect before = r;
  r.right = int16_t(std::max<int32_t>(r.right, std::min<int32_t>(r.left + FittingWidth(box.edit.style, text), 32000)));
  r.bottom = int16_t(std::min<int32_t>(r.top + LineHeight(box.edit.style), 32000));
  SetBoxRect(box, r);
  InvalSheetRect(sheet, before, 1);
  InvalSheetRect(sheet, r, 1);
}

// A box at top-left for the string in the style (copied: the box owns it).
bool OpenBoxAt(SheetRecord* sheet, Point topLeft, const TextStyle* style, const std::string& string) {
  if (!FocusSheet(sheet)) return false;
  TextBox& box = Boxes()[sheet];
  DropBox(box);
  TextStyle* own = NewTextStyle(gApplicationZone, style ? style : DefaultTextStyle());
  Rect none{topLeft.v, topLeft.h, topLeft.v, topLeft.h};
  TEHandle te = own ? TENew(&none, &none) : nullptr;
  if (!te) {
    if (own) DisposeTextStyle(own);
    ReportSchematicError(kErrNoMemory);
    return false;
  }
  box.window = sheet->window;
  box.edit.active = true;
  box.edit.te = te;
  box.edit.style = own;
  box.edit.ownsStyle = true;
  TESetTextStyle(own->fontNumber, own->size, own->face, te);
  TESetTextMode(srcOr, te);
  TESetText(string.data(), int32_t(string.size()), te);
  const int16_t width = FittingWidth(own, string);
  SetBoxRect(box, Rect{topLeft.v, topLeft.h, int16_t(topLeft.v + LineHeight(own)), int16_t(topLeft.h + width)});
  TEActivate(te);
  InvalSheetRect(sheet, box.edit.box, 1);
  return true;
}

bool TurnedText(const SheetText* t) {
  return (TextFlagsWord(t) & (kTextFlagRotated90 | kTextFlagRotated180 | kTextFlagRotated270)) != 0;
}

// The first visible, unturned free text within the tolerance of the point.
SheetText* FreeTextAt(SheetRecord* sheet, Point p) {
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    t = FindTextAtPoint(t, p, kReopenTolerance);
    if (!t) return nullptr;
    if (t->stored.textKind == kTextLoose && !TurnedText(t)) return t;
  }
  return nullptr;
}

// A sheet being freed takes its box along.
void ForgetBoxOfSheet(SheetRecord* sheet) {
  auto it = Boxes().find(sheet);
  if (it != Boxes().end()) {
    DropBox(it->second);
    Boxes().erase(it);
  }
}

}  // namespace

bool SheetTextBoxOpen(SheetRecord* sheet) { return OpenBox(sheet) != nullptr; }

TEHandle SheetTextBoxRecord(SheetRecord* sheet) {
  TextBox* box = OpenBox(sheet);
  return box ? box->edit.te : nullptr;
}

Rect SheetTextBoxBounds(SheetRecord* sheet) {
  TextBox* box = OpenBox(sheet);
  return box ? box->edit.box : Rect{};
}

TextStyle* SheetTextBoxStyle(SheetRecord* sheet) {
  TextBox* box = OpenBox(sheet);
  return box ? box->edit.style : nullptr;
}

bool SheetTextBoxHasSelection(SheetRecord* sheet) {
  TextBox* box = OpenBox(sheet);
  if (!box) return false;
  int32_t start = 0, end = 0;
  TEGetSelection(box->edit.te, &start, &end);
  return end > start;
}

void ClickWithTextTool(SheetRecord* sheet, const WindowMessage* message) {
  const Point where = message->where;
  if (TextBox* box = OpenBox(sheet)) {
    Rect reach = box->edit.box;
    InsetRect(&reach, -kBoxReach, -kBoxReach);
    if (PtInRect(where, &reach)) {
      if (FocusSheet(sheet)) TEClick(where, message->shiftDown != 0, box->edit.te);
    } else {
      CommitSheetTextEdit(sheet);
    }
    return;
  }
  if (SheetText* t = FreeTextAt(sheet, where)) {
    // The text leaves the sheet for the box; its source keeps any title-block
    // codes it shows the expansion of.
    const std::string string = GetSheetTextSource(t, sheet->namePool);
    const Rect at = t->stored.bounds;
    if (!OpenBoxAt(sheet, Point{at.top, at.left}, t->style, string)) return;
    InvalSheetRect(sheet, at, 1);
    DeleteSheetText(t, &sheet->firstText, &sheet->lastText);
    MarkSheetModified(sheet, true, true);
    if (TextBox* box = OpenBox(sheet); box && FocusSheet(sheet)) TEClick(where, false, box->edit.te);
    return;
  }
  Point p = where;
  SnapSheetPoint(&p);
  OpenBoxAt(sheet, p, sheet->currentTextStyle, std::string());
}

void TypeIntoSheetTextBox(SheetRecord* sheet, int16_t key) {
  TextBox* box = OpenBox(sheet);
  if (!box) return;
  MarkSheetModified(sheet, true, true);
  if (key == kReturnKey) return;
  if (!FocusSheet(sheet)) return;
  UseStyle(box->edit.style);
  if ((key >= 32 && key <= 255) || key == kTabKey) {
    int32_t start = 0, end = 0;
    TEGetSelection(box->edit.te, &start, &end);
    std::string after = TEGetText(box->edit.te);
    after.replace(size_t(start), size_t(end - start), 1, char(key));
    const int16_t needed = FittingWidth(box->edit.style, after);
    if (box->edit.box.left + needed > box->edit.box.right) FitBox(sheet, *box, after);
  }
  FocusSheet(sheet);
  TEKey(key, box->edit.te);
}

void IdleSheetTextBox(SheetRecord* sheet) {
  TextBox* box = OpenBox(sheet);
  if (box && FocusSheet(sheet)) TEIdle(box->edit.te);
}

void ActivateSheetTextBox(SheetRecord* sheet, bool active) {
  TextBox* box = OpenBox(sheet);
  if (!box) return;
  if (active) {
    TEActivate(box->edit.te);
    InvalSheetRect(sheet, box->edit.box, 1);
  } else {
    CommitSheetTextEdit(sheet);
  }
}

void DrawSheetTextBox(SheetRecord* sheet) {
  TextBox* box = OpenBox(sheet);
  if (!box || !FocusSheet(sheet)) return;
  Rect r = box->edit.box;
  TEUpdate(&r, box->edit.te);
}

bool SheetTextBoxCommand(SheetRecord* sheet, uint16_t command) {
  if (command < kCutCommand || command > kClearCommand) return false;
  TextBox* box = OpenBox(sheet);
  // In text mode without a box the commands do nothing.
  if (!box || !FocusSheet(sheet)) return true;
  TEHandle te = box->edit.te;
  if (command != kCopyCommand) MarkSheetModified(sheet, true, true);
  TypingBoxEditCommand(te, command);
  if (command == kPasteCommand) FitBox(sheet, *box, TEGetText(te));
  InvalSheetRect(sheet, box->edit.box, 1);
  return true;
}

bool TypingBoxEditCommand(TEHandle te, uint16_t command) {
  switch (command) {
    case kCutCommand:
      TECut(te);
      TEToScrap();
      return true;
    case kCopyCommand:
      TECopy(te);
      TEToScrap();
      return true;
    case kPasteCommand:
      TEPaste(te);
      return true;
    case kClearCommand:
      TEDelete(te);
      return true;
    default:
      return false;
  }
}

bool RestyleSheetTextBox(SheetRecord* sheet, const TextStyle* style, int32_t mask) {
  TextBox* box = OpenBox(sheet);
  if (!box || !style) return false;
  CopyTextStyleParts(style, box->edit.style, mask);
  TextStyle* own = box->edit.style;
  TextStyleMetrics metrics{};
  GetTextStyleMetrics(own, &metrics);
  TESetTextStyle(own->fontNumber, own->size, own->face, box->edit.te);
  // A smaller style may leave the box wider than its text: measured afresh.
  const Rect before = box->edit.box;
  box->edit.box.right = box->edit.box.left;
  FitBox(sheet, *box, TEGetText(box->edit.te));
  InvalSheetRect(sheet, before, 1);
  MarkSheetModified(sheet, true, true);
  return true;
}

void InstallSheetTextTool() {
  HandTextsBeingTyped(EditOf);
  gSheetDisposals.PutInFront("text being typed", ForgetBoxOfSheet);
}
