/*
 * Runs the modal dialogs for data layers: moving elements to a layer, remapping layers,
 * black-and-white patterns, layer colours, and layer attributes. An entry function at the end of
 * the file fills a record, RunModalDialog passes it to a dialog proc as user data, and the proc
 * changes the record as items are hit. Layer names, the remap table and the attribute types are
 * edited as copies and stored only after OK, whereas pattern and colour choices go straight into
 * the caller's working table. Layers are numbered from 1: name and type arrays are indexed by
 * layer - 1, but the display table's entries by the layer itself.
 */
#include "board/shell/dialogs/LayerDialogs.h"

#include <cstring>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"

namespace {

// The three banks of eleven radios cover layers 1..11, 12..22 and 23..33. The last bank has one
// position more than there are layers, so code that turns a radio into a layer must check the
// result against kDataLayerCount.
constexpr int16_t kLayersPerBank = 11;
constexpr int16_t kLayerTypesOffered = 30;

// ---- Layer names: a copy of the 32 entries, written back on OK ---------------------

struct LayerNames {
  // Entry n - 1 belongs to layer n. The entries are the private copy that is thrown away on
  // Cancel.
  NameEntry entries[kDataLayerCount];
  // Only the handle is held here, not a copy of the strings behind it. It belongs to the design or
  // the defaults, so it must not be disposed of with this struct.
  Handle pool;
};

// The design's labels for a design window, else the defaults' names.
bool NamesFromDesign(int16_t windowKind) { return windowKind == kDesignWindowKind && gCurrentDesign; }

// Clears the struct first, so with neither a design nor defaults the pool stays null and LayerName
// gives empty names.
void LoadLayerNames(bool fromDesign, LayerNames* names) {
  std::memset(names, 0, sizeof *names);
  if (fromDesign && gCurrentDesign) {
    std::memcpy(names->entries, gCurrentDesign->dataLayerNames, sizeof names->entries);
    names->pool = gCurrentDesign->labelPool;
  } else if (gDesignDefaults) {
    std::memcpy(names->entries, gDesignDefaults->dataLayerNames, sizeof names->entries);
    names->pool = gDesignDefaults->namePool;
  }
}

// Writes back the entries but not the pool handle. The flag must choose the same owner as the one
// used in LoadLayerNames, because the entries only make sense together with the pool they were
// loaded with.
void StoreLayerNames(bool toDesign, const LayerNames& names) {
  if (toDesign && gCurrentDesign)
    std::memcpy(gCurrentDesign->dataLayerNames, names.entries, sizeof names.entries);
  else if (gDesignDefaults)
    std::memcpy(gDesignDefaults->dataLayerNames, names.entries, sizeof names.entries);
}

// A layer outside 1..32 or a missing pool gives an empty string, so callers can build their text
// without checking first.
std::string LayerName(const LayerNames& names, int16_t layer) {
  if (layer < 1 || layer > kDataLayerCount || !names.pool) return "";
  Str255 text;
  GetNameEntryPString(names.entries[layer - 1], names.pool, text);
  return PStrToString(text);
}

// Layer radios first..first+10 stand for layers bank * 11 + 1..11: "#n - name";
// the eleventh is hidden in the third bank (there is no layer 33).
void FillLayerRadios(DialogRef dialog, int16_t firstItem, int16_t bank, const LayerNames& names) {
  for (int16_t i = 0; i < kLayersPerBank; ++i) {
    // For example, bank 1 and i = 2 give 1 * 11 + 2 + 1 = layer 14. In bank 2 the last radio, i =
    // 10, gives 33, which fails the test below and is hidden.
    const int16_t layer = int16_t(bank * kLayersPerBank + i + 1);
    const int16_t item = int16_t(firstItem + i);
    const bool exists = layer <= kDataLayerCount;
    SetDialogItemVisible(dialog, item, exists);
    if (exists) SetDialogItemText(dialog, item, "#" + std::to_string(layer) + " - " + LayerName(names, layer));
  }
}

// The table is copied by its real size; the working and destination tables
// are the same one in every call.
void CopyDisplayTable(const LayerDisplaySettings* working, LayerDisplaySettings* destination) {
  if (working && destination && working != destination)
    std::memmove(destination, working, sizeof(LayerDisplaySettings));
}

// ---- Move Elements to Layer (604) ----------------------------------------------------

struct MoveRecord {
  int16_t currentLayer;
  MoveLayerChoices choices;
  // Stays -1 unless one of the two move buttons accepts the number, so -1 tells the caller that
  // nothing is to be moved.
  int16_t destination;
  uint8_t repaint;
};

// The option radios are stored as they are clicked, but the destination is read only when a move
// button is hit. That button then ends the dialog itself, after the record is complete.
int16_t MoveProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<MoveRecord*>(GetDialogUserData(dialog));
  if (CancelKeyOrCloseBox(dialog, message, kMoveCancelButton)) return 1;
  switch (message->kind) {
    case kDialogInit:
      rec->choices = MoveLayerChoices{0, 0, 0};
      rec->destination = -1;
      // Items 7, 11 and 17 are the first radios of the three groups and stand for choice 0, so
      // they must agree with the zeroed choices above.
      SelectRadioItem(dialog, 7);
      SelectRadioItem(dialog, 11);
      SelectRadioItem(dialog, 17);
      // Both move buttons stay hidden until the destination field is hit, so the current layer
      // filled in below cannot be accepted as the destination by accident.
      SetDialogItemVisible(dialog, kMoveButton, false);
      SetDialogItemVisible(dialog, kMoveRepaintButton, false);
      SetDialogItemNumber(dialog, kMoveDestination, rec->currentLayer);
      SetDialogItemNumber(dialog, kMoveCurrentLayer, rec->currentLayer);
      SelectDialogItemText(dialog, kMoveDestination, 0, 32767);
      return 1;
    case kDialogItemHit: {
      const int16_t item = message->item;
      if (item >= 7 && item <= 9) {
        // A choice is the item's offset in its group: item 9 gives footprints = 2 and item 13
        // gives nets = 2. Renumbering the dialog items changes the values the caller receives.
        rec->choices.footprints = int16_t(item - 7);
      } else if (item >= 11 && item <= 15) {
        rec->choices.nets = int16_t(item - 11);
      } else if (item >= 17 && item <= 19) {
        rec->choices.texts = int16_t(item - 17);
      } else if (item == kMoveDestination) {
        GetDialogItemNumberInRange(dialog, kMoveDestination, 0, kDataLayerCount, false);
        SetDialogItemVisible(dialog, kMoveButton, true);
        SetDialogItemVisible(dialog, kMoveRepaintButton, true);
        return 1;
      } else if (item == kMoveButton || item == kMoveRepaintButton) {
        // The range is checked again before the number is used. When it fails, the dialog stays
        // open and destination keeps its -1. Zero is accepted here, unlike in the remapping table.
        if (!GetDialogItemNumberInRange(dialog, kMoveDestination, 0, kDataLayerCount, false)) return 1;
        rec->destination = int16_t(GetDialogItemNumber(dialog, kMoveDestination));
        rec->repaint = item == kMoveRepaintButton ? 1 : 0;
        EndDialogWithItem(dialog, item);
        return 1;
      } else if (item == kMoveCancelButton) {
        EndDialogWithItem(dialog, item);
        return 1;
      } else {
        return 0;
      }
      // Reached only by the three radio groups, since the other branches have returned by now.
      SelectRadioItem(dialog, item);
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Automatic Layer Remapping Table (210) --------------------------------------------

struct RemapRecord {
  // Element n - 1 holds the layer that layer n is sent to; table[4] = 9 sends layer 5 to layer 9.
  int16_t table[kDataLayerCount];
  uint8_t ok;
};

// Typed numbers go into the record at once, and OK then validates the record, not the fields. The
// record must therefore be filled before the dialog starts, as the init step shows it unchanged.
int16_t RemapProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<RemapRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      for (int16_t n = 1; n <= kDataLayerCount; ++n)
        SetDialogItemNumber(dialog, int16_t(kRemapFirstField + n - 1), rec->table[n - 1]);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      if (item >= kRemapFirstField && item < kRemapFirstField + kDataLayerCount) {
        // Zero is let through while the user is typing, but OK accepts only 1..32, so a field may
        // be 0 for a while without being a valid destination.
        rec->table[item - kRemapFirstField] = int16_t(GuardedDialogNumber(dialog, item, 0, kDataLayerCount));
        return 1;
      }
      if (item != 1) return 0;
      for (int16_t n = 1; n <= kDataLayerCount; ++n) {
        const int16_t to = rec->table[n - 1];
        // The first bad entry stops the loop, and returning 1 keeps the dialog open with ok still
        // 0. Several layers may share a destination, as duplicates are not checked.
        if (!NumberInRangeOrRefuse(dialog, int16_t(kRemapFirstField + n - 1), to, 1, kDataLayerCount,
                                   std::to_string(n) + "The Layer destination is out of range!"))
          return 1;
      }
      // Set only after all entries have passed, because LayerRemapDialog copies the table back on
      // this flag and not on the item that ended the dialog.
      rec->ok = 1;
      return 0;
    }
    default:
      return 0;
  }
}

