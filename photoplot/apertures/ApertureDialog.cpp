/*
 * Edits a working copy of the aperture table in a modal dialog and puts it into gApertureTable on
 * OK. Initialisation fills gApertureDialogTable; after that the item hits arrive at
 * ApertureTableDialogProc, which changes entries there and refreshes the controls that show them.
 * The dialog's state holds the panel and the position being worked on, not the entries themselves.
 * A row becomes a table position by adding firstPosition, which ShowPanel keeps in step with the
 * panel number and which the drawing and typing code relies on.
 */
#include "photoplot/apertures/ApertureDialog.h"

#include <algorithm>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "photoplot/apertures/ApertureFiles.h"
#include "photoplot/apertures/ApertureTable.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"

namespace {

// Lives on the stack of RunApertureTableDialog and reaches the dialog procedure as the dialog's
// user data.
struct ApertureDialogState {
  int16_t panel = 1;
  int16_t firstPosition = kFirstAperturePosition;
  int16_t selectedRow = -1;  // none
  // A table position, not a row, so it survives a change of panel: the style button goes on
  // changing this entry while another panel is shown.
  int16_t currentPosition = kFirstAperturePosition;
  // Set by edits and by a load, and not cleared when an edit is reversed by hand. OK calls
  // validate only when it is set.
  bool changed = false;
  void (*validate)() = nullptr;  // handed down with the dialog
};

// Gives a reference into the working copy, so assigning to a field of the result edits that table
// directly.
ApertureEntry& Working(int16_t position) { return ApertureAt(gApertureDialogTable, position); }

// Styles whose first (smaller) size is the vertical one.
bool FirstSizeIsVertical(int16_t style) { return style == kStyleOvalH || style == kStyleRectH; }

// Leaves a control alone when it already shows the text, so a refresh rewrites only the fields and
// labels that differ.
void SetTextIfChanged(DialogRef dialog, int16_t item, const std::string& text) {
  if (GetDialogItemText(dialog, item) != text) SetDialogItemText(dialog, item, text);
}

// The two size fields of one row.
void ShowApertureRowSizes(DialogRef dialog, const ApertureDialogState& s, int16_t row) {
  const ApertureEntry& e = Working(int16_t(s.firstPosition + row));
  bool swap = FirstSizeIsVertical(e.style);
  // The fields show horizontal before vertical whatever the storage order: a kStyleRectH entry
  // with firstSize 20 and secondSize 60 shows H 60 and V 20, a kStyleRectV one H 20 and V 60.
  int16_t h = swap ? e.secondSize : e.firstSize, v = swap ? e.firstSize : e.secondSize;
  // Two fields per row, so row 2 has items 27 and 28.
  int16_t item = int16_t(kApertureFirstSizeField + 2 * row);
  SetTextIfChanged(dialog, item, std::to_string(h));
  SetTextIfChanged(dialog, int16_t(item + 1), std::to_string(v));
}

void ShowAperturePanelRows(DialogRef dialog, const ApertureDialogState& s) {
  for (int16_t row = 0; row < kAperturePanelRows; ++row) ShowApertureRowSizes(dialog, s, row);
}

void ShowAperturePanelLabels(DialogRef dialog, const ApertureDialogState& s) {
  for (int16_t row = 0; row < kAperturePanelRows; ++row) {
    int16_t position = int16_t(s.firstPosition + row);
    // The label shows the D-code, not the position. A flag other than kFlashCode shows as draw.
    std::string label =
        "D" + std::to_string(DcodeOfPosition(position)) + (Working(position).drawFlag == kFlashCode ? "*" : "-");
    SetTextIfChanged(dialog, int16_t(kApertureFirstRowButton + row), label);
  }
}

// ---- Shape pictures ----------------------------------------------------------------
// Each row's style as a small picture in the shape area, centred on the row's
// line (rows 25 pixels apart); an empty position shows none. The pictures do
// not follow the sizes. In a cell of 24 pixels the thermals are inset 4 (the
// rings 5), the oblong ones 4 across and 3 along (the rings one more).

constexpr int16_t kRowPitch = 25;
constexpr int16_t kCellHeight = 24;

// Takes the centre as h, v although Rect lists top before left. The far edges are counted from the
// near ones, so odd sizes stay exact: height 3 around v 10 gives 9 to 12.
Rect CentredRect(int16_t h, int16_t v, int16_t width, int16_t height) {
  return Rect{int16_t(v - height / 2), int16_t(h - width / 2), int16_t(v - height / 2 + height),
              int16_t(h - width / 2 + width)};
}

// Spokes of a thermal picture: a cross through the shape, out to its cell.
void DrawSpokes(const Rect& shape, int16_t reach) {
  int16_t h = int16_t((shape.left + shape.right) / 2), v = int16_t((shape.top + shape.bottom) / 2);
  PenSize(2, 2);
  // The pen hangs right of and below its point, hence 1 off to centre the stroke and 2 off at the
  // far end. With left 4, right 20 and reach 3 the line runs from 1 to 21 and its ink ends at 23,
  // three pixels out on both sides.
  MoveTo(int16_t(shape.left - reach), int16_t(v - 1));
  LineTo(int16_t(shape.right + reach - 2), int16_t(v - 1));
  MoveTo(int16_t(h - 1), int16_t(shape.top - reach));
  LineTo(int16_t(h - 1), int16_t(shape.bottom + reach - 2));
  PenNormal();
}

// A ring two pixels wide, open in the middle of each side.
void DrawGappedRing(const Rect& shape, bool round) {
  PenSize(2, 2);
  // Corner ovals as wide as the shorter side turn a square shape into a circle and give an oblong
  // one round ends.
  if (round)
    FrameRoundRect(&shape, int16_t(std::min(shape.right - shape.left, shape.bottom - shape.top)),
                   int16_t(std::min(shape.right - shape.left, shape.bottom - shape.top)));
  else
    FrameRect(&shape);
  PenNormal();
  int16_t h = int16_t((shape.left + shape.right) / 2), v = int16_t((shape.top + shape.bottom) / 2);
  // Each gap is 3 pixels along the side and 4 across it, from one pixel outside the stroke to one
  // pixel inside, so the ring is cut right through.
  for (Rect gap : {CentredRect(h, shape.top + 1, 3, 4), CentredRect(h, shape.bottom - 1, 3, 4),
                   CentredRect(shape.left + 1, v, 4, 3), CentredRect(shape.right - 1, v, 4, 3)})
    EraseRect(&gap);
}

void DrawApertureRowShape(const ApertureEntry& e, int16_t centreH, int16_t centreV) {
  if (IsApertureEmpty(e)) return;
  const Rect cell = CentredRect(centreH, centreV, kCellHeight, kCellHeight);
  // Equal sizes count as upright. Thermals and rings store the horizontal size first, so no swap
  // is needed here.
  const bool wide = e.secondSize < e.firstSize;  // oblong thermals: horizontally long
  auto inset = [&](int16_t by) {
    Rect r = cell;
    InsetRect(&r, by, by);
    return r;
  };
  // The oblong thermals, in a cell half again as long.
  auto oblong = [&](int16_t more) {
    // Thermals pass 0 and get 16 across and 30 along; rings pass 1 and get 14 and 28.
    const int16_t across = int16_t(kCellHeight - 2 * (4 + more));
    const int16_t along = int16_t(kCellHeight * 3 / 2 - 2 * (3 + more));
    // An upright shape is cut to the cell's 24 pixels, because the next row's centre lies only 25
    // pixels below.
    return wide ? CentredRect(centreH, centreV, along, across)
                : CentredRect(centreH, centreV, across, along < kCellHeight ? along : kCellHeight);
  };
  Rect r;
  switch (e.style) {
    case kStyleRound:
      r = inset(3);
      PaintOval(&r);
      break;
    case kStyleOvalH:
      r = CentredRect(centreH, centreV, 34, 12);
      PaintRoundRect(&r, 12, 12);
      break;
    case kStyleOvalV:
      // Upright shapes stop at 20 pixels, where the horizontal ones take 34, to fit the row pitch.
      r = CentredRect(centreH, centreV, 12, 20);
      PaintRoundRect(&r, 12, 12);
      break;
    case kStyleSquare:
      r = inset(4);
      PaintRect(&r);
      break;
    case kStyleRectH:
      r = CentredRect(centreH, centreV, 34, 12);
      PaintRect(&r);
      break;
    case kStyleRectV:
      r = CentredRect(centreH, centreV, 12, 20);
      PaintRect(&r);
      break;
    case kStyleThermalRound:
    case kStyleThermalSquare:
      r = inset(4);
      if (e.style == kStyleThermalRound)
        PaintOval(&r);
      else
        PaintRect(&r);
      DrawSpokes(r, 3);
      break;
    case kStyleThermalOval:
    case kStyleThermalRect:
      r = oblong(0);
      if (e.style == kStyleThermalOval)
        PaintRoundRect(&r, 10, 10);
      else
        PaintRect(&r);
      DrawSpokes(r, 3);
      break;
    case kStyleRingRound:
    case kStyleRingSquare:
      DrawGappedRing(inset(5), e.style == kStyleRingRound);
      break;
    case kStyleRingOval:
    case kStyleRingRect:
      DrawGappedRing(oblong(1), e.style == kStyleRingOval);
      break;
    // A style without a case leaves its row blank. A table file can bring in any style number from
    // 0 to 100.
    default:
      break;
  }
}

// The pictures of the panel's eight rows into the shape area.
void DrawAperturePanelShapes(DialogRef dialog, const ApertureDialogState& s) {
  Rect area;
  GetDialogItemRect(dialog, kApertureShapeArea, &area);
  // The offscreen port starts at 0, 0, so only the size of the area is kept.
  Rect bounds{0, 0, int16_t(area.bottom - area.top), int16_t(area.right - area.left)};
  if (bounds.bottom <= 0 || bounds.right <= 0) return;
  GrafPtr saved = GetPort();
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 32, &bounds) != noErr) return;
  SetPort(port);
  EraseRect(&bounds);
  // The row centres fall at 11, 36, 61 and so on down to 186.
  for (int16_t row = 0; row < kAperturePanelRows; ++row)
    DrawApertureRowShape(Working(int16_t(s.firstPosition + row)), int16_t(bounds.right / 2),
                         int16_t(row * kRowPitch + 11));
  // The image is handed over while its port still exists, and the saved port becomes current again
  // before the disposal, so later drawing does not go to a disposed port.
  SetDialogItemPicture(dialog, kApertureShapeArea, *PortImage(port));
  SetPort(saved);
  DisposeOffscreenPort(port);
}

