/*
 * Runs three modal dialogs, each through a callback that finds its state in the dialog's user
 * data. The callbacks set ok on item 1, and the function that opened the dialog acts on it after
 * the dialog has closed. In the options dialog a click changes the working copy through
 * ApplyPlotterOption, and ShowPlotterOptions then sets the controls from that copy again. The pad
 * hole dialog instead writes to gPlotterSettings during the click.
 */
#include "board/outputs/penplot/PlotterDialogs.h"

#include <algorithm>

#include "board/database/records/DesignRecord.h"
#include "board/outputs/penplot/PenPlotJob.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"

namespace {

constexpr int16_t kPadHoleFirstItem = 3;  // normal, at most 0.015", opaque (3..5)

int16_t PadHoleDialogProc(DialogRef dialog, const DialogMessage* m) {
  auto* ok = static_cast<bool*>(GetDialogUserData(dialog));
  if (m->kind == kDialogInit) {
    // Mode 0 selects item 3 and mode 2 item 5; the click below reverses this by subtracting the
    // first item.
    SelectRadioItem(dialog, int16_t(kPadHoleFirstItem + gPlotterSettings.padHoleMode));
    return 0;
  }
  if (m->kind != kDialogItemHit) return 0;
  if (m->item >= kPadHoleFirstItem && m->item < kPadHoleFirstItem + 3) {
    // The mode is taken at once: Cancel does not undo it.
    gPlotterSettings.padHoleMode = int16_t(m->item - kPadHoleFirstItem);
    SelectRadioItem(dialog, m->item);
    return 1;
  }
  // ok is set nowhere else, so any other way out of the dialog leaves it false.
  if (m->item == 1 && ok) *ok = true;
  return 0;
}

}  // namespace

bool AskPadHoleOption() {
  bool ok = false;
  RunModalDialog(kPadHoleDialogId, kBoardDialogFlags, PadHoleDialogProc, &ok);
  return ok;
}

namespace {

// The order of these three tables is the order of the radio buttons, because a click uses item
// minus first item as the index. Reordering a table without the dialog would store the wrong
// value.
constexpr int16_t kRatios[4] = {1, 2, 4, 10};
constexpr int16_t kSpeeds[4] = {3, 8, 16, 24};
constexpr uint32_t kBauds[4] = {9600, 2400, 19200, 57600};

// The working copies of dialog 401.
struct PlotterOptionsRecord {
  PlotterSettings working;
  // Held beside working because the options word belongs to a design or to the defaults, not to
  // gPlotterSettings.
  int16_t options = 0;
  int16_t windowKind = 0;
  bool changed = false;
  bool ok = false;
};

// Looks through exactly four entries, so values must point to at least four. A value not found
// gives otherwise, which lets the dialog show some button for an unknown setting.
int16_t IndexOf(const int16_t* values, int16_t value, int16_t otherwise) {
  for (int16_t i = 0; i < 4; ++i)
    if (values[i] == value) return i;
  return otherwise;
}

// A click on an item of 3..39 or 41: what it does to the working copy.
void ApplyPlotterOption(PlotterOptionsRecord* r, int16_t item) {
  PlotterSettings& w = r->working;
  if (item >= kRatioFirstItem && item < kRatioFirstItem + 4) {
    // Item 6, for example, gives kRatios[3], a ratio of 10.
    w.outputRatio = kRatios[item - kRatioFirstItem];
  } else if (item >= kLanguageFirstItem && item < kLanguageFirstItem + 6) {
    w.plotterLanguage = int16_t(item - kLanguageFirstItem + 1);
  } else if (item == kMultiPenItem || item == kSinglePenItem) {
    // Both bits are written on either click, so choosing one pen mode clears the other.
    SetPlotOptionBit(&r->options, kPlotMultiPenBit, item == kMultiPenItem);
    SetPlotOptionBit(&r->options, kPlotSinglePenBit, item == kSinglePenItem);
  } else if (item == kCheckPlotItem) {
    SetPlotOptionBit(&r->options, kPlotFrameOnlyBit, !PlotOptionBit(r->options, kPlotFrameOnlyBit));
  } else if (item == kMirrorItem) {
    SetPlotOptionBit(&r->options, kPlotMirrorBit, !PlotOptionBit(r->options, kPlotMirrorBit));
  } else if (item >= kPaperFirstItem && item < kPaperFirstItem + 5) {
    // The areas and corners are taken for the language the working copy holds at this moment.
    ApplyPaperSize(&w, int16_t(item - kPaperFirstItem + 1));
  } else if (item >= kSpeedFirstItem && item < kSpeedFirstItem + 4) {
    w.penSpeed = kSpeeds[item - kSpeedFirstItem];
  } else if (item >= kBaudFirstItem && item < kBaudFirstItem + 4) {
    w.baudRate = kBauds[item - kBaudFirstItem];
  } else if (item == kModemPortItem || item == kPrinterPortItem) {
    w.printerPort = item == kPrinterPortItem ? 1 : 0;
    // The file and the two ports are one choice on screen, so picking a port ends file output.
    w.toTextFile = 0;
  } else if (item == kTextFileItem) {
    // printerPort is left alone, so switching the file off returns to the port chosen earlier.
    w.toTextFile = w.toTextFile ? 0 : 1;
  } else if (item == kNoClipItem) {
    w.noClip = w.noClip ? 0 : 1;
  }
}

int16_t PlotterSetupDialog(DialogRef dialog, const DialogMessage* m) {
  auto* r = static_cast<PlotterOptionsRecord*>(GetDialogUserData(dialog));
  if (!r) return 0;
  if (m->kind == kDialogInit) {
    SetDialogItemText(dialog, kModemPortItem, "COM1:");
    SetDialogItemText(dialog, kPrinterPortItem, "COM2:");
    ShowPlotterOptions(dialog, r->working, r->options);
    return 0;
  }
  if (m->kind != kDialogItemHit) return 0;
  const int16_t item = m->item;
  // OK only leaves a mark here; RunPlotterOptionsDialog stores the copies once the dialog has
  // closed.
  if (item == 1) {
    r->ok = true;
    return 0;
  }
  if (item == 2) return 0;
  if (item == kPenAssignmentItem) {
    // The pen tables edited are those of the working copy, so they reach gPlotterSettings only
    // with OK.
    EditPenTables(r->windowKind, &r->working);
  } else if ((item >= kRatioFirstItem && item <= kTextFileItem) || item == kNoClipItem) {
    ApplyPlotterOption(r, item);
    r->changed = true;
  }
  // The medium-sheet DMP plotter runs at 3 ips only.
  if (r->working.plotterLanguage == kDmpMediumSheet) r->working.penSpeed = 3;
  // All controls are set again, not just the clicked one, because a click can change others:
  // choosing the medium-sheet DMP language also moves the speed to 3.
  ShowPlotterOptions(dialog, r->working, r->options);
  return 1;
}

}  // namespace