// ---- B&W Pattern Settings (501) -------------------------------------------------------

// Pattern choices 1..5 and the pattern code each stands for.
constexpr int16_t kPatternCodes[6] = {0, 1, 3, 2, 4, 0};

// layer is the absolute number, 1..32, and bank only says which radios are shown. The two are
// independent: switching banks leaves the layer being edited as it was.
struct PatternRecord {
  int16_t windowKind;
  LayerDisplaySettings* working;
  LayerDisplaySettings* destination;
  LayerNames names;
  int16_t layer;
  int16_t bank;
  // Set by any hit that gets to the end of the item handling, including a mere change of bank or
  // layer, so it does not prove that a pattern differs.
  uint8_t changed;
};

// Selects which of a layer's pattern sets is shown and edited. Colour mode also gives 0, so
// patterns changed while the table is in colour mode go to the standard black-and-white set.
int16_t BlackWhiteMode(const LayerDisplaySettings* table) {
  return table->displayMode == kDisplayReverseBlackWhite ? 1 : 0;
}

// Brings all the radio groups in line with the record. It runs after each handled hit, so the
// branches in PatternProc need only change the record or the table.
void ShowPatternState(DialogRef dialog, const PatternRecord* rec) {
  // With layer 14, bank 1 gives 14 - 11 = 3 and the third radio is marked. Bank 0 gives 14 and
  // bank 2 gives -8; both are out of range, so the layer radios are cleared instead.
  const int16_t index = int16_t(rec->layer - rec->bank * kLayersPerBank);
  if (index >= 1 && index <= kLayersPerBank)
    SelectRadioItem(dialog, int16_t(kPatternFirstLayer + index - 1));
  else
    for (int16_t i = 0; i < kLayersPerBank; ++i) SetCheckBoxItem(dialog, int16_t(kPatternFirstLayer + i), 0);
  SelectRadioItem(dialog, int16_t(kPatternFirstBank + rec->bank));
  const int16_t mode = BlackWhiteMode(rec->working);
  // The pattern is looked up by its choice number, not by its code. A number outside 1..5 leaves
  // no choice marked.
  const int16_t choice = rec->working->entries[rec->layer].modes[mode].patternId;
  if (choice >= 1 && choice <= 5)
    SelectRadioItem(dialog, int16_t(kPatternFirstChoice + choice - 1));
  else
    for (int16_t i = 0; i < 5; ++i) SetCheckBoxItem(dialog, int16_t(kPatternFirstChoice + i), 0);
  SelectRadioItem(dialog, int16_t(kPatternStdMode + mode));
}

