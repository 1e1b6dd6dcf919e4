// The document preferences, the via stack editor and the pad modify dialog
// as real Qt dialogs: every item of the layout is a widget inside the dialog,
// none is cut by the dialog's edge, and the buttons answer as the model says.
// With QUORL_SCREENSHOTS set, a picture of each is saved into that folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>

#include "board/editing/dialogs/ElementParametersDialog.h"
#include "board/editing/dialogs/TextDialogs.h"
#include "board/editing/dialogs/ToolingDialogs.h"
#include "board/editing/dialogs/ViaStackDialogs.h"
#include "board/shell/dialogs/FabToolDialogs.h"
#include "board/shell/dialogs/LayerDialogs.h"
#include "board/shell/dialogs/NamingDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "board/shell/dialogs/PatternDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/dialogs/PreferenceDialogs.h"
#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "platform/qt/QtPresenter.h"
#include "platform/ui/Presenter.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

// When the next modal dialog shows (looked for every 20 ms, so a slow
// machine only waits longer): checks that every visible child lies inside
// it, saves its picture, then presses the key.
void WhenDialogShows(const char* shotName, int key, int triesLeft = 1000) {
  // Each test queues this before it opens its dialog, because the opening call blocks until the
  // dialog ends. The timer then fires inside the dialog's own event loop. Only the pointer of
  // shotName is captured, so the name must outlive the wait; the tests pass string literals.
  QTimer::singleShot(20, [shotName, key, triesLeft] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) {
      // Each miss queues a new single shot with one try less, so 1000 tries of 20 ms wait at least
      // 20 seconds before the test is marked as failed.
      if (triesLeft > 0)
        WhenDialogShows(shotName, key, triesLeft - 1);
      else
        ADD_FAILURE() << "no modal dialog is showing";
      return;
    }
    // rect() starts at 0,0 in the dialog's own coordinates, the same system that a direct child's
    // geometry() uses.
    const QRect inside = dialog->rect();
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
      // findChildren also returns nested widgets. Their geometry is relative to their own parent,
      // so comparing it with the dialog's rectangle would be meaningless; only direct children are
      // measured.
      if (!child->isVisible() || child->parentWidget() != dialog) continue;
      EXPECT_TRUE(inside.contains(child->geometry()))
          << shotName << ": " << child->metaObject()->className() << " \""
          << child->property("text").toString().toStdString() << "\" is cut by the dialog's edge";
    }
    // The dialog is rendered even when no folder is set, so the painting code runs in every test
    // and a null picture fails.
    QImage image = dialog->grab().toImage();
    EXPECT_FALSE(image.isNull());
    if (const char* folder = std::getenv("QUORL_SCREENSHOTS")) image.save(QString::fromUtf8(folder) + "/" + shotName);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // It goes straight to the dialog, whichever child has the focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dialog, &press);
  });
}

// Swaps the presenter for the real Qt one during each test. A test first arms WhenDialogShows and
// then calls the dialog function, whose answer shows how the key was taken.
class QtBoardDialogs : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    // Read after the base set-up and before the Qt presenter is installed, so that TearDown puts
    // back exactly what the base class left in place.
    previous_ = GetPresenter();
    InstallQtPresenter();
  }
  void TearDown() override {
    // Undone in reverse order: the base class gets its presenter back before it tears down.
    SetPresenter(previous_);
    EditingTest::TearDown();
  }
  Presenter* previous_ = nullptr;
};

TEST_F(QtBoardDialogs, DocumentPreferencesReturnIsOk) {
  WhenDialogShows("dialog-131-document-preferences.png", Qt::Key_Return);
  // Return gives 1, the same answer that item 1 gives in the scripted dialogs.
  EXPECT_EQ(DocumentPreferencesDialog(nullptr, 0), 1);
}

TEST_F(QtBoardDialogs, ViaStackEditorEscapeCancels) {
  DesignRecord* design = NewBareDesign();
  ASSERT_NE(design, nullptr);
  // Two entries of the first stack are filled so that the editor opens with something to draw. In
  // both, the last argument is the index plus one: 9 for entry 8 and 10 for entry 9.
  design->viaStacks[0][8] = Element(45, Pt(0, 0), 80, 20, 80, 10, 0, 9);
  design->viaStacks[0][9] = Element(41, Pt(0, 0), 40, 20, 80, 10, 0, 10);
  WhenDialogShows("dialog-710-via-stack-editor.png", Qt::Key_Escape);
  // Cancel is 2 here, not 0, so a plain truth test of the answer would take Escape for a
  // confirmation.
  EXPECT_EQ(ViaStackEditorDialog(), 2);
}

