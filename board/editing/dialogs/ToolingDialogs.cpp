/*
 * Runs the Make Special Tooling and Global Pad Modify dialogs and carries out the pad change
 * itself. DoToolingCommand sends a menu command to one of the two; each edits a local copy of its
 * settings and stores it only when the dialog procedure has set ok. Work on the board does not
 * wait for that: "Make It" calls a routine from gBoardEditingHooks and UPDATE calls
 * GlobalPadModify while the dialog is still open, so their results stay even when the settings are
 * dropped. Tooling settings live in gCurrentDesign for a design window and in gDesignDefaults for
 * the footprint editor.
 */
#include "board/editing/dialogs/ToolingDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/editing/dialogs/DialogDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/Zoom.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Windows.h"

// Settings of Global Pad Modify kept from one opening to the next. GlobalPadModifyDialog works on
// a copy and writes it back here only after Done.
PadModifyRecord gPadModifyRecord = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 10, 10};

namespace {

// Choices count from 1 so that 0 can mean none; the arrays indexed by choice therefore have one
// extra entry, and their entry 0 is a filler.
constexpr int16_t kChoices = 4;
// Per choice 1..4: its radio and the layer code that proposes a destination.
constexpr int16_t kChoiceRadio[kChoices + 1] = {0, kToolingDrill, kToolingSolderMask, kToolingPlane, kToolingOutline};
constexpr int16_t kChoiceLayerCode[kChoices + 1] = {0, 27, 2, 24, 26};

// ---- Make Special Tooling (600) ------------------------------------------------------

struct ToolingRecord {
  int16_t windowKind;
  int16_t layerOrder[kDataLayerCount];
  int16_t radius;
  int16_t source;
  int16_t destination;
  // An entry below 1 means no destination is known for that choice yet. A typed destination gets
  // in here only after a successful "Make It".
  int16_t remembered[kChoices + 1];  // destination per choice
  int16_t choice;                    // current, 0 none
  // Outlives choice, which drops to 0 after each successful make; it lets an edited layer field
  // bring the same choice back, and a design keeps it for the next opening.
  int16_t lastChoice;
  uint8_t made;
  uint8_t ok;
};

// Prefers the destination remembered for the choice and searches the layer order only when there
// is none. It overwrites the destination field, so a number typed there is lost when another radio
// is chosen.
void ProposeDestination(DialogRef dialog, ToolingRecord* rec, int16_t choice) {
  rec->destination = rec->remembered[choice];
  if (rec->destination < 1) rec->destination = FindLayerSlot(rec->layerOrder, kChoiceLayerCode[choice], 1);
  SetDialogItemNumber(dialog, kToolingDestination, rec->destination);
}

// Shared by the radio hits and by kDialogInit, which uses it to restore the last choice of a
// design.
void Choose(DialogRef dialog, ToolingRecord* rec, int16_t choice) {
  rec->choice = rec->lastChoice = choice;
  SelectRadioItem(dialog, kChoiceRadio[choice]);
  EnableDialogItem(dialog, kToolingMakeIt, true);
  ProposeDestination(dialog, rec, choice);
}

// Runs the routine of the choice; false when the user declined or nothing
// was made.
bool MakeTooling(ToolingRecord* rec) {
  // A hook that is not installed breaks out of the switch to the "not available" message at the
  // end; the other failures return false directly. In each of these cases ToolingProc leaves its
  // state alone, so the user can correct a value and try again.
  const int16_t k = rec->windowKind, s = rec->source, d = rec->destination;
  switch (rec->choice) {
    case 1:
      if (!gBoardEditingHooks.makeDrillTemplate) break;
      return gBoardEditingHooks.makeDrillTemplate(k, s, d);
    case 2:
      // A solder mask may use a negative radius, but only after the user confirms it.
      if (rec->radius < 0 && !ConfirmAlert(kShrunkMaskQuestion, "Confirm", "NO")) return false;
      if (!gBoardEditingHooks.makeSolderMask) break;
      return gBoardEditingHooks.makeSolderMask(k, s, d, rec->radius);
    case 3:
      // A plane mask needs a radius of at least 1, so 0 is refused here although the field accepts
      // it.
      if (rec->radius < 1) {
        ShowErrorAlert(kPlaneRadiusMessage);
        return false;
      }
      if (!gBoardEditingHooks.makePlaneMask) break;
      return gBoardEditingHooks.makePlaneMask(k, s, d, rec->radius, 0, 0);
    case 4:
      if (!gBoardEditingHooks.makeOutlineTemplate) break;
      return gBoardEditingHooks.makeOutlineTemplate(k, s, d);
    default:
      return false;
  }
  ShowCommandNotAvailable("Make Special Tooling");
  return false;
}

int16_t ToolingProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ToolingRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemNumber(dialog, kToolingRadius, rec->radius);
      SetDialogItemNumber(dialog, kToolingDestination, rec->destination);
      SetDialogItemNumber(dialog, kToolingSource, rec->source);
      SelectDialogItemText(dialog, kToolingSource, 0, 32767);
      EnableDialogItem(dialog, kToolingMakeIt, false);
      // A lastChoice of 0, as the footprint editor starts with, leaves the radios unset and "Make
      // It" disabled.
      if (rec->lastChoice >= 1 && rec->lastChoice <= kChoices) Choose(dialog, rec, rec->lastChoice);
      return 1;
    case kDialogKey:
      // Escape would press "Make It" (item 2): it closes as the close box does.
      return CancelKeyOrCloseBox(dialog, message, 2);
    case kDialogEnd:
      // ok decides only whether MakeSpecialToolingDialog stores the settings; tooling already made
      // is not undone.
      return EndMarkingDefaultsDirty(message, kToolingDone, &rec->ok);
    case kDialogItemHit:
      break;
    default:
      return 0;
  }
  const int16_t item = message->item;
  switch (item) {
    case kToolingDrill:
    case kToolingSolderMask:
    case kToolingPlane:
    case kToolingOutline:
      // The subtraction relies on the four radios being items 3 to 6 in the order of kChoiceRadio,
      // so item 3 gives choice 1 and item 6 gives choice 4.
      Choose(dialog, rec, int16_t(item - 2));
      return 1;
    case kToolingRadius:
      // The range reaches below 0 for the shrunk solder mask; the limits that depend on the choice
      // are checked in MakeTooling and at Done.
      rec->radius = int16_t(GuardedDialogNumber(dialog, item, -100, 500, true));
      return 1;
    case kToolingSource:
    case kToolingDestination:
      (item == kToolingSource ? rec->source : rec->destination) = int16_t(GuardedDialogNumber(dialog, item, 1, 32));
      // A new layer makes another run meaningful: the last choice becomes current again, and the
      // radios disabled after earlier makes are enabled. Editing the radius alone does not do
      // this.
      rec->choice = rec->lastChoice;
      EnableDialogItem(dialog, kToolingMakeIt, rec->choice != 0);
      for (int16_t c = 1; c <= kChoices; ++c) EnableDialogItem(dialog, kChoiceRadio[c], true);
      return 1;
    case kToolingMakeIt:
      // Source and destination must differ, and the destination must be a data layer, before a
      // routine is run.
      if (rec->source == rec->destination) {
        ShowErrorAlert(kSameLayersMessage);
        return 1;
      }
      if (rec->destination < 1 || rec->destination > kDataLayerCount) {
        ShowErrorAlert(kDestinationRangeMessage);
        return 1;
      }
      // The range test comes first, because a choice of 0 means the current one has already been
      // made.
      if (rec->choice < 1 || rec->choice > kChoices || !MakeTooling(rec)) return 1;
      rec->made = 1;
      rec->remembered[rec->choice] = rec->destination;
      MarkWindowDocumentDirty(rec->windowKind);
      // The finished choice is locked and choice cleared, so a second press cannot repeat the same
      // tooling. Another radio or an edited layer field enables "Make It" again.
      EnableDialogItem(dialog, kChoiceRadio[rec->choice], false);
      rec->lastChoice = rec->choice;
      rec->choice = 0;
      EnableDialogItem(dialog, kToolingMakeIt, false);
      return 1;
    case kToolingDone:
      // The radius is stored as padGap when the dialog ends, so a negative one, allowed while
      // making a mask, must be changed before Done.
      if (rec->radius < 0) {
        ShowErrorAlert(kNegativeRadiusMessage);
        return 1;
      }
      return 0;
    default:
      return 1;
  }
}