// Ctrl-click on a layer radio: its label, then the radios show it.
void EditLabelOfLayer(DialogRef dialog, LayerNames* names, int16_t layer, int16_t firstItem, int16_t bank) {
  // Changes the copied entries but works with the owner's own pool. The radios must be refilled
  // afterwards because their text was built from the old label.
  EditLayerLabel(layer, names->entries, names->pool);
  FillLayerRadios(dialog, firstItem, bank, *names);
}

// The display mode; the "RP" black-and-white mode is not offered and falls back to 0.
void SetDisplayMode(LayerDisplaySettings* table, int16_t mode) {
  if (mode == kDisplayReverseBlackWhite) {
    ShowErrorAlert(std::string_view("Not supported in this version!"));
    mode = kDisplayBlackWhite;
  }
  table->displayMode = mode;
}

// A hit that changes something falls through to the common redraw at the end. The others return
// early: 1 for a radio without a layer, 0 for OK and unknown items.
int16_t PatternProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PatternRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->changed = 0;
      FillLayerRadios(dialog, kPatternFirstLayer, rec->bank, rec->names);
      ShowPatternState(dialog, rec);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      LayerDisplaySettings* table = rec->working;
      if (item >= kPatternFirstLayer && item < kPatternFirstLayer + kLayersPerBank) {
        const int16_t layer = int16_t(rec->bank * kLayersPerBank + item - kPatternFirstLayer + 1);
        if (layer > kDataLayerCount) return 1;
        // With Ctrl held in a design window, the click edits the label and leaves the selected
        // layer alone; otherwise it selects the layer.
        if ((message->modifiers & kControlDown) && rec->windowKind == kDesignWindowKind)
          EditLabelOfLayer(dialog, &rec->names, layer, kPatternFirstLayer, rec->bank);
        else
          rec->layer = layer;
      } else if (item >= kPatternFirstBank && item <= kPatternFirstBank + 2) {
        rec->bank = int16_t(item - kPatternFirstBank);
        FillLayerRadios(dialog, kPatternFirstLayer, rec->bank, rec->names);
      } else if (item >= kPatternFirstChoice && item < kPatternFirstChoice + 5) {
        const int16_t choice = int16_t(item - kPatternFirstChoice + 1);
        // The style belongs to the selected layer even when that layer lies in a bank not shown at
        // the moment.
        LayerDrawStyle& style = table->entries[rec->layer].modes[BlackWhiteMode(table)];
        style.patternId = choice;
        // Both fields must be set together: patternId brings the radio back and pattern holds the
        // code. Choice 2 stores patternId 2 with code 3, choice 3 stores code 2, and choice 5
        // stores code 0.
        style.pattern = kPatternCodes[choice];
      } else if (item == kPatternStdMode || item == kPatternRpMode) {
        SetDisplayMode(table, int16_t(item - kPatternStdMode));
      } else if (item == kPatternRestore) {
        // The patterns of the shown mode go back to their factory values;
        // the defaults' tools and layer types are not touched.
        ResetLayerDisplay(BlackWhiteMode(table), table);
      } else if (item == 1) {
        CopyDisplayTable(rec->working, rec->destination);
        // Labels are stored on OK only, while the pattern choices are already in the working table
        // by then.
        StoreLayerNames(rec->windowKind == kDesignWindowKind, rec->names);
        return 0;
      } else {
        return 0;
      }
      ShowPatternState(dialog, rec);
      rec->changed = 1;
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Layer Color Assignment (502) -----------------------------------------------------

