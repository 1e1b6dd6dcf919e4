// With each kind of window of the schematic editor in front (a sheet, the
// project window, a symbol editor, the text window, the library view), every
// item the menus show enabled is chosen in turn: none may answer that it "is
// not available in this version". Dialogs, file dialogs and questions that
// come up are cancelled, so the audit changes nothing for good; the window is
// brought back to the front (or made again) before each item.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/menus/MenuTables.h"
#include "schematic/editor/menus/ProjectCommands.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/symbols/SymbolTools.h"
#include "schematic/editor/textwindows/TextWindows.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/support/MenuAudit.h"

namespace {

// Every menu of the bar with its submenus, and the Libs menu of the tool strip.
const std::initializer_list<int16_t> kAuditedMenus = {200, 220, 230, 240, 300, 400,  500,
                                                      501, 510, 600, 700, 800, 1200, 1300};
// Left to the kit: closing the front window and quitting.
constexpr uint16_t kLeftToTheKit[] = {kCloseSheetCommand, kExitCommand};

class WindowKindsMenuAudit : public EditorTest {
 protected:
  void TearDown() override {
    if (gProject.open) {
      for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
        if (SheetRecord* sheet = gProject.sheets[size_t(s)].sheet) ClearSheetModified(sheet);
      CloseCurrentProject();
    }
    SetLibraryView(false);
    if (gTextWindow) DisposeTextWindow(gTextWindow);
    for (WindowRef w : GetWindowList())
      if (SymbolEditorRecord* r = SymbolEditorOfWindow(w)) DisposeSymbolEditor(r);
    CloseSymbolLibrary();
    EditorTest::TearDown();
  }

  // A sheet read from a file, all of it selected.
  WindowRef SheetWindow() {
    const FSSpec spec = SpecOf("audit.SCM");
    if (!FSpExists(&spec)) WriteSheetFile("audit.SCM");
    SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
    if (!sheet) return nullptr;
    SelectWindow(static_cast<WindowRef>(sheet->window));
    DoMenuCommandId(nullptr, kSelectAllCommand);
    return static_cast<WindowRef>(sheet->window);
  }
  void OpenLibraryWithASymbol() {
    if (gOpenSymbolLibrary.open) return;
    FSSpec spec = SpecOf("audit.LIB");
    ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), noErr);
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
    SymbolEditorRecord* r = NewSymbolEditor("FIRST");
    ASSERT_NE(r, nullptr);
    AddSymbolShape(r, kSymbolRectTool, Point{20, 20}, Point{60, 60}, false);
    presenter_.ExpectDialog(kSymbolNameDialogId).Hit(1);
    ASSERT_TRUE(SaveSymbolEditor(r, nullptr));
    DisposeSymbolEditor(r);
    gOpenSymbolLibrary.currentOrdinal = 1;
  }

  // Chooses every enabled item with the window `front` gives in front; the
  // messages that said an item is not available.
  std::vector<std::string> Audit(const std::function<WindowRef()>& front) {
    std::vector<std::string> refused;
    WindowRef window = front();
    EXPECT_NE(window, nullptr);
    if (!window) return refused;
    std::vector<uint16_t> offered = menu_audit::EnabledCommands(kAuditedMenus);
    EXPECT_GT(offered.size(), 10u);
    audited_ += offered.size();
    for (uint16_t id : offered) {
      if (std::find(std::begin(kLeftToTheKit), std::end(kLeftToTheKit), id) != std::end(kLeftToTheKit)) continue;
      if (!IsValidWindow(window)) window = front();
      if (!window) break;
      SelectWindow(window);
      // What an earlier item did may have turned this one off.
      const std::vector<uint16_t> now = menu_audit::EnabledCommands(kAuditedMenus);
      if (std::find(now.begin(), now.end(), id) == now.end()) continue;
      const menu_audit::Outcome outcome =
          menu_audit::Choose(presenter_, nullptr, id, "is not available in this version");
      refused.insert(refused.end(), outcome.matching.begin(), outcome.matching.end());
    }
    return refused;
  }
  size_t audited_ = 0;
};

TEST_F(WindowKindsMenuAudit, ASheetInFront) {
  const std::vector<std::string> refused = Audit([this] { return SheetWindow(); });
  EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
}

TEST_F(WindowKindsMenuAudit, AProjectSheetInFront) {
  MakeProject({"a.SCM"});
  const std::vector<std::string> refused = Audit([] {
    ShowProjectSheet(1, nullptr);
    WindowRef w = FrontSchematicWindow();
    DoMenuCommandId(nullptr, kSelectAllCommand);
    return w;
  });
  EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
}

TEST_F(WindowKindsMenuAudit, TheProjectWindowInFront) {
  MakeProject({"a.SCM", "b.SCM"});
  const std::vector<std::string> refused = Audit([] {
    if (!gProject.open) return WindowRef(nullptr);
    DoMenuCommandId(nullptr, 402);  // Show project window
    gProject.selectedRow = 1;
    return FrontSchematicKind() == kProjectWindowKind ? FrontSchematicWindow() : nullptr;
  });
  EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
}

TEST_F(WindowKindsMenuAudit, ASymbolEditorInFront) {
  OpenLibraryWithASymbol();
  const std::vector<std::string> refused = Audit([] {
    SymbolEditorRecord* r = NewSymbolEditor("");
    if (!r) return WindowRef(nullptr);
    SelectWindow(r->window);
    return static_cast<WindowRef>(r->window);
  });
  EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
}

TEST_F(WindowKindsMenuAudit, TheTextWindowInFront) {
  const std::vector<std::string> refused = Audit([] {
    if (!gTextWindow) DoMenuCommandId(nullptr, kTextEditorCommand);
    return gTextWindow ? static_cast<WindowRef>(gTextWindow->window) : nullptr;
  });
  EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
}

TEST_F(WindowKindsMenuAudit, TheLibraryViewInFront) {
  OpenLibraryWithASymbol();
  const std::vector<std::string> refused = Audit([this] {
    if (!gOpenSymbolLibrary.open) OpenLibraryWithASymbol();
    WindowRef w = SheetWindow();
    SetLibraryView(true);
    return w;
  });
  EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
}

// With no library open, the sheet's Print > Library is off: there is nothing
// to print, and choosing it would only have said so.
TEST_F(WindowKindsMenuAudit, PrintLibraryIsOffWithoutALibrary) {
  ASSERT_NE(SheetWindow(), nullptr);
  EXPECT_FALSE(ItemOf(kPrintLibraryCommand).enabled);
  OpenLibraryWithASymbol();
  EXPECT_TRUE(ItemOf(kPrintLibraryCommand).enabled);
}

}  // namespace
