// The menu adjusting of the schematic editor: a table of the window kinds
// each item is enabled for, and the rules of the items whose state or text
// depends on the front document.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Windows.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/menus/MenuTables.h"
#include "schematic/editor/menus/SymbolEditorCommands.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/tools/SheetTextTool.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SheetWindows.h"

// Refilled when the Window menu's title is adjusted. Entry 0 belongs to command kWindowMenuId + 1,
// entry 1 to the next, and so on.
std::vector<WindowMenuItem> gWindowMenuEntries;
// Run once per pass after the state gathered here, so a part can add to or replace what is already
// set.
HookChain<void(int16_t kind, WindowRef front, SchematicMenuState* state)> gMenuStateParts;

namespace {

// The kinds of the table, as bits.
enum : uint16_t {
  // One bit per window kind lets a rule name several kinds at once: kSheet | kProject is 0x14, and
  // a front sheet (0x04) matches it.
  kNone = 1 << 0,
  kDialog = 1 << 1,
  kSheet = 1 << 2,
  kSymbol = 1 << 3,
  kProject = 1 << 4,
  kEcoLog = 1 << 5,
  kText = 1 << 6,
  kOther = 1 << 7,  // kinds 106, 107 and any other
  kAll = 0xFF,
  kNotDialog = kAll & ~kDialog,
  kSheetOrSymbol = kSheet | kSymbol,
  kTextKinds = kSheet | kSymbol | kText,
};

// Maps the front window's kind to exactly one bit, so a single AND decides a rule. Kind 0 stands
// for no window in front, and an unlisted kind falls into kOther.
uint16_t KindBit(int16_t kind) {
  switch (kind) {
    case 0:
      return kNone;
    case kModelessDialogKind:
      return kDialog;
    case kSheetWindowKind:
      return kSheet;
    case kSymbolEditorWindowKind:
      return kSymbol;
    case kProjectWindowKind:
      return kProject;
    case kEcoLogWindowKind:
      return kEcoLog;
    case kTextWindowKind:
      return kText;
    default:
      return kOther;
  }
}

// A rule with no kinds disables its item at first. Commands 404, 405 and 407 are such items, and
// AdjustProject then sets them from the project state.
struct KindRule {
  uint16_t command;
  uint16_t kinds;  // enabled for these front kinds
};

// Items whose enabled state depends on the front kind alone.
constexpr KindRule kKindTable[] = {
    {200, kNotDialog},
    {208, kNotDialog},
    {210, kSheet | kProject},
    {220, kSheet | kProject},
    {221, kSheet | kProject},
    {222, kSheet | kProject},
    {241, kSheet | kProject},
    {242, kSheet | kProject},
    {223, kSheet},
    {224, kSheet},
    {230, kNotDialog},
    {232, kNotDialog},
    {231, kSheet | kProject},
    {233, kSheet},
    {240, kNotDialog},
    {300, kAll},
    {307, kNotDialog},
    {313, kSheetOrSymbol},
    {315, kNone | kSheet | kProject | kEcoLog | kOther},
    {400, kAll & ~(kDialog | kText)},
    {404, 0},
    {405, 0},
    {407, 0},
    {500, kNone | kSheet | kSymbol | kProject | kText},
    {501, kTextKinds},
    {510, kTextKinds},
    {523, kTextKinds},
    {8000, kTextKinds},
    {550, kTextKinds},
    {551, kTextKinds},
    {552, kTextKinds},
    {553, kSheetOrSymbol},
    {554, kAll & ~kText},
    {600, kSheetOrSymbol},
    {601, kSheetOrSymbol},
    {602, kSheetOrSymbol},
    {603, kSheetOrSymbol},
    {604, kSheetOrSymbol},
    {605, kSheetOrSymbol},
    {606, kSheetOrSymbol},
    {608, kSheetOrSymbol},
    {609, kSheetOrSymbol},
    {610, kSheet},
    {611, kSheet},
    {700, kSheetOrSymbol},
    {701, kSheetOrSymbol},
    {702, kSheetOrSymbol},
    {703, kSheetOrSymbol},
    {704, kSheetOrSymbol},
    {705, kSheetOrSymbol},
    {706, kSheetOrSymbol},
    {707, kSheetOrSymbol},
    {708, kSheetOrSymbol},
    {709, kSheetOrSymbol},
    {711, kSheetOrSymbol},
    {800, kSheet | kSymbol | kProject},
    {801, kSheet | kProject},
    {808, kSheet | kProject},
    {809, kSheet | kProject},
    {812, kSheet},
    {814, kAll},
};

// Null means the table has no say: the item keeps the enabled state it came with unless its
// group's function sets one.
const KindRule* FindKindRule(uint16_t command) {
  for (const KindRule& rule : kKindTable)
    if (rule.command == command) return &rule;
  return nullptr;
}

// Writes a length-prefixed text without a terminator. Longer texts are cut at 255 bytes, the most
// the length byte can express, which matters for items that quote a sheet title.
void SetText(MenuAdjustRecord* r, const std::string& text) {
  size_t n = std::min<size_t>(text.size(), 255);
  r->itemText[0] = uint8_t(n);
  std::memcpy(r->itemText + 1, text.data(), n);
}

std::string Quoted(const char* verb, const std::string& name) { return std::string(verb) + " \"" + name + "\""; }

// Gives the one scale item to check. A scale below 1 counts as item 602, and a scale not in
// kScaleItems belongs to the custom item 607. Exactly one command is returned, so two scale items
// are not checked together.
int16_t CurrentScaleItem(int16_t scale) {
  if (scale < 1) return 602;
  for (const CommandValue& item : kScaleItems)
    if (item.points == scale) return int16_t(item.command);
  return 607;
}

// Works like CurrentScaleItem, but has no special case for small values: a step not in kGridItems
// gives the custom item 710.
int16_t CurrentGridItem(int16_t grid) {
  for (const CommandValue& item : kGridItems)
    if (item.points == grid) return int16_t(item.command);
  return 710;
}

// A dialog in front: its focused field is an edit field (with a selection).
bool DialogEditField(bool withSelection) {
  DialogRef dialog = FrontDialog();
  if (!dialog) return false;
  int16_t item = GetDialogKeyboardItem(dialog);
  // Focus on no item (0 or less) or on a control that is not an edit field leaves nothing to edit.
  if (item <= 0 || GetDialogItemKind(dialog, item) != kEditDialogItem) return false;
  if (!withSelection) return true;
  // A bare caret has equal ends, so only a real range counts as a selection.
  int16_t first = 0, last = 0;
  GetDialogSelection(dialog, &first, &last);
  return last > first;
}

// Texts count through removableTexts, not selectedTexts: a sheet selection made up only of texts
// that cannot be removed leaves commands 302, 303 and 305 disabled.
bool SheetSelectionRemovable(const SchematicMenuState& s) {
  return s.selectedComponents > 0 || s.removableTexts > 0 || s.selectedBusSegments > 0 || s.wireSelected;
}

// Cases that return set the enabled state themselves, as their commands have no rule in the table.
// Those that break (231, 232, 240) only set the text and keep the table's result.
void AdjustFile(MenuAdjustRecord* r, int16_t kind, WindowRef front, const SchematicMenuState& s) {
  SheetRecord* sheet = kind == kSheetWindowKind ? SheetOfWindow(front) : nullptr;
  switch (r->command) {
    case 201:
      SetText(r, s.libraryView ? "New Library Symbol" : "New Schematic");
      // In the library view a new symbol needs an open library to go into; a new schematic needs
      // none.
      r->enabled = kind != kModelessDialogKind && kind != kTextWindowKind && (!s.libraryView || s.libraryOpen);
      return;
    case 202:
      if (s.libraryView)
        SetText(r, "Open Library Symbol");
      else if (kind == kProjectWindowKind && !s.projectChosenSheet.empty())
        SetText(r, Quoted("Open", s.projectChosenSheet));
      else
        SetText(r, kind == kTextWindowKind ? "Open..." : "Open Schematic...");
      // The library view demands both a loaded directory and an editable entry. Outside it, any
      // front kind but a dialog will do.
      r->enabled =
          kind != kModelessDialogKind && (!s.libraryView || (s.libraryDirectoryLoaded && s.libraryEntryEditable));
      return;
    case 203:
      if (kind == kSheetWindowKind)
        SetText(r, s.libraryView ? "Close Library" : "Close Schematic");
      else
        SetText(r, kind == kSymbolEditorWindowKind ? "Close Symbol" : "Close");
      r->enabled = kind != 0 && kind != kModelessDialogKind && (!s.libraryView || s.libraryOpen);
      return;
    case 204:
      // For other front kinds no text is set, so the item keeps the wording it had, but it is
      // disabled.
      if (kind == kSheetWindowKind) SetText(r, "Save Schematic");
      if (kind == kSymbolEditorWindowKind) SetText(r, "Save Symbol");
      if (kind == kTextWindowKind) SetText(r, "Save");
      r->enabled = kind == kSheetWindowKind || kind == kTextWindowKind ||
                   (kind == kSymbolEditorWindowKind && s.symbolEditorSavable);
      return;
    case 205:
      // The library view is tested first because this command then deletes the library's
      // selection. It is enabled there only with a current entry.
      if (kind == kSheetWindowKind && s.libraryView)
        SetText(r, "Delete Library Selection");
      else if (kind == kSheetWindowKind)
        SetText(r, sheet && sheet->projectSheetNumber > 0 ? "Save a Copy..." : "Save Schematic As...");
      else if (kind == kSymbolEditorWindowKind)
        SetText(r, "Save Symbol As...");
      else if (kind == kEcoLogWindowKind || kind == kTextWindowKind)
        SetText(r, "Save As...");
      r->enabled = (kind == kSheetWindowKind && (!s.libraryView || s.libraryEntryCurrent)) ||
                   (kind == kSymbolEditorWindowKind && s.symbolEditorSavableAs) || kind == kEcoLogWindowKind ||
                   kind == kTextWindowKind;
      return;
    case 231:
      if (kind == kSheetWindowKind) SetText(r, "Schematic...");
      if (kind == kProjectWindowKind) SetText(r, "Project...");
      break;
    case 232:
      SetText(r, "Reports...");
      break;
    case 240:
      SetText(r, kind == kSheetWindowKind && s.plotterMarked ? "Print (Plot)" : "Print");
      break;
    case 243:
      r->enabled = s.libraryOpen;
      return;
  }
}

void AdjustEdit(MenuAdjustRecord* r, int16_t kind, const SchematicMenuState& s) {
  const bool sheet = kind == kSheetWindowKind, symbol = kind == kSymbolEditorWindowKind;
  switch (r->command) {
    case 301:
      // An empty undo text means there is nothing to undo, so the same string supplies both the
      // wording and the enabled state.
      SetText(r, s.undoText.empty() ? "Undo" : s.undoText);
      r->enabled = (sheet || symbol) && !s.undoText.empty();
      return;
    case 302:
    case 303:
    case 305:
      // The order matters: a dialog's field goes first, then text being edited, and only then the
      // selected objects. In text mode a selected component therefore does not enable these
      // commands while no text is selected.
      if (kind == kModelessDialogKind)
        r->enabled = DialogEditField(true);
      else if (s.textMode || kind == kTextWindowKind)
        r->enabled = s.textSelection;
      else if (sheet)
        r->enabled = SheetSelectionRemovable(s);
      else
        r->enabled = symbol && (s.selectedComponents > 0 || s.selectedTexts > 0);
      return;
    case 304:
      // Unlike the three commands above, a dialog field needs no selection here, since a caret is
      // enough to paste at.
      r->enabled = (kind == kModelessDialogKind && DialogEditField(false)) ||
                   // In text mode Paste goes into the open box: none, nothing to paste into.
                   (sheet && !s.wireSelected && (!s.textMode || s.textBoxOpen)) || symbol ||
                   (kind == kTextWindowKind && s.textWindowPasteFits);
      return;
    case 306:
      r->enabled = ((sheet || symbol) && !s.placing) || kind == kTextWindowKind;
      return;
    case 311:
      // A selected wire takes precedence over selected components in the wording; either one
      // enables the item.
      SetText(r, sheet && s.wireSelected             ? "Reroute Wire"
                 : sheet && s.selectedComponents > 0 ? "Reroute Selection"
                                                     : "Reroute");
      r->enabled = sheet && (s.wireSelected || s.selectedComponents > 0);
      return;
    case 312:
      // Needs both sides of the replacement: selected components and a current symbol in the open
      // library.
      r->enabled = sheet && s.selectedComponents > 0 && s.libraryCurrentSymbol;
      return;
    case 315:
      break;
  }
}

// Sets only the wording; the table decides whether 315 is enabled. A sheet with project number 0
// stands alone, and any other number makes it part of a project, whose settings are then offered.
void AdjustSettingsItem(MenuAdjustRecord* r, int16_t kind, WindowRef front) {
  SheetRecord* sheet = kind == kSheetWindowKind ? SheetOfWindow(front) : nullptr;
  if (sheet && sheet->projectSheetNumber == 0)
    SetText(r, "Sheet Settings...");
  else if (sheet || kind == kProjectWindowKind)
    SetText(r, "Project Settings...");
  else
    SetText(r, "Document Settings...");
}

void AdjustProject(MenuAdjustRecord* r, int16_t kind, WindowRef front, const SchematicMenuState& s) {
  SheetRecord* sheet = kind == kSheetWindowKind ? SheetOfWindow(front) : nullptr;
  // SheetOfWindow may yield null, so the pointer is tested before the number is read. A number
  // above 0 marks a sheet that belongs to the project.
  const bool projectSheet = sheet && sheet->projectSheetNumber > 0;
  const bool chosen = kind == kProjectWindowKind && !s.projectChosenSheet.empty();
  const bool notDialog = kind != kModelessDialogKind;
  switch (r->command) {
    case 401:
      r->enabled = notDialog && !s.projectOpen;
      return;
    case 402:
      // One item serves two purposes. With no project open it opens one; with one open behind
      // another window it brings up the project window; with that window in front it is disabled.
      SetText(r, s.projectOpen && !s.projectWindowFront ? "Show project window" : "Open Project...");
      r->enabled = notDialog && (!s.projectOpen || !s.projectWindowFront);
      return;
    case 403:
    case 408:
      r->enabled = notDialog && s.projectOpen;
      return;
    case 404:
    case 405:
    case 407:
      // Replaces the zero rule of the table: these depend on an open project and not on the front
      // kind.
      r->enabled = s.projectOpen;
      return;
    case 406:
    case 410: {
      // Both commands act on the same target, the front project sheet or else the sheet chosen in
      // the project window, so they differ only in the verb.
      const char* verb = r->command == 406 ? "Purge" : "Remove";
      if (projectSheet)
        SetText(r, Quoted(verb, SheetTitle(sheet)));
      else if (chosen)
        SetText(r, Quoted(verb, s.projectChosenSheet));
      else
        SetText(r, std::string(verb) + " File");
      r->enabled = projectSheet || chosen;
      return;
    }
    case 409:
      // The enabled state must be set before the text, because the text reads it. It also
      // guarantees a non-null sheet when SheetTitle is called.
      r->enabled = s.projectOpen && sheet && !projectSheet;
      SetText(r, r->enabled ? Quoted("Add", SheetTitle(sheet)) : "Add window");
      return;
  }
}

void AdjustText(MenuAdjustRecord* r, int16_t kind, const TextMenuState& t) {
  const bool on = (KindBit(kind) & kTextKinds) != 0;
  // Size 0 stands for no common style to show, and then no size item is checked.
  const int16_t size = t.style ? t.style->size : 0;
  // The commands 511 to 521 index kSizeItems directly, 511 being entry 0 and 521 entry 10, so the
  // table must keep the order of the menu.
  if (r->command >= 511 && r->command <= 521) {
    r->enabled = on;
    r->checked = size != 0 && size == kSizeItems[r->command - 511].points;
    return;
  }
  switch (r->command) {
    case 522: {
      bool preset = std::any_of(std::begin(kSizeItems), std::end(kSizeItems),
                                [&](const CommandValue& v) { return v.points == size; });
      // A current size outside the presets is itself the custom size. Otherwise the remembered one
      // is offered: if 17 is no preset and is current, the item reads "17 point custom" and is
      // checked; with a preset current it shows customTextSize unchecked.
      int16_t custom = preset || size == 0 ? t.customTextSize : size;
      char text[64];
      std::snprintf(text, sizeof text, "%d point custom", custom);
      SetText(r, custom > 0 ? text : "Custom size");
      r->enabled = on && custom > 0;
      r->checked = !preset && size != 0;
      return;
    }
    case 550:
      // Plain is the absence of all face bits. The next two items test one bit each, so a face of
      // 3 checks both 551 and 552 and leaves 550 unchecked.
      r->checked = t.style && t.style->face == 0;
      return;
    case 551:
      r->checked = t.style && (t.style->face & 1);
      return;
    case 552:
      r->checked = t.style && (t.style->face & 2);
      return;
    case 501: {
      // The font's item carries the check mark; the menu is not walked.
      r->descend = 0;
      MenuRef fonts = GetMenuHandle(501);
      // A mark of 0 matches no item, since items count from 1, so the loop then clears every check
      // mark. Each item is visited to remove the mark of the previous font.
      int16_t mark = FindFontMenuItem(t.style);
      for (int16_t i = 1; fonts && i <= CountMenuItems(fonts); ++i) CheckMenuItem(fonts, i, i == mark);
      return;
    }
  }
}

void AdjustLayoutAndGrid(MenuAdjustRecord* r, int16_t kind, WindowRef front, const TextMenuState& t) {
  SheetRecord* sheet = kind == kSheetWindowKind ? SheetOfWindow(front) : nullptr;
  const SymbolEditorRecord* symbol = kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(front) : nullptr;
  const bool on = (KindBit(kind) & kSheetOrSymbol) != 0;
  // A sheet keeps these flags in its stored record and a symbol editor in its own. With neither in
  // front they read as false, which gives the "Show" wording.
  const bool rulers = sheet ? sheet->stored.showRulers != 0 : symbol && symbol->showRulers;
  const bool grid = sheet ? sheet->stored.showGrid != 0 : symbol && symbol->showGrid;
  const bool gridLock = sheet ? sheet->stored.gridLock != 0 : symbol && symbol->gridLock;
  char text[64];
  if (r->command >= 601 && r->command <= 606) {
    // The test of on is needed because a scale below 1 maps to 602, which would otherwise be
    // checked with no sheet or symbol in front.
    r->checked = on && CurrentScaleItem(t.scale) == r->command;
    return;
  }
  if (r->command >= 703 && r->command <= 709) {
    r->checked = on && CurrentGridItem(t.grid) == r->command;
    return;
  }
  switch (r->command) {
    case 607:
      // The number is formatted in any case but shown only when positive. The table has no rule
      // for 607, so its enabled state is decided here.
      std::snprintf(text, sizeof text, "%d%% Custom", t.customScale);
      SetText(r, t.customScale > 0 ? text : "Custom Scale");
      r->enabled = on && t.customScale > 0;
      r->checked = on && CurrentScaleItem(t.scale) == 607;
      return;
    case 609:
      SetText(r, rulers ? "Hide Rulers" : "Show Rulers");
      return;
    case 610:
      SetText(r, sheet && sheet->stored.showPageBreaks ? "Hide Page Breaks" : "Show Page Breaks");
      return;
    case 701:
      SetText(r, grid ? "Hide Grid" : "Show Grid");
      return;
    case 702:
      r->checked = gridLock;
      return;
    case 710:
      std::snprintf(text, sizeof text, "%d pixel custom", t.customGrid);
      // A custom grid counts from 2 pixels up; 0 and 1 give the plain wording and a disabled item.
      SetText(r, t.customGrid >= 2 ? text : "Custom Grid");
      r->enabled = on && t.customGrid >= 2;
      r->checked = on && CurrentGridItem(t.grid) == 710;
      return;
  }
}

void AdjustUtilities(MenuAdjustRecord* r, int16_t kind, const SchematicMenuState& s) {
  const bool sheet = kind == kSheetWindowKind, project = kind == kProjectWindowKind;
  switch (r->command) {
    case 802:
      SetText(r, s.packageReference.empty() ? "Close Reference File" : Quoted("Close", s.packageReference));
      // The reference file's name doubles as the sign that one is open: an empty name disables
      // this item and also 803 and 807.
      r->enabled = !s.packageReference.empty();
      return;
    case 803:
      r->enabled = sheet && s.packageableComponent && !s.packageReference.empty();
      return;
    case 804:
      r->enabled = sheet && s.packageableComponent && s.sheetHasPackages;
      return;
    case 805:
      // Needs exactly two components: both on the front sheet, or one there while the count over
      // the project is two.
      r->enabled =
          sheet && (s.selectedComponents == 2 || (s.selectedComponents == 1 && s.projectSelectedComponents == 2));
      return;
    case 806:
      SetText(r, project ? "Unpackage Project" : "Unpackage");
      // A project window works on the whole project and needs no selection. On a sheet, a
      // selection elsewhere in the project is enough.
      r->enabled = project || (sheet && (s.selectedComponents > 0 || s.projectSelectedComponents > 0));
      return;
    case 807:
      SetText(r, project ? "Auto Package Project" : "Auto Package");
      // The reference file is required in both cases, but here only a selection on the front sheet
      // counts.
      r->enabled = !s.packageReference.empty() && (project || (sheet && s.selectedComponents > 0));
      return;
    case 811:
      r->enabled = sheet && s.sheetHasComponents;
      return;
    case 812:
      SetText(r, sheet ? "Compress Database" : kind == kSymbolEditorWindowKind ? "Compress Symbol" : "Compress...");
      return;
    case 813:
      r->enabled = sheet && s.libraryOpen;
      return;
    case 814:
      SetText(r, project ? "Sequence Project..." : "Sequence Sheet...");
      return;
  }
}

// The sheet's selection: what Cut, Copy, Clear, Reroute and the Text menu
// show (the packaging's count of selected components comes on top).
void GatherSheetSelectionMenuState(const SheetRecord* sheet, SchematicMenuState* state) {
  // Copies counts the sheet already keeps, so nothing is walked here.
  state->selectedComponents = sheet->selectedComponentCount;
  state->selectedTexts = sheet->selectedTextCount;
  state->removableTexts = sheet->selectedRemovableTextCount;
  state->selectedBusSegments = sheet->selectedSegmentCount;
  state->wireSelected = sheet->currentWire != nullptr;
  state->severalTextsSelected = sheet->selectedTextCount > 1;
  // A style is taken only from a single selected text; with several there is no one style to check
  // in the menu.
  if (sheet->selectedTextCount == 1 && sheet->singleSelectedText)
    state->selectedStyle = sheet->singleSelectedText->style;
}

// The text window: its selection, whether the clipboard's text still fits,
// its custom size and its style.
void GatherTextWindowMenuState(SchematicMenuState* state) {
  const TextWindowRecord* r = gTextWindow;
  // Without a text window or its edit record the state keeps its defaults, so the selection and
  // paste items stay off.
  if (!r || !r->te) return;
  int32_t start = 0, end = 0;
  TEGetSelection(r->te, &start, &end);
  state->textSelection = start < end;
  // Pasting replaces the selection, so its length is subtracted first: 100 bytes with 20 selected
  // and 50 to paste give 130 to compare with the limit.
  state->textWindowPasteFits = TEGetTextLength(r->te) - (end - start) + TEGetScrapLength() <= kMaxTextFileBytes;
  state->customTextSize = r->customSize;
  state->selectedStyle = r->style;
}

}  // namespace