TEST_F(QtBoardDialogs, PadModifyEscapeClosesWithoutUpdating) {
  DesignRecord* design = NewBareDesign();
  ASSERT_NE(design, nullptr);
  PadModifyRecord record{0, 0, 1, 0, 0, 1, 0, 0, 60, 75, 0, 0, 0, 0, 1, 47, 10, 10};
  WhenDialogShows("dialog-607-global-pad-modify.png", Qt::Key_Escape);
  GlobalPadModifyDialog(kDesignWindowKind, &record);
  // The call's result is not used, so the two records are the evidence: the passed one keeps its
  // 75, and the global one still has kind 1 although 47 stands in the passed record.
  EXPECT_EQ(record.newOutside, 75);
  EXPECT_EQ(gPadModifyRecord.newKind, 1);
}

// The dialogs run one after another, each armed separately because a timer serves one dialog only.
// Their answers to Escape differ: false, 2, 0, and 1 for the about box.
TEST_F(QtBoardDialogs, TheOtherNewDialogsFitTheirContent) {
  DesignRecord* design = NewBareDesign();
  ASSERT_NE(design, nullptr);
  WhenDialogShows("dialog-600-special-tooling.png", Qt::Key_Escape);
  EXPECT_FALSE(MakeSpecialToolingDialog(kDesignWindowKind, nullptr));
  WhenDialogShows("dialog-504-construct-tools.png", Qt::Key_Escape);
  EXPECT_FALSE(ConstructFabricationTools(kDesignWindowKind));
  WhenDialogShows("dialog-461-printing-options.png", Qt::Key_Escape);
  EXPECT_EQ(PrintingOptionsDialog(), 2);
  // Both tables start zeroed, so a pen other than 0 afterwards would mean that the defaults had
  // been filled in.
  PenTableEntry single[32] = {}, multiple[32] = {};
  WhenDialogShows("dialog-513-pen-assignment.png", Qt::Key_Escape);
  EditPenAssignmentDialog(kDesignWindowKind, single, multiple, nullptr);
  EXPECT_EQ(single[0].pen, 0) << "Escape is not SET Factory Defaults";
  // These are Pascal strings with the length in the first byte: 2 followed by "A1", and 0 for an
  // empty label.
  unsigned char number[256] = {2, 'A', '1'}, label[256] = {0};
  uint8_t showNumber = 1, showLabel = 1;
  WhenDialogShows("dialog-129-pin-attributes.png", Qt::Key_Escape);
  EXPECT_EQ(EditPinNameDialog(kPinAttributesDialogId, kFootprintWindowKind, number, label, &showNumber, &showLabel, 0),
            0);
  WhenDialogShows("dialog-1040-about.png", Qt::Key_Escape);  // any key closes it
  EXPECT_EQ(ShowAboutBox(), 1);
}

TEST_F(QtBoardDialogs, LayerColourDialogShowsTheDesignsLayersAndEscapeEndsIt) {
  DesignRecord* design = NewBareDesign();
  ASSERT_NE(design, nullptr);
  design->layerDisplayTable.displayMode = kDisplayColour;
  WhenDialogShows("dialog-502-layer-colors.png", Qt::Key_Escape);
  // The same table is passed for both arguments, here and in the pattern dialog below.
  EXPECT_FALSE(LayerColorDialog(kDesignWindowKind, &design->layerDisplayTable, &design->layerDisplayTable));
  WhenDialogShows("dialog-501-patterns.png", Qt::Key_Escape);
  EXPECT_FALSE(PatternSettingsDialog(kDesignWindowKind, &design->layerDisplayTable, &design->layerDisplayTable));
  WhenDialogShows("dialog-499-layer-attributes.png", Qt::Key_Escape);
  EXPECT_FALSE(LayerAttributesDialog(kDesignWindowKind));
}

TEST_F(QtBoardDialogs, ElementParametersShowTheirPreviewAndEscapeChangesNothing) {
  // The object is built by hand and joins no design list, so the test itself must dispose of it.
  // NewHandleClear zeroes the header fields that are not set below; the element block is filled by
  // a whole assignment instead.
  Handle object = NewHandleClear(sizeof(DesignObject));
  Handle elements = NewHandle(sizeof(DesignElement));
  HandleAs<DesignObject>(object)->elements = elements;
  HandleAs<DesignObject>(object)->elementCount = 1;
  *HandleAs<DesignElement>(elements) = Element(42, Pt(500, 500), 120, 60, 120, 20, 1, 2);
  const DesignElement before = *HandleAs<DesignElement>(elements);
  WhenDialogShows("dialog-508-element-parameters.png", Qt::Key_Escape);
  EXPECT_FALSE(EditElementParameters(0, object, 1));
  // Compares the whole element byte for byte, so a change to a field that no one thought of
  // checking also shows.
  EXPECT_EQ(std::memcmp(&before, HandleAs<DesignElement>(elements), sizeof before), 0);
  WhenDialogShows("dialog-514-hidden-attributes.png", Qt::Key_Escape);
  uint8_t flags[2] = {0x80, 0};
  EXPECT_FALSE(HiddenAttributesDialog(flags));
  // The elements go first, while the object that holds their handle still exists.
  DisposeHandle(elements);
  DisposeHandle(object);
}