constexpr int32_t kRadioColours[8] = {kColourWhite, kColourBlack, kColourRed,     kColourGreen,
                                      kColourBlue,  kColourCyan,  kColourMagenta, kColourYellow};

// Unlike in the pattern dialog, the layer is not stored but derived from bank and index, so
// changing the bank also changes the layer. At most one of the two toggles is on; while one is,
// colour choices go to the grid or the background instead of the layer.
struct ColourRecord {
  int16_t windowKind;
  LayerDisplaySettings* working;
  LayerDisplaySettings* destination;
  LayerNames names;
  int16_t index;  // 1..11 within the bank
  int16_t bank;
  int32_t colour;  // the colour last chosen
  uint8_t gridToggle;
  uint8_t backToggle;
};

// Bank 2 with index 10 is layer 32; index 11 there would be 33, so users of the result check the
// range before indexing the table.
int16_t CurrentLayer(const ColourRecord* rec) { return int16_t(rec->bank * kLayersPerBank + rec->index); }

bool IsBlackOrWhite(int32_t colour) { return colour == kColourBlack || colour == kColourWhite; }

// The background of the table's mode (the table is packed: its colours are
// read and written by name, never through a pointer).
int32_t Background(const LayerDisplaySettings* table) {
  return table->displayMode == kDisplayColour ? table->colourBackground : table->bwBackground;
}