// ---- Global Pad Modify (607) ---------------------------------------------------------

struct PadModifyDialogRecord {
  PadModifyRecord settings;
  // Pads changed by the last UPDATE; 0 at the start and after a declined question.
  int16_t count;
  int16_t windowKind;
  uint8_t ok;
};

// The field order is that of the dialog rows: outside, length, hole, gap. The element parameters
// run differently, with the hole in param[1] and the length in param[2], so a field number must
// not be used as a param index. field must be 0 to 3, as there is no check.
int16_t* OldValue(PadModifyRecord& r, int16_t field) {
  int16_t* values[] = {&r.oldOutside, &r.oldLength, &r.oldHole, &r.oldGap};
  return values[field];
}
int16_t* NewValue(PadModifyRecord& r, int16_t field) {
  int16_t* values[] = {&r.newOutside, &r.newLength, &r.newHole, &r.newGap};
  return values[field];
}
// The switch of field 0..3 (outside, length, hole, gap), in the order of the rows.
uint8_t& FieldSwitch(PadModifyRecord& r, int16_t field) {
  uint8_t* switches[] = {&r.outsideOn, &r.lengthOn, &r.holeOn, &r.gapOn};
  return *switches[field];
}

// The largest old or new size a field takes.
constexpr int32_t kPadValueLimit = 32000;

