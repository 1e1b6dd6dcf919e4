/*
 * Binds the pin-text dialogs to one sheet through a context of list pointers, values copied from
 * the sheet and callbacks. Each entry point builds a fresh context, runs one dialog with it and
 * lets it go. While a dialog works, its changes to selection, hilite and project registration come
 * back through the callbacks. Editing a component's texts has a further step: when the component
 * is packaged, the designator is read back from the sheet's texts and written to the package.
 */
#include "schematic/editor/editing/SheetPinTexts.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/Memory.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

constexpr OSErr kErrComponentWithoutPackage = -24103;

// The bounds are invalidated whether the hilite is shown or hidden, so the area is redrawn either
// way. A sheet without a hilite is left alone.
void ShowSheetHilite(SheetRecord* sheet, bool show) {
  SelectionHilite* hilite = SheetHilite(sheet);
  if (!hilite) return;
  ShowSelectionHilite(hilite, show);
  Rect bounds;
  GetHiliteBounds(hilite, &bounds);
  InvalSheetArea(sheet, bounds);
}

// The designator, up to its first ".", becomes field 2 of the component's
// package, whose sections then take their designators again.
OSErr SetPackageDesignator(SheetRecord* sheet, SheetComponent* component, const std::string& refDes) {
  int32_t section = 0;
  Handle package = FindPackageOfComponent(component, sheet->projectSheetNumber, &section);
  if (!package) return kErrComponentWithoutPackage;
  Handle fields = PackageOf(package)->packageFields;
  // The fields are copied out by the handle's size, with no terminator expected; a package without
  // fields counts as an empty string. A designator "U3.A" is stored as "U3", and one without a dot
  // is stored whole.
  const std::string old = fields ? std::string(HandleData(fields), size_t(GetHandleSize(fields))) : std::string();
  const std::string now = SetTabField(old, 2, refDes.substr(0, refDes.find('.')));
  if (!fields) PackageOf(package)->packageFields = fields = NewHandle(0);
  // This catches a failed NewHandle as well as a failed resize. The data pointer is fetched again
  // afterwards because resizing can move the block.
  if (!fields || SetHandleSize(fields, Size(now.size())) != noErr) return kErrNoMemory;
  std::memcpy(HandleData(fields), now.data(), now.size());
  return AttachPackageSections(package, sheet->projectSheetNumber > 0, false);
}

void StorePackageDesignator(SheetRecord* sheet, SheetComponent* component, const std::string& refDes) {
  OSErr code = noErr;
  {
    // The inner block ends the life of current before the result is reported, so the sheet is
    // current only for the package work.
    CurrentSheetFor current(sheet);
    code = SetPackageDesignator(sheet, component, refDes);
  }
  ReportSchematicError(code);
}

}  // namespace