void SetBackground(LayerDisplaySettings* table, int32_t colour) {
  if (table->displayMode == kDisplayColour)
    table->colourBackground = colour;
  else
    table->bwBackground = colour;
}

// The colour the radios show: the active toggle's, else the current layer's.
int32_t ShownColour(const ColourRecord* rec) {
  // The toggles are tested before the layer, in the same order as in ChooseColour, so the colour
  // shown is the one the next choice will replace.
  LayerDisplaySettings* table = rec->working;
  if (rec->backToggle) return Background(table);
  if (rec->gridToggle) return table->gridColour;
  const int16_t layer = CurrentLayer(rec);
  if (layer < 1 || layer > kDataLayerCount) return kColourBlack;
  return table->entries[layer].modes[table->displayMode].colour;
}

// Redraws the whole dialog from the record and the table. In the two black-and-white modes only
// the first two colour radios, white and black, stay visible.
void ShowColourState(DialogRef dialog, const ColourRecord* rec) {
  const bool colourMode = rec->working->displayMode == kDisplayColour;
  for (int16_t i = 2; i < 8; ++i) SetDialogItemVisible(dialog, int16_t(kColorFirstColour + i), colourMode);
  const int32_t shown = ShownColour(rec);
  int16_t match = -1;
  // An exact match is tried first. The second pass compares only the low 24 bits, so a colour that
  // differs just in its top byte still finds its radio. With no match in either pass, all eight
  // are unchecked.
  for (int16_t i = 0; i < 8 && match < 0; ++i)
    if (kRadioColours[i] == shown) match = i;
  for (int16_t i = 0; i < 8 && match < 0; ++i)
    if ((kRadioColours[i] & 0xFFFFFF) == (shown & 0xFFFFFF)) match = i;
  for (int16_t i = 0; i < 8; ++i) SetCheckBoxItem(dialog, int16_t(kColorFirstColour + i), i == match);
  SelectRadioItem(dialog, int16_t(kColorFirstLayer + rec->index - 1));
  SelectRadioItem(dialog, int16_t(kColorFirstMode + rec->working->displayMode));
  SelectRadioItem(dialog, int16_t(kColorFirstBank + rec->bank));
  SetCheckBoxItem(dialog, kColorGridToggle, rec->gridToggle);
  SetCheckBoxItem(dialog, kColorBackToggle, rec->backToggle);
}

// A toggle's colour goes to the grid or the background; the black-and-white
// modes keep only black and white there (`other` stands for any other colour).
void CommitToggleColour(ColourRecord* rec, bool grid, int32_t other) {
  // Writes rec->colour, so it must run before that field is reloaded for another target. In a
  // black-and-white mode a red value, for instance, is replaced by `other`, while in colour mode
  // it is kept.
  LayerDisplaySettings* table = rec->working;
  int32_t colour = rec->colour;
  if (table->displayMode != kDisplayColour && !IsBlackOrWhite(colour)) colour = other;
  if (grid)
    table->gridColour = colour;
  else
    SetBackground(table, colour);
}

// Stores the choice both in the record and in its target. The grid colour is one field for all
// modes, the background has one field for colour and one for black and white, and a layer has a
// colour for each mode.
void ChooseColour(ColourRecord* rec, int16_t radio) {
  LayerDisplaySettings* table = rec->working;
  int32_t colour = kRadioColours[radio];
  // Outside colour mode, radio 0 means white and any other radio becomes black, so no other colour
  // can get into a black-and-white setting from here.
  if (table->displayMode != kDisplayColour) colour = radio == 0 ? kColourWhite : kColourBlack;
  rec->colour = colour;
  if (rec->backToggle) {
    SetBackground(table, colour);
  } else if (rec->gridToggle) {
    table->gridColour = colour;
  } else {
    const int16_t layer = CurrentLayer(rec);
    if (layer >= 1 && layer <= kDataLayerCount) table->entries[layer].modes[table->displayMode].colour = colour;
  }
}

