/*
 * Runs three modal dialogs that edit footprint patterns for chip carriers and grid arrays. Each
 * entry point copies the caller's pattern into a local record, lists that copy's length fields by
 * dialog item, and hands the record to a dialog procedure as user data. The procedure fills the
 * items at init and then writes each edit straight into the copy. Lengths stay in mils throughout;
 * the metric flag only changes how they are shown and read. Button 1 checks the copy, and only if
 * it passes does it replace the caller's pattern.
 */
#include "board/shell/dialogs/PatternDialogs.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "board/database/records/FabTools.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"

namespace {

// One mil is a thousandth of an inch, 0.0254 mm, so 100 mils are shown as 2.54.
constexpr double kMillimetresPerMil = 0.0254;
// The ceiling while a number is typed. The grid arrays' tighter limit of 50 waits for button 1, so
// 60 can be typed there but is then refused.
constexpr int32_t kMaxPinCount = 1000;
constexpr int16_t kMaxPinsPerEdge = 50;

double Factor(bool metric) { return metric ? kMillimetresPerMil : 1.0; }

// A length field of a dialog and the value (mils) it stands for. The
// records are packed, so the doubles are reached by copying their bytes.
struct LengthField {
  int16_t item;
  // Points into the pattern copy inside the running record, so that record must not be copied or
  // moved while the list is in use.
  void* where;
  double Get() const {
    double v;
    std::memcpy(&v, where, sizeof v);
    return v;
  }
  void Set(double v) const { std::memcpy(where, &v, sizeof v); }
};

void ShowLengths(DialogRef dialog, const std::vector<LengthField>& fields, bool metric) {
  for (const LengthField& f : fields) SetDialogItemText(dialog, f.item, FormatPatternLength(f.Get(), metric));
}

// The typed length: held to 0..limit mils. A text that is no length yet
// ("", "0", "0.") is left as typed so that a person can go on typing "0.8";
// anything else outside the range is rewritten with two decimals.
void TakeLength(DialogRef dialog, const LengthField& field, bool metric, double limit) {
  // In metric, "2.54" gives 2.54 / 0.0254 = 100 mils and stays as typed. With the chip limit of
  // 4000 mils, "200" gives about 7874, is held to 4000 and comes back as 101.60.
  const std::string text = GetDialogItemText(dialog, field.item);
  size_t used = 0;
  const double typed = TextToDoubleC(text, &used);
  double mils = typed / Factor(metric);
  // Characters left over after the number, as in "12x", force a rewrite to the number that was
  // read.
  bool rewrite = used < text.size();
  // Written as a negated test so that a NaN also ends up as 0. A minus sign forces the rewrite,
  // since a plain zero is left for more typing.
  if (!(mils > 0)) {
    mils = 0;
    rewrite = rewrite || text.find('-') != std::string::npos;
  } else if (mils > limit) {
    mils = limit;
    rewrite = true;
  }
  field.Set(mils);
  if (rewrite) {
    SetDialogItemText(dialog, field.item, FormatPatternLength(mils, metric));
    SelectDialogItemText(dialog, field.item, 0, 32767);
  }
}

// The bytes of a packed record's field.
void* Field(void* record, size_t offset) { return static_cast<uint8_t*>(record) + offset; }

// The result points into the list; null means the item is no length, and the procedures go on to
// their other items.
const LengthField* FindLength(const std::vector<LengthField>& fields, int16_t item) {
  for (const LengthField& f : fields)
    if (f.item == item) return &f;
  return nullptr;
}

// Button 1 of a pattern dialog: a refusal is told and the fields show the
// record again, the dialog staying open (1); otherwise the record is taken
// and the dialog ends (0).
template <typename Record>
int16_t TakeOrRefusePattern(DialogRef dialog, Record* rec, const char* refusal, void (*show)(DialogRef, Record*)) {
  if (refusal) {
    ShowErrorAlert(std::string_view(refusal));
    show(dialog, rec);
    return 1;
  }
  rec->ok = 1;
  return 0;
}

// ---- Custom Device Patterns (200) ----------------------------------------------------------

struct ChipRecord {
  CustomChipCarrierPattern pattern;
  std::vector<LengthField> lengths;
  uint8_t ok;
};

void ShowChip(DialogRef dialog, ChipRecord* rec) {
  const CustomChipCarrierPattern& p = rec->pattern;
  SetDialogItemNumber(dialog, kChipPin1Offset, p.pin1Offset);
  SetDialogItemNumber(dialog, kChipVerticalCount, p.verticalCount);
  SetDialogItemNumber(dialog, kChipHorizontalCount, p.horizontalCount);
  SelectRadioItem(dialog, p.metric ? kChipMetric : kChipMils);
  ShowLengths(dialog, rec->lengths, p.metric != 0);
}

// The refusal of the pattern's values, or null.
const char* ChipRefusal(const ChipRecord* rec) {
  const CustomChipCarrierPattern& p = rec->pattern;
  // The hole must be narrower than both pad sides: a drill of 30 in a 60 by 25 pad is refused
  // because of the 25. A drill of 0 is refused too.
  if (!(p.drill > 0 && p.drill < p.padLength && p.drill < p.padWidth)) return "Drill dimension is bad.";
  return nullptr;
}

// Edits go into the record as they are made, so button 1 has only to check it. Hits on items not
// handled here return 0 and leave ok at the 0 set on init, which makes the caller drop the copy.
int16_t ChipProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ChipRecord*>(GetDialogUserData(dialog));
  CustomChipCarrierPattern& p = rec->pattern;
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowChip(dialog, rec);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      if (const LengthField* field = FindLength(rec->lengths, item)) {
        TakeLength(dialog, *field, p.metric != 0, kChipLengthLimit);
      } else if (item == kChipPin1Offset) {
        TakeGuardedDialogNumber(dialog, item, 0, kMaxPinCount, &p.pin1Offset);
      } else if (item == kChipVerticalCount) {
        TakeGuardedDialogNumber(dialog, item, 0, kMaxPinCount, &p.verticalCount);
      } else if (item == kChipHorizontalCount) {
        TakeGuardedDialogNumber(dialog, item, 0, kMaxPinCount, &p.horizontalCount);
      } else if (item == kChipMils || item == kChipMetric) {
        // Only the flag changes; the stored mils stay, so switching units back and forth loses
        // nothing to the two shown decimals.
        p.metric = item == kChipMetric ? 1 : 0;
        ShowChip(dialog, rec);
      } else if (item == 1) {
        return TakeOrRefusePattern(dialog, rec, ChipRefusal(rec), ShowChip);
      } else {
        return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Custom BGA (201) and PGA (202) Device Patterns ----------------------------------------

struct ArrayRecord {
  GridArrayPattern pattern;
  bool bga;  // the drill belongs to the via, not to the pad
  std::vector<LengthField> lengths;
  uint8_t ok;
};

void ShowArray(DialogRef dialog, ArrayRecord* rec) {
  const GridArrayPattern& p = rec->pattern;
  SelectRadioItem(dialog, p.metric ? kArrayMetric : kArrayMils);
  SetDialogItemNumber(dialog, kArrayPinsPerEdge, p.pinsPerEdge);
  SetDialogItemNumber(dialog, kArrayPadLayer, p.padLayer);
  if (rec->bga) {
    SetDialogItemNumber(dialog, kBgaViaLayer, p.viaLayer);
    SetCheckBoxItem(dialog, kBgaStagger, p.stagger ? 1 : 0);
    SetCheckBoxItem(dialog, kBgaViaOn45, p.viaOn45 ? 1 : 0);
    // The 45 choice is open only while stagger is off. Turning stagger on disables the box but
    // keeps the stored value.
    EnableDialogItem(dialog, kBgaViaOn45, p.stagger == 0);
  } else {
    SetCheckBoxItem(dialog, kPgaStagger, p.stagger ? 1 : 0);
  }
  ShowLengths(dialog, rec->lengths, p.metric != 0);
}

// The first refusal of the array's values, or null.
const char* ArrayRefusal(const ArrayRecord* rec) {
  const GridArrayPattern& p = rec->pattern;
  // For a BGA the hole must fit the via, for a PGA the pad. The tests run in order, so a bad drill
  // is reported before a bad pin count; 2 to 50 pins pass.
  const double holder = rec->bga ? p.viaDiameter : p.padDiameter;
  if (!(p.drill > 1.0 && p.drill < holder)) return "Drill Hole dimension is bad.";
  if (p.pinsPerEdge > kMaxPinsPerEdge) return "Maximum Number of pins per edge is limited to 50!";
  if (p.pinsPerEdge < 2) return "Number of pins per edge must be greater than 1 !";
  return nullptr;
}

int16_t ArrayProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ArrayRecord*>(GetDialogUserData(dialog));
  GridArrayPattern& p = rec->pattern;
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowArray(dialog, rec);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      // The two dialogs reuse item numbers: 16 is the via diameter in one and the drill in the
      // other. That is why the length list is built per dialog and the via items are tested
      // together with bga.
      const int16_t stagger = rec->bga ? kBgaStagger : kPgaStagger;
      if (const LengthField* field = FindLength(rec->lengths, item)) {
        TakeLength(dialog, *field, p.metric != 0, kArrayLengthLimit);
      } else if (item == kArrayPinsPerEdge) {
        TakeGuardedDialogNumber(dialog, item, 0, kMaxPinCount, &p.pinsPerEdge);
      } else if (item == kArrayPadLayer) {
        TakeGuardedDialogNumber(dialog, item, 1, kDataLayerCount, &p.padLayer);
      } else if (rec->bga && item == kBgaViaLayer) {
        TakeGuardedDialogNumber(dialog, item, 1, kDataLayerCount, &p.viaLayer);
      } else if (item == kArrayMils || item == kArrayMetric) {
        p.metric = item == kArrayMetric ? 1 : 0;
        ShowArray(dialog, rec);
      } else if (item == stagger) {
        p.stagger = p.stagger ? 0 : 1;
        ShowArray(dialog, rec);
      } else if (rec->bga && item == kBgaViaOn45) {
        p.viaOn45 = p.viaOn45 ? 0 : 1;
        ShowArray(dialog, rec);
      } else if (item == 1) {
        return TakeOrRefusePattern(dialog, rec, ArrayRefusal(rec), ShowArray);
      } else {
        return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

bool RunArrayDialog(GridArrayPattern* pattern, bool bga) {
  if (!pattern) return false;
  ArrayRecord rec{*pattern, bga, {}, 0};
  GridArrayPattern& p = rec.pattern;
  // Filled after rec exists, because the entries hold addresses inside rec.pattern, not inside the
  // caller's pattern.
  rec.lengths = {{kArrayPitch, Field(&p, offsetof(GridArrayPattern, pitch))},
                 {kArrayPadDiameter, Field(&p, offsetof(GridArrayPattern, padDiameter))}};
  if (bga) {
    rec.lengths.push_back({kBgaViaDiameter, Field(&p, offsetof(GridArrayPattern, viaDiameter))});
    rec.lengths.push_back({kBgaDrill, Field(&p, offsetof(GridArrayPattern, drill))});
  } else {
    rec.lengths.push_back({kPgaDrill, Field(&p, offsetof(GridArrayPattern, drill))});
  }
  RunModalDialog(bga ? kCustomBgaDialogId : kCustomPgaDialogId, kBoardDialogFlags, ArrayProc, &rec);
  if (!rec.ok) return false;
  *pattern = rec.pattern;
  return true;
}

}  // namespace

std::string FormatPatternLength(double mils, bool metric) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, mils * Factor(metric), std::chars_format::fixed, 2);
  // A number too long for the 64 characters makes to_chars report an error, and the text falls
  // back to 0.00.
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.00");
}