// Arms and closes one dialog after another. Escape ends all but the layer remap, and the cancel
// answer varies by dialog: -1, 2, 0 or false.
TEST_F(QtBoardDialogs, TheLayerNetPatternAndOptionDialogsFitTheirContent) {
  DesignRecord* design = NewBareDesign();
  ASSERT_NE(design, nullptr);
  MoveLayerChoices choices{};
  uint8_t repaint = 0;
  WhenDialogShows("dialog-604-move-to-layer.png", Qt::Key_Escape);
  EXPECT_EQ(MoveElementsToLayerDialog(2, &choices, &repaint), -1);
  int16_t map[32];
  // An identity map with layers counted from 1: map[0] is 1 and map[31] is 32. It is a valid
  // mapping, so Return can confirm it with 1.
  for (int16_t n = 0; n < 32; ++n) map[n] = int16_t(n + 1);
  WhenDialogShows("dialog-210-layer-remap.png", Qt::Key_Return);
  EXPECT_EQ(LayerRemapDialog(map), 1);
  Str255 name = {3, 'G', 'N', 'D'};
  uint8_t visible = 0;
  WhenDialogShows("dialog-132-net-name.png", Qt::Key_Escape);
  EXPECT_EQ(EditNetNameDialog(1, 0, name, &visible), 2);
  DeviceAttributeRecord device{};
  WhenDialogShows("dialog-133-device-attributes.png", Qt::Key_Escape);
  EXPECT_FALSE(EditDeviceAttributesDialog(&device));
  MiscAttributeRecord misc{};
  WhenDialogShows("dialog-134-misc-attributes.png", Qt::Key_Escape);
  EXPECT_FALSE(EditMiscAttributesDialog(&misc));
  uint8_t a = 0, b = 0, c = 0;
  WhenDialogShows("dialog-170-soldermask-options.png", Qt::Key_Escape);
  EXPECT_FALSE(SolderMaskOptionsDialog(&a, &b, &c));
  // A copy is edited, here and for the grid array below, so the dialogs get no pointer into the
  // shared defaults. The one array copy serves both the BGA and the PGA dialog.
  CustomChipCarrierPattern chip = gDesignDefaults->chipCarrier;
  WhenDialogShows("dialog-200-custom-patterns.png", Qt::Key_Escape);
  EXPECT_FALSE(CustomChipPatternDialog(&chip));
  GridArrayPattern array = gDesignDefaults->gridArray;
  WhenDialogShows("dialog-201-custom-bga.png", Qt::Key_Escape);
  EXPECT_FALSE(CustomBgaPatternDialog(&array));
  WhenDialogShows("dialog-202-custom-pga.png", Qt::Key_Escape);
  EXPECT_FALSE(CustomPgaPatternDialog(&array));
  Rect area{};
  WhenDialogShows("dialog-605-place-parts.png", Qt::Key_Escape);
  EXPECT_EQ(PlacePartsOptionDialog(&area), 0);
  // A tile of 1000 by 1000 divides the 3000 by 4000 area evenly into 3 by 4, that is 12 tiles.
  Rect tile{0, 0, 1000, 1000};
  uint8_t x = 0, y = 0, z = 0;
  WhenDialogShows("dialog-614-resequence.png", Qt::Key_Escape);
  EXPECT_FALSE(AskResequenceDirection(Rect{0, 0, 3000, 4000}, &tile, &x, &y, &z));
  WhenDialogShows("dialog-603-text-visibility.png", Qt::Key_Escape);
  EXPECT_EQ(TextVisibilityDialog(0, kDesignWindowKind), 0);
  int16_t mode = 1;
  WhenDialogShows("dialog-611-input-options.png", Qt::Key_Escape);
  EXPECT_FALSE(RouteImportOptionsDialog(&mode));
  NetListImportChoices options{0, 1, {}, 2, 10};
  WhenDialogShows("dialog-606-net-list-import.png", Qt::Key_Escape);
  EXPECT_FALSE(NetListImportOptionsDialog(&options));
  // Takes the same mode variable as the input options dialog above.
  WhenDialogShows("dialog-608-append-net.png", Qt::Key_Escape);
  EXPECT_FALSE(AskNetListMergeMode(&mode));
  uint8_t checks[4] = {0x40, 0, 0, 0};
  WhenDialogShows("dialog-518-maintenance.png", Qt::Key_Escape);
  EXPECT_FALSE(MaintenanceUtilitiesDialog(checks));
}

}  // namespace