// After most changes rec->colour is reloaded with ShownColour, because the target may now be
// another layer, mode or toggle. The common redraw at the end then shows the new state.
int16_t ColourProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ColourRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      FillLayerRadios(dialog, kColorFirstLayer, rec->bank, rec->names);
      rec->colour = ShownColour(rec);
      ShowColourState(dialog, rec);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      LayerDisplaySettings* table = rec->working;
      if (item >= kColorFirstColour && item < kColorFirstColour + 8) {
        ChooseColour(rec, int16_t(item - kColorFirstColour));
      } else if (item >= kColorFirstLayer && item < kColorFirstLayer + kLayersPerBank) {
        const int16_t index = int16_t(item - kColorFirstLayer + 1);
        const int16_t layer = int16_t(rec->bank * kLayersPerBank + index);
        if (layer > kDataLayerCount) return 1;
        if (message->modifiers & kControlDown) {
          EditLabelOfLayer(dialog, &rec->names, layer, kColorFirstLayer, rec->bank);
        } else {
          // The pending toggle colour is committed before the toggles are cleared and the index
          // moves. Later, rec->colour would already belong to the new layer.
          if (rec->backToggle) CommitToggleColour(rec, false, kColourWhite);
          if (rec->gridToggle) CommitToggleColour(rec, true, kColourBlack);
          rec->backToggle = rec->gridToggle = 0;
          rec->index = index;
          rec->colour = ShownColour(rec);
        }
      } else if (item >= kColorFirstMode && item <= kColorFirstMode + 2) {
        SetDisplayMode(table, int16_t(item - kColorFirstMode));
        rec->colour = ShownColour(rec);
      } else if (item == kColorRestore) {
        // The toggles go off first, so that the colour reloaded after the reset is the current
        // layer's and not that of the grid or the background.
        rec->backToggle = rec->gridToggle = 0;
        ResetLayerDisplay(table->displayMode, table);
        rec->colour = ShownColour(rec);
      } else if (item == kColorGridToggle || item == kColorBackToggle) {
        const bool grid = item == kColorGridToggle;
        // References let one branch serve both toggles: the other one is switched off, then this
        // one flips. It commits its colour only when it was on, that is, when it is being switched
        // off.
        uint8_t& mine = grid ? rec->gridToggle : rec->backToggle;
        uint8_t& other = grid ? rec->backToggle : rec->gridToggle;
        other = 0;
        if (mine) CommitToggleColour(rec, grid, kColourWhite);
        mine = mine ? 0 : 1;
        rec->colour = ShownColour(rec);
      } else if (item == kColorPatterns) {
        // The pattern dialog gets the same table as working and destination, so its changes appear
        // here at once and its copy on OK does nothing.
        PatternSettingsDialog(rec->windowKind, table, table);
        FillLayerRadios(dialog, kColorFirstLayer, rec->bank, rec->names);
      } else if (item >= kColorFirstBank && item <= kColorFirstBank + 2) {
        rec->bank = int16_t(item - kColorFirstBank);
        // The index carries over to the new bank: index 3 goes from layer 3 to layer 14. Index 11
        // in the third bank would be layer 33, so it becomes index 1, layer 23.
        if (CurrentLayer(rec) > kDataLayerCount) rec->index = 1;
        FillLayerRadios(dialog, kColorFirstLayer, rec->bank, rec->names);
        rec->colour = ShownColour(rec);
      } else if (item == 1) {
        CopyDisplayTable(rec->working, rec->destination);
        StoreLayerNames(rec->windowKind == kDesignWindowKind, rec->names);
        return 0;
      } else {
        return 0;
      }
      ShowColourState(dialog, rec);
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Assign Layer Attributes (499) ----------------------------------------------------

struct AttributesRecord {
  LayerNames names;
  int16_t types[kDataLayerCount];
  int16_t layer;
  int16_t type;
  uint8_t ok;
};

void FillAttributeLayers(DialogRef dialog, const AttributesRecord* rec) {
  // Drawing is switched off while the 32 rows are rebuilt and turned on again before the selection
  // is restored.
  SetDialogListDrawing(dialog, kAttributeLayerList, false);
  DeleteDialogListRows(dialog, kAttributeLayerList, 0, 0);
  for (int16_t n = 1; n <= kDataLayerCount; ++n)
    SetDialogListRowText(dialog, kAttributeLayerList, n - 1,
                         "L" + std::to_string(n) + ": " + LayerName(rec->names, n) + " ");
  SetDialogListDrawing(dialog, kAttributeLayerList, true);
  SelectDialogListRow(dialog, kAttributeLayerList, rec->layer - 1, true);
  InvalDialogItem(dialog, kAttributeLayerList);
}