void ShowPlotterOptions(DialogRef dialog, const PlotterSettings& w, int16_t options) {
  // A ratio outside the table is shown as index 1, "2 : 1", but the setting itself is not changed.
  // An unknown speed below is likewise shown as 8.
  SelectRadioItem(dialog, int16_t(kRatioFirstItem + IndexOf(kRatios, w.outputRatio, 1)));
  // Language 1 is item 8 and language 6 item 13; any other number selects nothing.
  if (w.plotterLanguage >= 1 && w.plotterLanguage <= 6) SelectRadioItem(dialog, int16_t(w.plotterLanguage + 7));
  const bool multi = PlotOptionBit(options, kPlotMultiPenBit);
  const bool single = PlotOptionBit(options, kPlotSinglePenBit);
  SetCheckBoxItem(dialog, kMultiPenItem, multi ? 1 : 0);
  SetCheckBoxItem(dialog, kSinglePenItem, single ? 1 : 0);
  SetCheckBoxItem(dialog, kCheckPlotItem, PlotOptionBit(options, kPlotFrameOnlyBit) ? 1 : 0);
  SetCheckBoxItem(dialog, kMirrorItem, PlotOptionBit(options, kPlotMirrorBit) ? 1 : 0);
  if (w.paperSize >= 1 && w.paperSize <= 5) SelectRadioItem(dialog, int16_t(w.paperSize + 20));
  SelectRadioItem(dialog, int16_t(kSpeedFirstItem + IndexOf(kSpeeds, w.penSpeed, 1)));
  // Unlike ratio and speed, an unknown baud rate selects no button.
  for (int16_t i = 0; i < 4; ++i)
    if (kBauds[i] == w.baudRate) SelectRadioItem(dialog, int16_t(kBaudFirstItem + i));
  // File output takes precedence over the port, which stays stored but is not shown.
  if (w.toTextFile)
    SelectRadioItem(dialog, kTextFileItem);
  else
    SelectRadioItem(dialog, w.printerPort ? kPrinterPortItem : kModemPortItem);
  SetCheckBoxItem(dialog, kNoClipItem, w.noClip ? 1 : 0);
}

