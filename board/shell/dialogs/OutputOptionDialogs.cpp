/*
 * Edits output settings: the printing pen and imaging bits of a plot option word, the set of
 * visible layers and a single output number. Each dialog works on a copy in a record on the stack,
 * and its runner copies the result back only when the procedure has set ok. PlotOptionWord chooses
 * whether a plot dialog touches the current design or the defaults, and the same bit helpers serve
 * for showing and changing the word. DoSetVisibleLayersCommand is the menu entry to the visibility
 * dialog; it first undoes a temporary swap of layer sets, so that the normal set is the one
 * edited.
 */
#include "board/shell/dialogs/OutputOptionDialogs.h"

#include <cstring>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"

namespace {

// ---- Printing Pen Options (523) and Imaging Options (524) -----------------------------

struct PlotBitsRecord {
  int16_t bits;
  int16_t windowKind;
  uint8_t ok;
};

constexpr int16_t kImagingChecks[] = {4, 7, 8, 9};  // bit = item + 5

// Items 4..6 show bits 1..3, hence the offset of 3. The word is the only state, and the items are
// redrawn from it after each click.
void ShowPrintPen(DialogRef dialog, const PlotBitsRecord* rec) {
  for (int16_t item = 4; item <= 6; ++item)
    SetCheckBoxItem(dialog, item, PlotOptionBit(rec->bits, int16_t(item - 3)) ? 1 : 0);
}

void ShowImaging(DialogRef dialog, const PlotBitsRecord* rec) {
  for (int16_t item : kImagingChecks)
    SetCheckBoxItem(dialog, item, PlotOptionBit(rec->bits, int16_t(item + 5)) ? 1 : 0);
  // Both pen radios show when a stored word has both bits, until one is clicked.
  SetCheckBoxItem(dialog, 5, PlotOptionBit(rec->bits, kPlotMultiPenBit) ? 1 : 0);
  SetCheckBoxItem(dialog, 6, PlotOptionBit(rec->bits, kPlotSinglePenBit) ? 1 : 0);
}

int16_t PrintPenProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PlotBitsRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowPrintPen(dialog, rec);
      return 0;
    case kDialogItemHit:
      if (message->item < 4 || message->item > 6) return 0;
      // Clearing the whole group before setting one bit makes the three items exclusive. A click
      // on item 5 clears bits 1..3 and then sets bit 2.
      for (int16_t bit = kPlotColourBit; bit <= kPlotPatternPenBit; ++bit) SetPlotOptionBit(&rec->bits, bit, false);
      SetPlotOptionBit(&rec->bits, int16_t(message->item - 3), true);
      ShowPrintPen(dialog, rec);
      return 1;
    case kDialogEnd:
      return EndMarkingDefaultsDirty(message, 1, &rec->ok);
    default:
      return 0;
  }
}

int16_t ImagingProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PlotBitsRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowImaging(dialog, rec);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      if (item == 5 || item == 6) {
        // Items 5 and 6 stand for bits 10 and 11 and exclude each other. Clearing both first also
        // settles a stored word that held the two together.
        SetPlotOptionBit(&rec->bits, kPlotMultiPenBit, false);
        SetPlotOptionBit(&rec->bits, kPlotSinglePenBit, false);
        SetPlotOptionBit(&rec->bits, int16_t(item + 5), true);
      } else if (item == 4 || (item >= 7 && item <= 9)) {
        // These items are independent switches: item 4 flips bit 9, and items 7..9 flip bits
        // 12..14, leaving the other bits alone.
        const int16_t bit = int16_t(item + 5);
        SetPlotOptionBit(&rec->bits, bit, !PlotOptionBit(rec->bits, bit));
      } else {
        return 0;
      }
      ShowImaging(dialog, rec);
      return 1;
    }
    case kDialogEnd:
      return EndMarkingDefaultsDirty(message, 1, &rec->ok);
    default:
      return 0;
  }
}

// Shared by both plot dialogs, which differ only in id and procedure. The pointer to the word is
// taken before the dialog and written through after it, so the design or defaults record it lies
// in must stay in place meanwhile.
bool RunPlotBits(int32_t id, DialogProc proc, int16_t windowKind) {
  int16_t* word = PlotOptionWord(windowKind);
  if (!word) return false;
  PlotBitsRecord rec{*word, windowKind, 0};
  RunModalDialog(id, kBoardDialogFlags, proc, &rec);
  if (rec.ok) *word = rec.bits;
  return rec.ok != 0;
}

