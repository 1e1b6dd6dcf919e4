/*
 * Runs the command that hides or shows the texts of a window by kind and scope. HideShowTexts
 * fills a record from the context, HideShowProc changes that same record while the modal dialog is
 * up, and the record's action then says what to do. A walk of the text list flips the hidden flag
 * of the texts whose kind is ticked and that lie in the scope. In a window of kind 101, showing
 * names afterwards adds a name text to components without one.
 */
#include <cstring>
#include <unordered_set>

#include "platform/ui/Dialogs.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// These values index the record's kinds, and the dialog's check box items are one higher:
// kPinNumbersSwitch is 2, so its box is item 3. Reordering them changes which box drives which
// kind.
enum : int16_t { kNamesSwitch, kRefDesSwitch, kPinNumbersSwitch, kNodeLabelsSwitch, kValuesSwitch, kUserSwitch };
constexpr int16_t kSwitchCount = 6;

bool AnyKind(const HideShowRecord& r) {
  for (bool on : r.kinds)
    if (on) return true;
  return false;
}

void UpdateHideShowButtons(DialogRef dialog, const HideShowRecord& r) {
  EnableDialogItem(dialog, kHideTexts, AnyKind(r));
  // Hidden texts cannot be selected: nothing to show in that scope.
  EnableDialogItem(dialog, kShowTexts, AnyKind(r) && r.scope != kScopeSelectedText);
}

int16_t HideShowProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<HideShowRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit: {
      const bool sheet = r->windowKind == 101;
      // Outside a window of kind 101 these two switches are cleared as well as disabled below, so
      // that HideShowTexts does not act on a box the user cannot untick.
      if (!sheet) r->kinds[kNamesSwitch] = r->kinds[kRefDesSwitch] = false;
      for (int16_t i = 0; i < kSwitchCount; ++i) SetCheckBoxItem(dialog, int16_t(i + 1), r->kinds[i] ? 1 : 0);
      EnableDialogItem(dialog, 1, sheet);
      EnableDialogItem(dialog, 2, sheet);
      EnableDialogItem(dialog, kScopeSelectedText, r->textsSelected);
      EnableDialogItem(dialog, kScopeSelectedDevices, r->devicesSelected);
      // Selected texts win over selected devices, and without either the scope is all texts, so a
      // radio button disabled just above is not the one preselected.
      r->scope = r->textsSelected ? kScopeSelectedText : r->devicesSelected ? kScopeSelectedDevices : kScopeAllText;
      SelectRadioItem(dialog, r->scope);
      UpdateHideShowButtons(dialog, *r);
      return 0;
    }
    case kDialogItemHit: {
      const int16_t item = message->item;
      if (item >= 1 && item <= kSwitchCount) {
        r->kinds[item - 1] = !r->kinds[item - 1];
        SetCheckBoxItem(dialog, item, r->kinds[item - 1] ? 1 : 0);
        UpdateHideShowButtons(dialog, *r);
        return 1;
      }
      if (item >= kScopeAllText && item <= kScopeSelectedDevices) {
        r->scope = item;
        SelectRadioItem(dialog, item);
        UpdateHideShowButtons(dialog, *r);
        return 1;
      }
      // The choice is not stored here: kDialogEnd turns the closing item into the action, so item
      // 12, which Escape also uses, ends as cancelled.
      if (item == kHideTexts || item == kShowTexts || item == 12) {
        EndDialogWithItem(dialog, item);
        return 1;
      }
      return 0;
    }
    case kDialogKey:
      // Items 1 and 2 are check boxes here: Escape cancels, Return chooses nothing.
      if (message->key == kEscapeKey) {
        EndDialogWithItem(dialog, 12);
        return 1;
      }
      return message->key == kReturnKey ? 1 : 0;
    case kDialogEnd:
      r->action = (message->item == kHideTexts || message->item == kShowTexts) ? int16_t(message->item)
                                                                               : int16_t(kHideShowCancelled);
      return 0;
    default:
      return 0;
  }
}

// A missing callback puts nothing in scope, rather than everything. Owner ids must be positive to
// be asked about, which keeps texts with owner 0 out of the selected devices.
bool InScope(const PinTextContext& c, const HideShowRecord& r, const SheetText* t) {
  switch (r.scope) {
    case kScopeSelectedText:
      return c.textSelected && c.textSelected(t);
    case kScopeSelectedDevices:
      return c.ownerSelected && t->stored.ownerId > 0 && c.ownerSelected(t->stored.ownerId);
    default:
      return true;
  }
}