bool RunPlotterOptionsDialog(int16_t windowKind) {
  PlotterOptionsRecord r;
  r.working = gPlotterSettings;
  r.windowKind = windowKind;
  DesignRecord* design = windowKind == kDesignWindowKind ? gCurrentDesign : nullptr;
  // word points to the options that are edited and later written back. With neither a design nor
  // defaults it is null: the dialog starts from 0 and its options are dropped.
  int16_t* word = design ? &design->plotOptionBits : (gDesignDefaults ? &gDesignDefaults->plotOptionBits : nullptr);
  r.options = word ? *word : 0;
  RunModalDialog(kPlotterOptionsDialogId, kBoardDialogFlags, PlotterSetupDialog, &r);
  if (!r.ok) return false;
  gPlotterSettings = r.working;
  // The design becomes dirty only if its own options word really changed. Plotter settings are
  // program-wide, so changing them alone does not touch the document.
  if (word && *word != r.options) {
    *word = r.options;
    if (design) MarkWindowDocumentDirty(kDesignWindowKind);
  }
  return true;
}

// ---- Offset and compensation ------------------------------------------------------

std::string FilterPlotterNumberText(const std::string& text, int32_t digits) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string kept = text;
  // One wrong character empties the whole text: "12a" ends as "0". The loop reads text, not kept,
  // because kept may already be empty.
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') kept.clear();
  // The minus does not count as a digit: with two digits allowed, "-123" becomes "-12". A lone "-"
  // passes, so a negative number can be typed from its start.
  if (kept.size() > size_t(digits + (negative ? 1 : 0))) kept.resize(size_t(digits + (negative ? 1 : 0)));
  return kept.empty() ? "0" : kept;
}

namespace {

struct OffsetRecord {
  Point offset;
  int16_t compensationH = 0;
  int16_t compensationV = 0;
  bool ok = false;
};

int16_t PlotterOffsetDialogProc(DialogRef dialog, const DialogMessage* m) {
  auto* r = static_cast<OffsetRecord*>(GetDialogUserData(dialog));
  if (!r) return 0;
  if (m->kind == kDialogInit) {
    SetDialogItemNumber(dialog, kOffsetHItem, r->offset.h);
    SetDialogItemNumber(dialog, kOffsetVItem, r->offset.v);
    SetDialogItemNumber(dialog, kCompensationHItem, r->compensationH);
    SetDialogItemNumber(dialog, kCompensationVItem, r->compensationV);
    SelectDialogItemText(dialog, kOffsetHItem, 0, 32767);
    return 1;
  }
  if (m->kind != kDialogItemHit) return 0;
  if (m->item >= kOffsetHItem && m->item <= kCompensationVItem) {
    // Both offset fields come before the compensation fields, so one comparison tells them apart.
    const int32_t digits = m->item <= kOffsetVItem ? 5 : 2;
    const std::string now = GetDialogItemText(dialog, m->item);
    const std::string kept = FilterPlotterNumberText(now, digits);
    if (kept != now) SetDialogItemText(dialog, m->item, kept);
    // A field showing "0" is selected whole so that the next digit typed replaces the zero instead
    // of following it.
    if (kept == "0") SelectDialogItemText(dialog, m->item, 0, 32767);
    return 1;
  }
  if (m->item == 1) {
    // The typing filter limits the number of digits, not the value: 99999 passes it and becomes
    // 32000 here, which also keeps the cast to 16 bits from overflowing.
    auto read = [&](int16_t item, int32_t limit) {
      return int16_t(std::clamp<int32_t>(GetDialogItemNumber(dialog, item), -limit, limit));
    };
    r->offset.h = read(kOffsetHItem, 32000);
    r->offset.v = read(kOffsetVItem, 32000);
    r->compensationH = read(kCompensationHItem, 99);
    r->compensationV = read(kCompensationVItem, 99);
    r->ok = true;
  }
  return 0;
}

}  // namespace

bool RunPlotterOffsetDialog(int16_t, Point* offset, int16_t* compensationH, int16_t* compensationV) {
  OffsetRecord r;
  r.offset = *offset;
  r.compensationH = *compensationH;
  r.compensationV = *compensationV;
  RunModalDialog(kPlotterOffsetDialogId, kBoardDialogFlags, PlotterOffsetDialogProc, &r);
  // Returning before the assignments leaves the caller's three values as they were.
  if (!r.ok) return false;
  *offset = r.offset;
  *compensationH = r.compensationH;
  *compensationV = r.compensationV;
  return true;
}