void FillAttributeTypes(DialogRef dialog, const AttributesRecord* rec) {
  SetDialogListDrawing(dialog, kAttributeTypeList, false);
  DeleteDialogListRows(dialog, kAttributeTypeList, 0, 0);
  for (int16_t t = 1; t <= kLayerTypesOffered; ++t) {
    Str255 name;
    DataLayerDefaultNameWide(name, t);
    SetDialogListRowText(dialog, kAttributeTypeList, t - 1, PStrToString(name));
  }
  // Row t - 1 stands for type t. Only a type in 1..30 has a row to flag and select; a layer
  // without a type leaves the list unmarked.
  const int16_t type = rec->types[rec->layer - 1];
  if (type >= 1 && type <= kLayerTypesOffered) {
    SetDialogListRowFlag(dialog, kAttributeTypeList, type - 1, true);
    SelectDialogListRow(dialog, kAttributeTypeList, type - 1, true);
  }
  SetDialogListDrawing(dialog, kAttributeTypeList, true);
  InvalDialogItem(dialog, kAttributeTypeList);
}

void ShowAttributeButton(DialogRef dialog, const AttributesRecord* rec) {
  // The test for type >= 1 matters: a layer without a type has 0 in both fields, and they would
  // otherwise compare equal and offer a removal.
  const bool has = rec->type >= 1 && rec->types[rec->layer - 1] == rec->type;
  SetDialogItemText(dialog, kAttributeButton, has ? "Remove Attribute" : "Assign Attribute To Layer");
}

// Gives the current layer the current type, or takes it away when it has it.
void FlipCurrentType(DialogRef dialog, AttributesRecord* rec) {
  // Needs rec->type in 1..30, since the row to flag is computed from it; both callers make sure of
  // that. The flag and the button are updated here, so the list need not be refilled.
  int16_t& type = rec->types[rec->layer - 1];
  const bool has = type == rec->type;
  type = has ? 0 : rec->type;
  SetDialogListRowFlag(dialog, kAttributeTypeList, rec->type - 1, !has);
  ShowAttributeButton(dialog, rec);
}

int16_t AttributesProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<AttributesRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      rec->layer = 1;
      rec->type = rec->types[0];
      FillAttributeLayers(dialog, rec);
      FillAttributeTypes(dialog, rec);
      ShowAttributeButton(dialog, rec);
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case kAttributeLayerList: {
          const int32_t row = NextSelectedDialogListRow(dialog, kAttributeLayerList, 0);
          // No selection gives a row below 0; the hit is then ignored and the current layer kept.
          if (row < 0 || row >= kDataLayerCount) return 1;
          const bool changed = row + 1 != rec->layer;
          rec->layer = int16_t(row + 1);
          rec->type = rec->types[row];
          // The type list is rebuilt only for another layer, as its flag and selection depend on
          // the layer's type.
          if (changed) FillAttributeTypes(dialog, rec);
          ShowAttributeButton(dialog, rec);
          return 1;
        }
        case kAttributeTypeList: {
          const int32_t row = NextSelectedDialogListRow(dialog, kAttributeTypeList, 0);
          if (row < 0 || row >= kLayerTypesOffered) return 1;
          // A layer has one type, so the old row loses its flag before the new one gets it. With
          // type 3 assigned, a click on row 4 clears row 2 and stores type 5; a second click on
          // row 4 finds type 5 already there and sets it to 0.
          if (rec->type >= 1 && rec->type <= kLayerTypesOffered && rec->type != row + 1)
            SetDialogListRowFlag(dialog, kAttributeTypeList, rec->type - 1, false);
          rec->type = int16_t(row + 1);
          FlipCurrentType(dialog, rec);
          return 1;
        }
        case kAttributeButton:
          if (rec->type >= 1 && rec->type <= kLayerTypesOffered) FlipCurrentType(dialog, rec);
          return 1;
        case kAttributeEditName:
          EditLayerLabel(rec->layer, rec->names.entries, rec->names.pool);
          // The rows contain the names, so the list is rebuilt after a label edit; this also
          // selects the current layer again.
          FillAttributeLayers(dialog, rec);
          return 1;
        default:
          return 0;
      }
    case kDialogEnd:
      // OK is noticed when the dialog ends, not when its button is hit, so any other ending item
      // leaves ok at 0.
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// Both outputs are optional and are filled on Cancel too, so the caller must test the result for
// -1 before using them.
int16_t MoveElementsToLayerDialog(int16_t currentLayer, MoveLayerChoices* choices, uint8_t* repaint) {
  MoveRecord rec{currentLayer, {}, -1, 0};
  RunModalDialog(kMoveToLayerDialogId, kBoardDialogFlags, MoveProc, &rec);
  if (choices) *choices = rec.choices;
  if (repaint) *repaint = rec.repaint;
  return rec.destination;
}