// The context's text list, from its start: every walk of it begins here, so
// that the tests can count that a command walks it a fixed number of times.
SheetText* WalkContextTexts(const PinTextContext& c) {
  ++gSheetListWalks[kSheetTextList];
  return *c.firstText;
}

// Show with device names: a component without a name text gets one above it.
// The owners that have one are gathered in one walk of the texts (and each
// name text added joins them), not looked for in the texts per component.
bool AddMissingNameTexts(PinTextContext& c, const HideShowRecord& r) {
  std::unordered_set<int16_t> named;
  // Hidden name texts count too, so a component whose name is merely hidden does not get a second
  // one.
  for (const SheetText* t = WalkContextTexts(c); t; t = t->next)
    if (t->stored.textKind == kTextName) named.insert(t->stored.ownerId);
  bool changed = false;
  for (SheetComponent* comp = c.firstComponent; comp; comp = comp->next) {
    if (comp->stored.componentFlags[0] & kComponentNetSymbol) continue;
    if (r.scope == kScopeSelectedDevices && !(comp->stored.componentFlags[0] & kComponentSelected)) continue;
    const std::string name = PoolStringOf(comp->stored.symbolName, c.namePool);
    if (name.empty() || named.count(comp->stored.componentId) != 0) continue;
    TextStyle* style = InternTextStyle(c.currentStyle ? c.currentStyle : DefaultTextStyle(), c.styles);
    SheetText* t = style ? NewSheetText(c.firstText, c.lastText) : nullptr;
    if (!t) break;
    t->style = style;
    SetSheetTextKind(t, kTextName);
    SetSheetTextOwnerId(t, comp->stored.componentId);
    named.insert(comp->stored.componentId);
    SetSheetTextString(t, c.namePool, name);
    PlaceTextAboveComponent(comp, t);
    if (c.invalidate) c.invalidate(t->stored.bounds);
    changed = true;
  }
  return changed;
}

}  // namespace

// Gives the index into the record's kinds, or -1 for a text the command leaves alone. The free
// flag works differently by kind: it excludes a kTextRefDes text, but on a positive kind, which is
// a pin number, it tells the number text from the label. Kind 3 with the flag gives
// kPinNumbersSwitch, without it kNodeLabelsSwitch.
int16_t HideShowKindOf(const SheetText* text) {
  const uint16_t flags = TextFlagsWord(text);
  switch (text->stored.textKind) {
    case kTextName:
      return kNamesSwitch;
    case kTextRefDes:
      return (flags & kTextFlagFree) ? int16_t(-1) : int16_t(kRefDesSwitch);
    case kTextValue:
      return (flags & kTextFlagAttribute) ? int16_t(kUserSwitch) : int16_t(kValuesSwitch);
    default:
      if (text->stored.textKind > 0)
        return (flags & kTextFlagFree) ? int16_t(kPinNumbersSwitch) : int16_t(kNodeLabelsSwitch);
      return -1;
  }
}

void RunHideShowDialog(HideShowRecord& record) {
  record.action = kHideShowCancelled;
  RunModalDialog(kHideShowTextDialogId, kCommonDialogFlags, HideShowProc, &record);
}

bool HideShowTexts(PinTextContext& context) {
  if (!context.firstText) return false;
  HideShowRecord r;
  r.windowKind = context.windowKind;
  r.textsSelected = context.textsSelected;
  r.devicesSelected = context.devicesSelected;
  RunHideShowDialog(r);
  if (r.action != kHideTexts && r.action != kShowTexts) return false;
  const bool hide = r.action == kHideTexts;
  bool changed = false;
  for (SheetText* t = WalkContextTexts(context); t; t = t->next) {
    const int16_t kind = HideShowKindOf(t);
    // The sign is tested first because -1 would index before the start of kinds.
    if (kind < 0 || !r.kinds[kind] || !InScope(context, r, t)) continue;
    const uint16_t flags = TextFlagsWord(t);
    if (hide == ((flags & kTextFlagHidden) != 0)) continue;
    if (hide && (flags & kTextFlagSelected) && context.deselectText) context.deselectText(t);
    // Hiding reads the flags again because deselectText may have changed them since; writing back
    // the older word could restore the selected bit.
    SetTextFlagsWord(t, hide ? uint16_t(TextFlagsWord(t) | kTextFlagHidden) : uint16_t(flags & ~kTextFlagHidden));
    if (context.invalidate) context.invalidate(t->stored.bounds);
    changed = true;
  }
  if (!hide && r.kinds[kNamesSwitch] && context.windowKind == 101 && AddMissingNameTexts(context, r)) changed = true;
  if (changed && context.markModified) context.markModified(true);
  return changed;
}