bool CustomChipPatternDialog(CustomChipCarrierPattern* pattern) {
  if (!pattern) return false;
  ChipRecord rec{*pattern, {}, 0};
  CustomChipCarrierPattern& p = rec.pattern;
  // Fields are reached by byte offset because the members are packed and need not be aligned for a
  // pointer to double.
  auto at = [&p](size_t offset) { return Field(&p, offset); };
  using C = CustomChipCarrierPattern;
  rec.lengths = {{kChipVerticalPitch, at(offsetof(C, verticalPitch))},
                 {kChipVerticalSpan, at(offsetof(C, verticalSpan))},
                 {kChipHorizontalPitch, at(offsetof(C, horizontalPitch))},
                 {kChipHorizontalSpan, at(offsetof(C, horizontalSpan))},
                 {kChipPadLength, at(offsetof(C, padLength))},
                 {kChipPadWidth, at(offsetof(C, padWidth))},
                 {kChipDrill, at(offsetof(C, drill))}};
  RunModalDialog(kCustomChipDialogId, kBoardDialogFlags, ChipProc, &rec);
  if (!rec.ok) return false;
  *pattern = rec.pattern;
  return true;
}

bool CustomBgaPatternDialog(GridArrayPattern* pattern) { return RunArrayDialog(pattern, true); }

bool CustomPgaPatternDialog(GridArrayPattern* pattern) { return RunArrayDialog(pattern, false); }