// ---- Set Layer Visibility (505) -------------------------------------------------------

struct VisibilityRecord {
  // Layer sets hold one bit per layer, with layer n at bit n - 1; layer 1 is bit 0.
  uint8_t inUse[4];
  uint8_t working[4];
  // Copies of the name entries only. Their text is looked up through pool, which still belongs to
  // the design or the defaults and must not be released here.
  NameEntry labels[kDataLayerCount];
  Handle pool;
  uint8_t ok;
};

void ShowVisibility(DialogRef dialog, const VisibilityRecord* rec) {
  for (int16_t n = 1; n <= kDataLayerCount; ++n)
    SetDialogListRowFlag(dialog, kVisibilityList, n - 1, BitTst(rec->working, n - 1));
}

int16_t VisibilityProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<VisibilityRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      // Drawing is switched off while the old rows are deleted and the new ones added, so the list
      // is not repainted for each row. It has to be switched on again before the flags are shown.
      SetDialogListDrawing(dialog, kVisibilityList, false);
      DeleteDialogListRows(dialog, kVisibilityList, 0, 0);
      for (int16_t n = 1; n <= kDataLayerCount; ++n) {
        Str255 label;
        GetNameEntryPString(rec->labels[n - 1], rec->pool, label);
        SetDialogListRowText(dialog, kVisibilityList, n - 1,
                             "L" + std::to_string(n) + ": " + PStrToString(label) + " ");
      }
      SetDialogListDrawing(dialog, kVisibilityList, true);
      ShowVisibility(dialog, rec);
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case kVisibilityClearAll:
          std::memset(rec->working, 0, 4);
          break;
        case kVisibilitySetAll:
          std::memset(rec->working, 0xFF, 4);
          break;
        case kVisibilitySetUsed:
          std::memcpy(rec->working, rec->inUse, 4);
          break;
        case kVisibilityList: {
          // Rows count from 0 like the bits, so row 4 flips layer 5. A click that selects no valid
          // row is treated as handled and changes nothing.
          int32_t row = NextSelectedDialogListRow(dialog, kVisibilityList, 0);
          if (row < 0 || row >= kDataLayerCount) return 1;
          BitPut(rec->working, row, !BitTst(rec->working, row));
          break;
        }
        default:
          return 0;
      }
      ShowVisibility(dialog, rec);
      return 1;
    case kDialogEnd:
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

// The layers a design uses: its texts, objects and nets, and its via stacks.
void DesignLayersInUse(const DesignRecord* g, uint8_t* inUse) {
  for (int i = 0; i < 4; ++i) inUse[i] = uint8_t(g->textLayerSet[i] | g->objectLayerSet[i] | g->netLayerSet[i]);
  // The stored count is held to the size of the array, so a larger number in the record cannot
  // lead the loop past its end.
  const int16_t stacks = g->viaStackCount < kViaStackCount ? g->viaStackCount : kViaStackCount;
  // One element on a layer in one stack is enough to mark that layer. Bits are only added here, so
  // the layers found above stay marked.
  for (int16_t s = 0; s < stacks; ++s)
    for (int16_t n = 1; n <= kDataLayerCount; ++n)
      if (g->viaStacks[s][n - 1].kind != kNoElementKind) BitSet(inUse, n - 1);
}

// ---- Output value (1041) --------------------------------------------------------------

struct OutputScaleRecord {
  std::string first;
  std::string second;
  int16_t value;
  int16_t maximum;
  uint8_t ok;
};

int16_t OutputScaleProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<OutputScaleRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemText(dialog, 4, rec->first);
      SetDialogItemText(dialog, 5, rec->second);
      SetDialogItemNumber(dialog, 3, rec->value);
      // Zero counts as no value, so OK is disabled from the start when the caller passes 0 and
      // again whenever the field comes to 0.
      EnableDialogItem(dialog, 1, rec->value != 0);
      return 0;
    case kDialogItemHit:
      if (message->item != 3) return 0;
      EnableDialogItem(dialog, 1, GuardedDialogNumber(dialog, 3, 0, rec->maximum) != 0);
      return 1;
    case kDialogEnd:
      // Read however the dialog ended; AskOutputScale passes the value on only when ok is set.
      rec->value = int16_t(GetDialogItemNumber(dialog, 3));
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// A design window without a current design falls through to the defaults, like the other window
// kinds. The result is null when there are no defaults either, so callers have to test it.
int16_t* PlotOptionWord(int16_t windowKind) {
  if (windowKind == kDesignWindowKind && gCurrentDesign) return &gCurrentDesign->plotOptionBits;
  return gDesignDefaults ? &gDesignDefaults->plotOptionBits : nullptr;
}