// Looks the style's font up by name, since menu positions depend on the fonts listed. Gives 0 for
// no style, no menu or no match.
int16_t FindFontMenuItem(const TextStyle* style) {
  MenuRef fonts = GetMenuHandle(501);
  if (!style || !fonts) return 0;
  char name[256] = {};
  GetTextStyleFontName(const_cast<TextStyle*>(style), name);
  for (int16_t i = 1; i <= CountMenuItems(fonts); ++i)
    if (GetMenuItemText(fonts, i) == name) return i;
  return 0;
}

// Reduces the front document to the values the Text, Layout and Grid items compare with. Kinds
// other than sheet, text window and symbol editor keep the defaults of TextMenuState apart from
// editOpen.
TextMenuState GatherTextMenuState(int16_t kind, WindowRef front, const SchematicMenuState& state, bool withSelection) {
  TextMenuState t;
  if (SheetRecord* sheet = kind == kSheetWindowKind ? SheetOfWindow(front) : nullptr) {
    t.scale = sheet->viewScale;
    t.customScale = sheet->stored.customScale;
    t.grid = sheet->stored.gridStep;
    t.customGrid = sheet->stored.customGrid;
    t.customTextSize = sheet->stored.customTextSize;
    // The style is chosen in order: the text being edited, then the sheet's current style when no
    // text is selected, then the single selected text if the caller asks for it. With several
    // texts selected none is set, so no font, size or face is checked.
    const bool anySelected = state.selectedTexts > 0 || state.severalTextsSelected;
    if (state.textMode && state.selectedStyle)
      t.style = state.selectedStyle;
    else if (!anySelected)
      t.style = sheet->currentTextStyle;
    else if (withSelection && !state.severalTextsSelected)
      t.style = state.selectedStyle;
  } else if (kind == kTextWindowKind || kind == kSymbolEditorWindowKind) {
    // The text window has no scale or grid, so those are filled in only for a symbol editor, whose
    // record may also be missing.
    t.customTextSize = state.customTextSize;
    t.style = state.selectedStyle;
    if (const SymbolEditorRecord* symbol = kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(front) : nullptr) {
      t.scale = symbol->scale;
      t.customScale = symbol->customScale;
      t.grid = symbol->gridSize;
      t.customGrid = symbol->customGrid;
    }
  }
  t.editOpen = state.textMode;
  return t;
}