// A typed value the dialog does not take: the reason is shown and the field
// emptied.
void RefusePadValue(DialogRef dialog, int16_t item, const char* reason) {
  ShowErrorAlert(reason);
  SetDialogItemText(dialog, item, "");
}

// A typed old or new size goes into *value while its field's switch is on.
void TakePadValue(DialogRef dialog, int16_t item, uint8_t switchOn, int32_t typed, int16_t* value) {
  if (switchOn)
    *value = int16_t(typed);
  else
    RefusePadValue(dialog, item, kSwitchOffMessage);
}

// Steps to the next flashed pad kind, wrapping from kLastElementKind to kRoundPadKind and skipping
// the kinds between that are not flashed pads. The limit of 100 steps guarantees an end, with
// kRoundPadKind as the fallback.
int16_t NextPadKind(int16_t kind) {
  for (int i = 0; i < 100; ++i) {
    kind = int16_t(kind >= kLastElementKind ? kRoundPadKind : kind + 1);
    if (IsFlashedPadKind(kind)) return kind;
  }
  return kRoundPadKind;
}

struct PreviewDrawing {
  int16_t kind;
  // False leaves just the frame, for a kind that is switched off or not used in the current mode.
  bool shown;
};

// A pad of the kind at the preview's fixed size for its kind, framed; drawn
// three times that size, as the pad would show at a close zoom.
void DrawPreviewPad(const Rect& bounds, void* data) {
  const auto* preview = static_cast<const PreviewDrawing*>(data);
  FrameRect(&bounds);
  const int16_t kind = preview->kind;
  // A width left at 0 marks a kind without a preview size, for which no pad is drawn. A size of 8
  // by 16 is drawn as 24 by 48; the gap is only doubled, so 2 becomes 4.
  int16_t width = 0, length = 0, gap = 0;
  if (kind >= kRoundPadKind && kind <= kRectPadVKind) {
    width = 8, length = 16;
  } else if (kind == kSpokePadRoundKind || kind == kSpokePadSquareKind || kind == kThermalRoundKind ||
             kind == kThermalSquareKind) {
    width = length = 10, gap = 2;
  } else if (kind == kSpokePadOvalKind || kind == kSpokePadRectKind || kind == kThermalOvalKind ||
             kind == kThermalRectKind) {
    width = 12, length = 8, gap = 2;
  }
  if (preview->shown && width > 0)
    DrawCentredPad(bounds, kind, int16_t(width * 3), int16_t(length * 3), int16_t(gap * 2), 1, nullptr);
}

void DrawPreview(DialogRef dialog, int16_t item, int16_t kind, bool shown) {
  PreviewDrawing preview{kind, shown};
  DrawDialogItemPicture(dialog, item, DrawPreviewPad, &preview);
}