// Expects a panel from 1 to kAperturePanelCount; the callers check or clamp it. The state is set
// first because the drawing calls below read firstPosition: panel 3 starts 16 positions after the
// first.
void ShowPanel(DialogRef dialog, ApertureDialogState& s, int16_t panel) {
  s.panel = panel;
  s.firstPosition = int16_t((panel - 1) * kAperturePanelRows + kFirstAperturePosition);
  SetTextIfChanged(dialog, kAperturePanelField, std::to_string(panel));
  ShowAperturePanelRows(dialog, s);
  ShowAperturePanelLabels(dialog, s);
  DrawAperturePanelShapes(dialog, s);
}

// The position may lie outside the panel shown, since the style button works on the last typed
// one. Its size fields are then skipped. The pictures share one item and are redrawn together.
void RedrawPositionRow(DialogRef dialog, const ApertureDialogState& s, int16_t position) {
  int16_t row = int16_t(position - s.firstPosition);
  if (row >= 0 && row < kAperturePanelRows) ShowApertureRowSizes(dialog, s, row);
  DrawAperturePanelShapes(dialog, s);
}

void TypedSize(DialogRef dialog, ApertureDialogState& s, int16_t item) {
  // Input that fails the check for 0 to 1000 leaves the entry and the current position as they
  // were.
  if (!GetDialogItemNumberInRange(dialog, item, 0, 1000, false)) return;
  int16_t value = int16_t(GetDialogItemNumber(dialog, item));
  // Item 28 is 5 past the first field: row 2, and the odd remainder makes it the vertical one.
  int16_t row = int16_t((item - kApertureFirstSizeField) / 2);
  int16_t position = int16_t(s.firstPosition + row);
  s.currentPosition = position;
  ApertureEntry& e = Working(position);
  bool horizontalField = (item - kApertureFirstSizeField) % 2 == 0;
  // The reverse of the swap in ShowApertureRowSizes: the horizontal field goes to firstSize,
  // except for the styles that store the vertical size first, where it goes to secondSize.
  bool storesFirst = horizontalField != FirstSizeIsVertical(e.style);
  (storesFirst ? e.firstSize : e.secondSize) = value;
  bool normalized = NormalizeApertureStyle(&e);
  // The call stands before the || so that it runs even when the first pass already reported a
  // change.
  normalized = NormalizeApertureStyle(&e) || normalized;
  // Normalising may alter what the row should show, so its size fields are read back from the
  // entry.
  if (normalized)
    RedrawPositionRow(dialog, s, position);
  else
    DrawAperturePanelShapes(dialog, s);  // a position may have become empty or not
  s.changed = true;
}