void AdjustSchematicItem(MenuAdjustRecord* r, int16_t kind, WindowRef front, const SchematicMenuState& s,
                         const TextMenuState& t) {
  // While a long drawing runs every item is disabled and no submenu is entered; this comes first
  // so that no later rule can enable one again.
  if (s.longDrawing) {
    r->enabled = 0;
    r->descend = 0;
    return;
  }
  const uint16_t id = r->command;
  // The table is applied before the group's function, so that function can keep, narrow or replace
  // the result.
  if (const KindRule* rule = FindKindRule(id)) r->enabled = (rule->kinds & KindBit(kind)) != 0;
  // Rounding down to the hundred finds the menu: 522 gives 500 and 1503 gives 1500. Command 8000
  // lies outside that scheme and is sent to the Text group by hand.
  const uint16_t group = id == 8000 ? 500 : uint16_t(id / 100 * 100);
  switch (group) {
    case 200:
      AdjustFile(r, kind, front, s);
      return;
    case 300:
      AdjustEdit(r, kind, s);
      if (id == 315) AdjustSettingsItem(r, kind, front);
      return;
    case 400:
      AdjustProject(r, kind, front, s);
      return;
    case 500:
      AdjustText(r, kind, t);
      return;
    case 600:
    case 700:
      AdjustLayoutAndGrid(r, kind, front, t);
      return;
    case 800:
      AdjustUtilities(r, kind, s);
      return;
    case 900:
      // The list is rebuilt at the title, before the entries below look themselves up in it. A
      // pass over titles only skips the rebuilding.
      if (id == kWindowMenuId && !r->titlesOnly)
        BuildWindowMenu(kWindowMenuId, FrontWindow(), WindowKindIconId, &gWindowMenuEntries);
      r->enabled = r->modalUp ? 0 : 1;
      if (id > kWindowMenuId) {
        // Turns the command into an index from 0. The bound check covers commands beyond the
        // current list, which are then left unchecked.
        size_t entry = size_t(id - kWindowMenuId - 1);
        r->checked = entry < gWindowMenuEntries.size() && gWindowMenuEntries[entry].window == front;
      }
      if (id == kWindowMenuId) r->descend = 0;
      if (id > kWindowMenuId && gWindowMenuEntries.empty()) r->enabled = 0;
      return;
    case 1500:
      // Holds for the symbol menu's title and its entries alike: symbols can be picked only with a
      // sheet in front.
      r->enabled = kind == kSheetWindowKind;
      r->descend = 0;
      return;
  }
}