// Bits are counted by BitTst through the word's bytes in memory, not as powers of two.
// SetPlotOptionBit counts the same way, so neither should be replaced by a shift on its own.
bool PlotOptionBit(int16_t word, int16_t bit) { return BitTst(reinterpret_cast<const uint8_t*>(&word), bit); }

void SetPlotOptionBit(int16_t* word, int16_t bit, bool on) { BitPut(reinterpret_cast<uint8_t*>(word), bit, on); }

bool PrintPenOptionsDialog(int16_t windowKind) {
  return RunPlotBits(kPrintPenOptionsDialogId, PrintPenProc, windowKind);
}

bool ImagingOptionsDialog(int16_t windowKind) { return RunPlotBits(kImagingOptionsDialogId, ImagingProc, windowKind); }

bool SetLayerVisibilityDialog(uint8_t* visible, const uint8_t* inUse) {
  if (!visible || !inUse) return false;
  // Zeroed so that labels and pool hold defined values even when there is neither a design nor a
  // defaults record to copy names from.
  VisibilityRecord rec{};
  std::memcpy(rec.inUse, inUse, 4);
  std::memcpy(rec.working, visible, 4);
  if (gCurrentDesign) {
    std::memcpy(rec.labels, gCurrentDesign->dataLayerNames, sizeof rec.labels);
    rec.pool = gCurrentDesign->labelPool;
  } else if (gDesignDefaults) {
    std::memcpy(rec.labels, gDesignDefaults->dataLayerNames, sizeof rec.labels);
    rec.pool = gDesignDefaults->namePool;
  }
  RunModalDialog(kLayerVisibilityDialogId, kBoardDialogFlags, VisibilityProc, &rec);
  if (rec.ok) std::memcpy(visible, rec.working, 4);
  return rec.ok != 0;
}

// Both labels are cut to 255 characters, and *value supplies the starting number as well as
// receiving the result.
bool AskOutputScale(std::string_view firstLabel, std::string_view secondLabel, int16_t maximum, int16_t* value) {
  if (!value) return false;
  OutputScaleRecord rec{std::string(firstLabel.substr(0, 255)), std::string(secondLabel.substr(0, 255)), *value,
                        maximum, 0};
  RunModalDialog(kOutputScaleDialogId, kBoardDialogFlags, OutputScaleProc, &rec);
  if (rec.ok) *value = rec.value;
  return rec.ok != 0;
}

// Returns 0 for a command that is not its own and 1 once the command is dealt with, even if the
// window kind has no layers to set or the user cancels.
uint8_t DoSetVisibleLayersCommand(MenuCommandContext* c) {
  if (c->id != 2508) return 0;
  if (c->kind != kDesignWindowKind && c->kind != kFootprintWindowKind) return 1;
  SettingsWorkingCopy* copy = c->copy;
  // A tool's layers are shown: back to the normal view first.
  const bool toolShown = copy->swapFlag != 0;
  if (toolShown) {
    // Exchanges the two sets rather than overwriting one, so the tool's layers end up in
    // savedLayers and the user edits the normal ones.
    uint8_t keep[4];
    std::memcpy(keep, copy->visibleLayers, 4);
    std::memcpy(copy->visibleLayers, copy->savedLayers, 4);
    std::memcpy(copy->savedLayers, keep, 4);
  }
  // Layers count as used unless a design says otherwise, so in a footprint window the button for
  // used layers switches on the same layers as the one for setting all.
  uint8_t inUse[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  if (c->kind == kDesignWindowKind && gCurrentDesign) DesignLayersInUse(gCurrentDesign, inUse);
  uint8_t refresh = SetLayerVisibilityDialog(copy->visibleLayers, inUse) ? 1 : 0;
  // The flag is cleared to match the exchange above. The view changed with that exchange, so a
  // redraw is needed even when the dialog was cancelled.
  if (toolShown) {
    copy->swapFlag = 0;
    refresh = 1;
  }
  if (refresh) {
    *c->refresh = 1;
    if (c->kind == kDesignWindowKind) MarkPreferencesDirty(kPrefsDefaultsBit);
  }
  return 1;
}