// Writes the working copy, so edits not yet confirmed with OK are in the file even if the dialog
// is then cancelled.
void SaveTable() {
  FSSpec spec{};
  if (!ApertureTableFileSpec(gCurrentDesign, &spec)) {
    ShowErrorAlert("The aperture table is saved beside the design file: save the design first.");
    return;
  }
  OSErr err = AppendApertureTableFile(&spec, gApertureDialogTable);
  if (err) {
    SetAppCursor(kArrowCursor);
    ReportFileError(err, spec, "written");
  }
}

// True when a whole file was applied to the working copy.
bool LoadTable() {
  FSSpec spec{};
  if (!ChooseApertureTableFile(&spec)) return false;
  int32_t badLine = 0;
  OSErr err = LoadApertureTableFile(&spec, &gApertureDialogTable, &badLine);
  if (err) {
    SetAppCursor(kArrowCursor);
    ReportOSError(err);
    return false;
  }
  if (badLine) {
    // The reader works on a staged table, so after a bad line the working copy still holds what it
    // held before.
    ShowErrorAlert(std::string(kApertureSyntaxError) + " (Line " + std::to_string(badLine) + ")");
    return false;
  }
  return true;
}

}  // namespace

int16_t ApertureTableDialogProc(DialogRef dialog, const DialogMessage* message) {
  auto* s = static_cast<ApertureDialogState*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      // Must precede ShowPanel, which reads the working copy. The state goes back to its defaults,
      // with validate carried over.
      gApertureDialogTable = gApertureTable;
      *s = ApertureDialogState{.validate = s->validate};
      ShowPanel(dialog, *s, 1);
      return 0;
    case kDialogItemHit: {
      int16_t item = message->item;
      switch (item) {
        case kApertureOk:
          // The table is replaced before validate runs, so the callback finds the confirmed
          // entries in gApertureTable.
          gApertureTable = gApertureDialogTable;
          if (s->changed && s->validate) s->validate();
          return 0;
        // Nothing needs undoing: the edits are only in the working copy, which the next
        // initialisation overwrites.
        case kApertureCancel:
          return 0;
        case kAperturePanelField:
          if (GetDialogItemNumberInRange(dialog, item, 1, kAperturePanelCount, false))
            ShowPanel(dialog, *s, int16_t(GetDialogItemNumber(dialog, item)));
          return 1;
        case kApertureFirstPanel:
          ShowPanel(dialog, *s, 1);
          return 1;
        case kAperturePreviousPanel:
          ShowPanel(dialog, *s, int16_t(s->panel > 1 ? s->panel - 1 : 1));
          return 1;
        case kApertureNextPanel:
          ShowPanel(dialog, *s, int16_t(s->panel < kAperturePanelCount ? s->panel + 1 : kAperturePanelCount));
          return 1;
        case kApertureLastPanel:
          ShowPanel(dialog, *s, kAperturePanelCount);
          return 1;
        case kApertureStyleButton: {
          ApertureEntry& e = Working(s->currentPosition);
          e.style = NextApertureStyle(e.style);
          // The stored sizes stay, but a new style can swap which is shown as horizontal, so the
          // fields are refreshed too.
          RedrawPositionRow(dialog, *s, s->currentPosition);
          s->changed = true;
          return 1;
        }
        case kApertureSave:
          SaveTable();
          return 1;
        case kApertureLoad:
          if (LoadTable()) {
            ShowPanel(dialog, *s, s->panel);
            s->changed = true;
          }
          return 1;
        default:
          break;
      }
      if (item >= kApertureFirstRowButton && item < kApertureFirstRowButton + kAperturePanelRows) {
        s->selectedRow = int16_t(item - kApertureFirstRowButton);
        ApertureEntry& e = Working(int16_t(s->firstPosition + s->selectedRow));
        e.drawFlag = e.drawFlag == kDrawCode ? kFlashCode : kDrawCode;
        ShowAperturePanelLabels(dialog, *s);
        s->changed = true;
        return 1;
      }
      if (item >= kApertureFirstSizeField && item <= kApertureLastSizeField) {
        TypedSize(dialog, *s, item);
        return 1;
      }
      return 1;  // items 11 and 41 lie off the dialog and do nothing
    }
    default:
      return 0;
  }
}

// The state lives in this frame, so the dialog must be finished before the function returns.
void RunApertureTableDialog(void (*validate)(), int32_t dialogId) {
  ApertureDialogState state;
  state.validate = validate;
  RunModalDialog(dialogId, kBoardDialogFlags, ApertureTableDialogProc, &state);
}