// Rebuilds the whole dialog from the settings, so the handlers need only change the record and
// call this. Old values and the old kind show only in match mode, and a field whose switch is off
// shows blank; the stored numbers stay and reappear when it is switched on again.
void ShowPadModify(DialogRef dialog, PadModifyDialogRecord* rec) {
  PadModifyRecord& r = rec->settings;
  const bool match = r.allPads == 0;
  SelectRadioItem(dialog, match ? kPadModifyMatch : kPadModifyAll);
  SetCheckBoxItem(dialog, kPadModifyOutside, r.outsideOn);
  SetCheckBoxItem(dialog, kPadModifyLength, r.lengthOn);
  SetCheckBoxItem(dialog, kPadModifyHole, r.holeOn);
  SetCheckBoxItem(dialog, kPadModifyKind, r.kindOn);
  SetCheckBoxItem(dialog, kPadModifyGap, r.gapOn);
  SetCheckBoxItem(dialog, kPadModifySelectedOnly, r.selectedOnly);
  EnableDialogItem(dialog, kPadModifyNewKind, r.kindOn);
  EnableDialogItem(dialog, kPadModifyOldKind, r.kindOn && match);
  for (int16_t field = 0; field < 4; ++field) {
    const bool on = FieldSwitch(r, field) != 0;
    // Relies on the four old-value items, and likewise the four new-value items, being consecutive
    // in the field order.
    const int16_t oldItem = int16_t(kPadModifyOldOutside + field);
    const int16_t newItem = int16_t(kPadModifyNewOutside + field);
    if (on && match)
      SetDialogItemNumber(dialog, oldItem, *OldValue(r, field));
    else
      SetDialogItemText(dialog, oldItem, "");
    if (on)
      SetDialogItemNumber(dialog, newItem, *NewValue(r, field));
    else
      SetDialogItemText(dialog, newItem, "");
  }
  SetDialogItemText(dialog, kPadModifyOldKind, r.kindOn && match ? "#" + std::to_string(r.oldKind) : std::string("#"));
  SetDialogItemText(dialog, kPadModifyNewKind, r.kindOn ? "#" + std::to_string(r.newKind) : std::string("#"));
  SetDialogItemNumber(dialog, kPadModifyCount, rec->count);
  DrawPreview(dialog, kPadModifyOldPreview, r.oldKind, r.kindOn && match);
  DrawPreview(dialog, kPadModifyNewPreview, r.newKind, r.kindOn);
}

int16_t PadModifyProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PadModifyDialogRecord*>(GetDialogUserData(dialog));
  // A reference into the dialog's record, so changes reach *record only through
  // GlobalPadModifyDialog after Done.
  PadModifyRecord& r = rec->settings;
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowPadModify(dialog, rec);
      return 0;
    case kDialogKey:
      // Escape would press UPDATE (item 2), which cannot be undone: it
      // closes the dialog as the close box does.
      return CancelKeyOrCloseBox(dialog, message, 2);
    case kDialogEnd:
      // Any ending other than Done drops the edited settings, but pads already changed by UPDATE
      // stay changed.
      rec->ok = message->item == kPadModifyDone ? 1 : 0;
      return 0;
    case kDialogItemHit:
      break;
    default:
      return 0;
  }
  const int16_t item = message->item;
  // Taken before the switch changes anything, so it tells the mode the item was hit in.
  const bool match = r.allPads == 0;
  switch (item) {
    case kPadModifyAll:
    case kPadModifyMatch:
      r.allPads = item == kPadModifyAll ? 1 : 0;
      break;
    case kPadModifyOutside:
    case kPadModifyLength:
    case kPadModifyHole:
    case kPadModifyGap:
      // The switch items must be consecutive in the order of FieldSwitch; the exclusive or turns 0
      // into 1 and back.
      FieldSwitch(r, int16_t(item - kPadModifyOutside)) ^= 1;
      break;
    case kPadModifyKind:
      r.kindOn ^= 1;
      break;
    case kPadModifySelectedOnly:
      r.selectedOnly ^= 1;
      break;
    case kPadModifyOldKind:
      // The old kind is a search condition, so it needs both its switch and match mode; the alert
      // names whichever is lacking, the mode first.
      if (r.kindOn && match) {
        r.oldKind = NextPadKind(r.oldKind);
      } else {
        ShowErrorAlert(match ? kSwitchOffMessage : kMatchModeMessage);
      }
      break;
    case kPadModifyNewKind:
      if (r.kindOn)
        r.newKind = NextPadKind(r.newKind);
      else
        ShowErrorAlert(kSwitchOffMessage);
      break;
    case kPadModifyUpdate:
      // Cleared first, so that declining the question shows 0 and not the count of an earlier run.
      rec->count = 0;
      // Holding Control skips the question.
      if ((message->modifiers & kControlDown) || ConfirmAlert(kPadUndoQuestion, "Continue", "Abort"))
        rec->count = GlobalPadModify(rec->windowKind, &r);
      break;
    case kPadModifyDone:
      return 0;
    default:
      // The size fields return without ShowPadModify, so the text being typed is not rewritten
      // under the user.
      if (item >= kPadModifyOldOutside && item < kPadModifyOldOutside + 4) {
        const int16_t field = int16_t(item - kPadModifyOldOutside);
        const int32_t typed = GuardedDialogNumber(dialog, item, 0, kPadValueLimit);
        if (!match)
          RefusePadValue(dialog, item, kMatchModeMessage);
        else
          TakePadValue(dialog, item, FieldSwitch(r, field), typed, OldValue(r, field));
        return 1;
      }
      if (item >= kPadModifyNewOutside && item < kPadModifyNewOutside + 4) {
        const int16_t field = int16_t(item - kPadModifyNewOutside);
        const int32_t typed = GuardedDialogNumber(dialog, item, 0, kPadValueLimit);
        TakePadValue(dialog, item, FieldSwitch(r, field), typed, NewValue(r, field));
        return 1;
      }
      return 1;
  }
  ShowPadModify(dialog, rec);
  return 1;
}