bool AdjustSchematicMenus(MenuAdjustRecord* r) {
  // The state is gathered once per pass, when the File title comes first.
  static SchematicMenuState state;
  // These statics carry the state from the call for command 200 to the calls for the items after
  // it. A pass that does not begin with 200 would use the previous pass's window and style
  // pointers, so they must not be used once that document is closed.
  static TextMenuState text;
  static int16_t kind = 0;
  static WindowRef front = nullptr;
  if (r->command == 200) {
    front = FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0);
    kind = front ? GetWindowKind(front) : 0;
    // Reset in full, so nothing from the previous front document survives into fields that the
    // steps below set only for some kinds.
    state = SchematicMenuState{};
    state.libraryOpen = gOpenSymbolLibrary.open;
    // The symbol the Libs menu checks: what the placement tool puts down and
    // Replace Selection puts in the place of the selected parts.
    state.libraryCurrentSymbol = gOpenSymbolLibrary.open && gOpenSymbolLibrary.currentOrdinal >= 1 &&
                                 size_t(gOpenSymbolLibrary.currentOrdinal) <= gOpenSymbolLibrary.entries.size();
    state.undoText = GetUndoMenuText(kind, front);
    GatherSymbolEditorMenuState(kind, front, &state);
    if (kind == kTextWindowKind) GatherTextWindowMenuState(&state);
    if (kind == kSheetWindowKind)
      if (SheetRecord* sheet = SheetOfWindow(front)) {
        GatherSheetSelectionMenuState(sheet, &state);
        state.sheetHasComponents = WalkSheetComponents(sheet) != nullptr;
        state.plotterMarked = sheet->stored.plotterMode != 0;
        // The text tool is the sheet's text mode.
        state.textMode = sheet->currentTool == kTextTool;
        // Text selection and open box are asked of the sheet separately, because text mode can be
        // on with no box open.
        state.textSelection = SheetTextBoxHasSelection(sheet);
        state.textBoxOpen = SheetTextBoxOpen(sheet);
      }
    // Runs after the built-in gathering and before the text state is derived, so what the parts
    // change still reaches the Text menu.
    gMenuStateParts.Run(kind, front, &state);
    // The text typed in place shows its own style.
    if (TextStyle* typing = kind == kSheetWindowKind ? SheetTextBoxStyle(SheetOfWindow(front)) : nullptr)
      state.selectedStyle = typing;
    // Must follow the choice of selectedStyle above, since the style is copied from state here.
    text = GatherTextMenuState(kind, front, state, true);
    // Adjusting the menus also makes the front sheet the current one. With another kind of window
    // in front, gCurrentSheet keeps the sheet it had.
    if (kind == kSheetWindowKind)
      if (SheetRecord* sheet = SheetOfWindow(front)) gCurrentSheet = sheet;
  }
  AdjustSchematicItem(r, kind, front, state, text);
  return true;
}