PinTextContext SheetPinTextContext(SheetRecord* sheet, SheetComponent* component) {
  PinTextContext c;
  c.windowKind = kSheetWindowKind;
  // The list ends are passed by address, so that texts added or removed through the context change
  // the sheet's own list. The callbacks hold the bare sheet pointer, so the context must not
  // outlive the sheet.
  c.firstText = &sheet->firstText;
  c.lastText = &sheet->lastText;
  c.namePool = sheet->namePool;
  c.styles = sheet->textStyles;
  c.currentStyle = sheet->currentTextStyle;
  c.component = component;
  c.ownerId = component ? component->stored.componentId : 0;
  c.firstElement = component ? component->firstElement : nullptr;
  c.firstComponent = sheet->firstComponent;
  c.markModified = [sheet](bool dropUndo) { MarkSheetModified(sheet, dropUndo, true); };
  // Expects a text that is selected now, since the counts drop without a test of the old flag.
  // They stop at zero, and singleSelectedText is cleared so that it no longer points at a
  // deselected text. The hilite is rebuilt last, from the updated state.
  c.deselectText = [sheet](SheetText* t) {
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagSelected));
    if (sheet->selectedTextCount > 0) --sheet->selectedTextCount;
    if (IsRemovableSheetText(t) && sheet->selectedRemovableTextCount > 0) --sheet->selectedRemovableTextCount;
    if (sheet->singleSelectedText == t) sheet->singleSelectedText = nullptr;
    RebuildSheetHilite(sheet);
  };
  c.invalidate = [sheet](const Rect& r) { InvalSheetArea(sheet, r); };
  c.showHilite = [sheet](bool show) { ShowSheetHilite(sheet, show); };
  c.refreshHilite = [sheet] { RebuildSheetHilite(sheet); };
  c.textSelected = [](const SheetText* t) { return (TextFlagsWord(t) & kTextFlagSelected) != 0; };
  // Whether the first component of the id is selected, from the components
  // gathered by id in one walk when first asked (Hide/Show asks per text):
  // the context lives for one command, which does not change the selection.
  auto selectedById = std::make_shared<std::optional<std::unordered_map<int16_t, bool>>>();
  // Copies of this callback share one map through the shared pointer, so the walk happens once.
  // The optional tells "not gathered yet" from "gathered, but no components". try_emplace keeps
  // the first entry for a repeated id: if the first component 7 is selected and a second is not,
  // the answer for 7 is true. An unknown id gives false.
  c.ownerSelected = [sheet, selectedById](int16_t id) {
    if (!*selectedById) {
      std::unordered_map<int16_t, bool>& byId = selectedById->emplace();
      for (const SheetComponent* owner = WalkSheetComponents(sheet); owner; owner = owner->next)
        byId.try_emplace(owner->stored.componentId, (owner->stored.componentFlags[0] & kComponentSelected) != 0);
    }
    const auto found = (*selectedById)->find(id);
    return found != (*selectedById)->end() && found->second;
  };
  // Both flags are taken when the context is built and do not follow later calls of deselectText.
  c.textsSelected = sheet->selectedTextCount > 0;
  c.devicesSelected = sheet->selectedComponentCount > 0;
  c.componentStored = [sheet](SheetComponent* stored) {
    // The project's record of the component follows its new name and class.
    if (sheet->projectSheetNumber <= 0) return;
    if (stored->stored.componentFlags[0] & (kComponentNetSymbol | kComponentPlainGraphic)) return;
    if (const ProjectLink* project = OpenProjectLink()) {
      // The old registration has to go first; in the other order the component would end up
      // unregistered.
      project->unregisterComponent(sheet, stored);
      project->registerComponent(sheet, stored);
    }
  };
  return c;
}

bool EditSheetPinAtPoint(SheetRecord* sheet, Point point) {
  SheetElement* pin = nullptr;
  int16_t direction = 0;
  SheetComponent* component = FindSymbolPinAtPoint(sheet, sheet->firstComponent, &point, false, &pin, &direction);
  if (!component || !pin || (component->stored.componentFlags[0] & kComponentNetSymbol)) return false;
  // The refusals come before this point, so once hidden the hilite is shown again on the way out.
  // The result says that a pin was found, not that its texts changed.
  ShowSheetHilite(sheet, false);
  PinTextContext context = SheetPinTextContext(sheet, component);
  EditSymbolPinTexts(context, pin);
  ShowSheetHilite(sheet, true);
  return true;
}

void EditSheetComponentTexts(SheetRecord* sheet, SheetComponent* component) {
  if (!sheet || !component) return;
  PinTextContext context = SheetPinTextContext(sheet, component);
  if (!EditComponentTexts(context)) return;
  if (!(component->stored.componentFlags[0] & kComponentPackaged)) return;
  std::string refDes;
  // The texts are searched after the dialog, so the designator is the edited one. The first match
  // in list order wins, and free texts are passed over even when their ownerId matches. With no
  // match, refDes stays empty and is stored so.
  for (const SheetText* t = sheet->firstText; t; t = t->next)
    if (t->stored.ownerId == context.ownerId && t->stored.textKind == kTextRefDes &&
        !(TextFlagsWord(t) & kTextFlagFree)) {
      refDes = SheetTextString(t, sheet->namePool);
      break;
    }
  StorePackageDesignator(sheet, component, refDes);
}

void HideShowSheetTexts(SheetRecord* sheet) {
  if (!sheet) return;
  // Without a component the context has owner id 0 and no elements, so selection is asked by owner
  // id through ownerSelected.
  PinTextContext context = SheetPinTextContext(sheet, nullptr);
  HideShowTexts(context);
}