// All switched-on conditions must hold, and a field that is off does not filter. With only the
// outside switch on and an old value of 60, a pad with param[0] of 60 matches whatever its hole,
// length or kind. After an update to 50 the same pad no longer matches, so a second UPDATE does
// not count it again.
bool PadMatches(const PadModifyRecord& r, const DesignElement& e) {
  if (r.allPads) return true;
  if (r.kindOn && e.kind != r.oldKind) return false;
  if (r.outsideOn && e.param[0] != r.oldOutside) return false;
  if (r.holeOn && e.param[1] != r.oldHole) return false;
  if (r.lengthOn && e.param[2] != r.oldLength) return false;
  return true;
}

}  // namespace

bool MakeSpecialToolingDialog(int16_t windowKind, int16_t* radius) {
  if (!gDesignDefaults) return false;
  DesignRecord* g = windowKind == kDesignWindowKind ? gCurrentDesign : nullptr;
  if (windowKind == kDesignWindowKind && !g) return false;
  ToolingRecord rec{};
  rec.windowKind = windowKind;
  DefaultsRecord& d = *gDesignDefaults;
  // Both sources must hold at least kDataLayerCount entries, since the size copied is that of
  // rec.layerOrder.
  std::memcpy(rec.layerOrder, g ? g->layerAttributes : d.layerAttributes, sizeof rec.layerOrder);
  rec.source = 2;
  rec.destination = 31;
  if (g) {
    // For a design, a radius given by the caller takes precedence over the stored gap.
    rec.radius = radius ? *radius : g->padGap;
    rec.remembered[1] = g->defaultDrillLayer;
    rec.remembered[2] = g->defaultSolderMaskLayer;
    rec.remembered[3] = g->defaultPowerMaskLayer;
    rec.remembered[4] = g->defaultOutlineLayer;
    rec.lastChoice = EditState(g)->lastToolingChoice;
  } else {
    rec.radius = int16_t(d.padGap);
  }
  RunModalDialog(kSpecialToolingDialogId, kBoardDialogFlags, ToolingProc, &rec);
  if (!rec.ok) return false;
  if (g) {
    g->padGap = rec.radius;
    g->defaultDrillLayer = rec.remembered[1];
    g->defaultSolderMaskLayer = rec.remembered[2];
    g->defaultPowerMaskLayer = rec.remembered[3];
    g->defaultOutlineLayer = rec.remembered[4];
    EditState(g)->lastToolingChoice = rec.lastChoice;
  } else {
    d.padGap = rec.radius;
    d.defaultDrillLayer = rec.remembered[1];
    d.defaultSolderMaskLayer = rec.remembered[2];
    d.defaultPowerMaskLayer = rec.remembered[3];
    d.defaultOutlineLayer = rec.remembered[4];
  }
  // Reached only after ok, so the caller's radius is unchanged when the dialog is dropped.
  if (radius) *radius = rec.radius;
  return true;
}

void GlobalPadModifyDialog(int16_t windowKind, PadModifyRecord* record) {
  if (!record) return;
  auto rec = PadModifyDialogRecord{*record, 0, windowKind, 0};
  if (windowKind == kDesignWindowKind && gCurrentDesign) {
    DesignRecord* g = gCurrentDesign;
    DesignEditState* edit = EditState(g);
    // Starts the old values from the current element, so that "match" looks for pads like it. The
    // element index counts from 1 and is tested against both the element count and the real size
    // of the handle before it is used. The new values stay as last stored.
    if (edit->currentObject && IsValidHandle(edit->currentObject) && edit->currentElement > 0) {
      const auto* o = HandleAs<DesignObject>(edit->currentObject);
      if (o->elements && edit->currentElement <= o->elementCount &&
          GetHandleSize(o->elements) >= int32_t(edit->currentElement * sizeof(DesignElement))) {
        const DesignElement& e = HandleAs<DesignElement>(o->elements)[edit->currentElement - 1];
        rec.settings.oldOutside = e.param[0];
        rec.settings.oldHole = e.param[1];
        rec.settings.oldLength = e.param[2];
        rec.settings.oldKind = e.kind;
        rec.settings.oldGap = e.param[3];
      }
    }
  }
  // The previews draw at their own sizes, whatever the window's zoom.
  const int16_t zoom = gZoomScale;
  RunModalDialog(kPadModifyDialogId, kBoardDialogFlags, PadModifyProc, &rec);
  gZoomScale = zoom;
  if (rec.ok) *record = rec.settings;
}