// The caller's table must have 32 entries. It is overwritten only after an accepted OK; the result
// is the item that ended the dialog, or 0 without a table.
int16_t LayerRemapDialog(int16_t* table) {
  if (!table) return 0;
  RemapRecord rec{};
  std::memcpy(rec.table, table, sizeof rec.table);
  const int16_t item = RunModalDialog(kLayerRemapDialogId, kBoardDialogFlags, RemapProc, &rec);
  if (rec.ok) std::memcpy(table, rec.table, sizeof rec.table);
  return item;
}

// Choices are written to *working during the dialog, so it may have changed even when the result
// is false. The destination receives the table only on OK.
bool PatternSettingsDialog(int16_t windowKind, LayerDisplaySettings* working, LayerDisplaySettings* destination) {
  if (!working || !destination) return false;
  PatternRecord rec{};
  rec.windowKind = windowKind;
  rec.working = working;
  rec.destination = destination;
  rec.layer = 1;
  LoadLayerNames(NamesFromDesign(windowKind), &rec.names);
  const int16_t item = RunModalDialog(kPatternSettingsDialogId, kBoardDialogFlags, PatternProc, &rec);
  return item == 1 && rec.changed;
}

// The dialog starts at layer 1, with index 1 in bank 0. As with the patterns, *working is edited
// directly, and the result only tells whether OK ended the dialog.
bool LayerColorDialog(int16_t windowKind, LayerDisplaySettings* working, LayerDisplaySettings* destination) {
  if (!working || !destination) return false;
  ColourRecord rec{};
  rec.windowKind = windowKind;
  rec.working = working;
  rec.destination = destination;
  rec.index = 1;
  LoadLayerNames(NamesFromDesign(windowKind), &rec.names);
  return RunModalDialog(kLayerColorDialogId, kBoardDialogFlags, ColourProc, &rec) == 1;
}

bool LayerAttributesDialog(int16_t windowKind) {
  const bool design = windowKind == kDesignWindowKind && gCurrentDesign;
  AttributesRecord rec{};
  // Names and types can have different owners. An open design supplies the names whatever the
  // window kind, but the types only in a design window; otherwise they come from the hook's table.
  LoadLayerNames(gCurrentDesign != nullptr, &rec.names);
  // The hook may be unset or return null. The types then start at zero and are not stored anywhere
  // on OK, though the names still are. The pointer is kept across the dialog, so its table must
  // outlive it.
  int16_t* library = design || !gBoardShellHooks.footprintLayerTypes ? nullptr : gBoardShellHooks.footprintLayerTypes();
  if (design)
    std::memcpy(rec.types, gCurrentDesign->layerAttributes, sizeof rec.types);
  else if (library)
    std::memcpy(rec.types, library, sizeof rec.types);
  RunModalDialog(kLayerAttributesDialogId, kBoardDialogFlags, AttributesProc, &rec);
  if (!rec.ok) return false;
  // Uses the same test as the load above, so the entries return to the owner whose pool they refer
  // to.
  StoreLayerNames(gCurrentDesign != nullptr, rec.names);
  if (design)
    std::memcpy(gCurrentDesign->layerAttributes, rec.types, sizeof rec.types);
  else if (library)
    std::memcpy(library, rec.types, sizeof rec.types);
  return true;
}
