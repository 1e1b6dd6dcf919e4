/*
 * Connects the packaging commands to the menus and runs them. One function adds what the item
 * rules need to the menu state; the handler gathers that state afresh and applies the same rules
 * before it acts, so a command cannot run on a state that has changed since the menu was drawn.
 * The handler then makes the window's sheet current, calls the packaging routine and redraws the
 * sheet windows.
 */
#include "schematic/editor/utilities/PackagingCommands.h"

#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace {

enum : uint16_t {
  kSelectReferenceCommand = 801,
  kCloseReferenceCommand = 802,
  kMakePackageCommand = 803,
  kAttachPackageCommand = 804,
  kSwapSectionsCommand = 805,
  kUnpackageCommand = 806,
  kAutoPackageCommand = 807,
};

// Components with these flags are never packaged (and a packaged one is not
// packaged again).
constexpr uint8_t kNeverPackaged = kComponentPlainGraphic | kComponentPackaged | kComponentNetSymbol;

bool OnLoadedProjectSheet(const SheetRecord* sheet) { return gProject.open && sheet->projectSheetNumber > 0; }

// With nothing selected, first is left as the caller set it, so the count must be checked before
// it is used.
int16_t CountSelected(const SheetRecord* sheet, SheetComponent** first) {
  int16_t n = 0;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentSelected) {
      if (first && n == 0) *first = c;
      ++n;
    }
  return n;
}

// The item's rule decides, as the menu shows it now.
bool Offered(const SchematicCommandContext* c) {
  SchematicMenuState state;
  gMenuStateParts.Run(c->kind, c->window, &state);
  Str255 text{};
  MenuAdjustRecord record{nullptr, text, c->id, 1, 0, 0, 0, 0, 0};
  AdjustSchematicItem(&record, c->kind, c->window, state, TextMenuState{});
  return record.enabled != 0;
}

// Packaging may change the components of any loaded sheet: each sheet window redraws.
void RedrawSheetWindows() {
  // Far larger than a window, so the whole content is redrawn whatever the scroll position or
  // zoom.
  const Rect all{-32767, -32767, 32767, 32767};
  for (SheetRecord* sheet : OpenSheets()) {
    WindowRef window = static_cast<WindowRef>(sheet->window);
    if (!window) continue;
    InvalWindowRect(window, &all);
    for (WindowRef child : GetChildWindows(window)) InvalWindowRect(child, &all);
  }
}

// Returns 0 for ids outside 801 to 807 and 1 for its own, even when the command is refused or
// cancelled.
uint8_t PackagingCommands(SchematicCommandContext* c) {
  if (c->id < kSelectReferenceCommand || c->id > kAutoPackageCommand) return 0;
  if (!Offered(c)) return 1;
  // The packaging calls below take no sheet, so the current one is set first. A refused command
  // has already returned and leaves it unchanged.
  if (c->kind == kSheetWindowKind)
    if (SheetRecord* sheet = SheetOfWindow(c->window)) gCurrentSheet = sheet;
  const bool projectWindow = c->kind == kProjectWindowKind;
  switch (c->id) {
    case kSelectReferenceCommand:
      if (!SelectPackageFile()) return 1;
      break;
    case kCloseReferenceCommand:
      ClosePackageReference();
      return 1;
    case kMakePackageCommand:
    case kAttachPackageCommand:
      // 803 passes true to make a package; 804 passes false to attach to one.
      MakePackage(c->id == kMakePackageCommand);
      break;
    case kSwapSectionsCommand:
      SwapPackageSections();
      break;
    case kUnpackageCommand:
      UnpackageSymbols(projectWindow);
      break;
    case kAutoPackageCommand:
      AutoPackage(projectWindow);
      break;
  }
  RedrawSheetWindows();
  return 1;
}

}  // namespace

void InstallPackagingCommands() {
  gMenuStateParts.PutBehind("packaging", GatherPackagingMenuState);
  SchematicMenuGroupHandlers(800).PutInFront("packaging", PackagingCommands);
}

void GatherPackagingMenuState(int16_t kind, WindowRef front, SchematicMenuState* state) {
  state->packageReference =
      PackageReferenceIsOpen(&gPackageReference) ? FSSpecName(gPackageReference.file.spec) : std::string();
  SheetRecord* sheet = kind == kSheetWindowKind ? SheetOfWindow(front) : nullptr;
  if (!sheet) return;
  SheetComponent* selected = nullptr;
  state->selectedComponents = CountSelected(sheet, &selected);
  // The count is tested first: with 0 selected the pointer is null, and the test stops before
  // reading it. With 2 selected the result is false whatever their flags.
  state->packageableComponent = state->selectedComponents == 1 && selected->stored.classId != 0 &&
                                (selected->stored.componentFlags[0] & kNeverPackaged) == 0;
  const bool projectSheet = OnLoadedProjectSheet(sheet);
  // A loaded project sheet answers from the project's package list, other sheets from their own.
  state->sheetHasPackages = (projectSheet ? gProject.firstPackage : sheet->firstPackage) != 0;
  if (!projectSheet) return;
  int16_t total = 0;
  for (size_t s = 1; s < gProject.sheets.size(); ++s)
    if (const SheetRecord* loaded = gProject.sheets[s].sheet) total = int16_t(total + CountSelected(loaded, nullptr));
  state->projectSelectedComponents = total;
}