// Changes the pads that pass and returns how many, counting a pad once however many of its fields
// were written. It returns 0 for a null record, for no switched-on field or when the window has no
// owner of objects.
int16_t GlobalPadModify(int16_t windowKind, const PadModifyRecord* record) {
  if (!record) return 0;
  const PadModifyRecord& r = *record;
  // The gap switch does not count here, because a new gap is written only together with a new
  // kind.
  if (!r.outsideOn && !r.holeOn && !r.lengthOn && !r.kindOn) {
    ShowErrorAlert(kNothingSpecifiedMessage);
    return 0;
  }
  // The design's objects, or the footprint editor's footprint, which counts
  // as selected: there "Selected Pads ONLY" takes its selected elements.
  TextListOwner owner;
  if (!TextListOwnerOf(windowKind, &owner)) return 0;
  const bool editor = windowKind == kFootprintWindowKind;
  int32_t changed = 0;
  for (Handle h = owner.objects; h && IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    // In a design the selection is that of the whole object; in the footprint editor it is tested
    // per element further down.
    if (r.selectedOnly && !editor && !BitTst(o->flags, 0)) continue;
    if (!o->elements || !IsValidHandle(o->elements)) continue;
    // The count is held to what the handle really contains, so a larger elementCount cannot lead
    // past its end.
    const int32_t count =
        std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / int32_t(sizeof(DesignElement)));
    Rect objectBounds{0, 0, 0, 0};
    // Visits the elements that do not match as well, because the object's bounds are rebuilt from
    // all of them. With three elements, index 2 sets objectBounds and indexes 1 and 0 are joined
    // to it, which keeps the initial zero rectangle out of the union.
    for (int32_t i = count - 1; i >= 0; --i) {
      DesignElement& e = HandleAs<DesignElement>(o->elements)[i];
      if (IsFlashedPadKind(e.kind) && PadMatches(r, e) && !(editor && r.selectedOnly && !BitTst(e.flags, 0))) {
        if (r.outsideOn) e.param[0] = r.newOutside;
        if (r.holeOn) e.param[1] = r.newHole;
        if (r.lengthOn) e.param[2] = r.newLength;
        if (r.kindOn) {
          e.kind = r.newKind;
          if (r.gapOn && r.newKind >= kSpokePadRoundKind && r.newKind <= kOldRectFrameKind) e.param[3] = r.newGap;
        }
        // Must follow the parameter and kind changes and precede the union below, which would
        // otherwise take in the old area.
        e.bounds = MeasureElementArea(e);
        ++changed;
      }
      if (i == count - 1)
        objectBounds = e.bounds;
      else
        UnionRect(&objectBounds, &e.bounds, &objectBounds);
    }
    if (count > 0) o->bounds = objectBounds;
  }
  // A document is marked changed only when a pad changed.
  if (changed > 0) {
    MarkWindowDocumentDirty(windowKind);
    RefreshWindowControls(windowKind, 0);
  }
  // Held at 32767 so that a larger total does not wrap in the 16-bit result.
  return int16_t(std::min<int32_t>(changed, 32767));
}

// Returns 0 only for a command that is not one of these two. For another kind of window it returns
// 1 without opening a dialog, so the command still counts as handled.
uint8_t DoToolingCommand(int16_t windowKind, uint16_t id, int16_t* radius) {
  if (id != kGlobalPadModifyCommand && id != kMakeSpecialToolingCommand) return 0;
  if (windowKind != kDesignWindowKind && windowKind != kFootprintWindowKind) return 1;
  if (id == kMakeSpecialToolingCommand)
    MakeSpecialToolingDialog(windowKind, radius);
  else
    GlobalPadModifyDialog(windowKind, &gPadModifyRecord);
  return 1;
}
