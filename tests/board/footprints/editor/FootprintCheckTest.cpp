// The footprint check of the editor: each step under its maintenance option,
// what "General Verify" removes and keeps, the layer sets and the version
// update.
#include "board/footprints/editor/FootprintCheck.h"

#include "board/database/connectivity/NetStore.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/validation/DesignValidation.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "tests/board/footprints/editor/EditorInfoSupport.h"

namespace {

using namespace editor_info_test;

class FootprintCheck : public BareEditorTest {
 protected:
  void SetUp() override {
    BareEditorTest::SetUp();
    gClickCtrl = 0;
    Options({});
  }
  void TearDown() override {
    gClickCtrl = 0;
    BareEditorTest::TearDown();
  }
  static void Options(std::initializer_list<int32_t> bits) {
    std::memset(gDesignDefaults->validateOptions, 0, 4);
    for (int32_t bit : bits) BitSet(gDesignDefaults->validateOptions, bit);
  }
  std::vector<int16_t> Kinds() {
    std::vector<int16_t> kinds;
    for (int16_t i = 0; i < Object().elementCount; ++i)
      kinds.push_back(HandleAs<DesignElement>(Object().elements)[i].kind);
    return kinds;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (TextRecord* t = editor_->textListHead; t; t = t->next) texts.push_back(String(t));
    return texts;
  }
  // A footprint with a degenerate element of each sort between good ones,
  // and texts to be removed and kept.
  void Build() {
    Add(Element(1, Pt(100, 100), 60, 35, 0, 0, 1, 2));
    Add(Element(0, Pt(200, 100), 60, 35, 0, 0, 2, 2));  // kind 0
    DesignElement flat = Element(7, Pt(300, 100), 10, 100, 0);
    flat.bounds = Rect{300, 100, 300, 200};  // empty bounds
    Add(flat);
    Add(Element(7, Pt(400, 100), 10, 100, 0, 0, 0, 21));
    AddText("KEEP", kTextFreeDrawing, 1);
    SetTextFlag(AddText("HIDDEN FREE", kTextFreeDrawing, 1), kTextNotVisible, true);
    SetTextFlag(AddText("HIDDEN REF", kTextRefDes, 3), kTextNotVisible, true);
    AddText("", kTextAttribute, 1);
  }
};

TEST_F(FootprintCheck, GeneralVerifyRemovesDegenerateElementsAndTextsOnly) {
  Build();
  TextRecord* name = AddText("", kTextObjectName);  // an unnamed footprint's name text
  editor_->nameText = name;
  SetCheckBeforeSave(editor_);
  gFootprintCheckRequested = 1;
  Options({kValidatePurgeRecords});
  EXPECT_EQ(VerifyFootprint(editor_), 0);
  EXPECT_EQ(Kinds(), (std::vector<int16_t>{1, 7}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"KEEP", "HIDDEN REF", ""}));
  EXPECT_EQ(editor_->nameText, name) << "the special texts stay";
  EXPECT_EQ(gFootprintCheckRequested, 0);
  EXPECT_FALSE(NeedsCheckBeforeSave(editor_));
  // Nothing left to remove: a second check keeps everything.
  EXPECT_EQ(VerifyFootprint(editor_), 0);
  EXPECT_EQ(Kinds().size(), 2u);
  EXPECT_EQ(Texts().size(), 3u);
}

TEST_F(FootprintCheck, WithoutItsOptionNothingIsRemovedButTheRequestIsServed) {
  Build();
  SetCheckBeforeSave(editor_);
  Options({kValidateNets, kValidateShorts});  // steps of designs only
  VerifyFootprint(editor_);
  EXPECT_EQ(Kinds().size(), 4u);
  EXPECT_EQ(Texts().size(), 4u);
  EXPECT_FALSE(NeedsCheckBeforeSave(editor_));
  Options({kValidateAll});
  VerifyFootprint(editor_);
  EXPECT_EQ(Kinds().size(), 2u) << "Do ALL Checks runs every step";
}

TEST_F(FootprintCheck, ObjectFlagsStoreTheLayerSetInTheObjectAndTheSelectedEntry) {
  Build();
  PlbEntry entry{};
  Channel()->selectedEntry = &entry;
  Options({kValidateDevices});
  VerifyFootprint(editor_);
  Channel()->selectedEntry = nullptr;
  // Elements on layers 2 and 21, texts on 1 and 3: the entry has them all,
  // the object its elements' own layers.
  EXPECT_EQ(LoadLayerSet(entry.stored.layerSet), LayerBit(1) | LayerBit(2) | LayerBit(3) | LayerBit(21));
  EXPECT_EQ(LoadLayerSet(Object().layers), LayerBit(2) | LayerBit(21));
}

TEST_F(FootprintCheck, VersionUpdatesRaiseOldVersionsOrAnyWithCtrlHeld) {
  Build();
  struct Case {
    int16_t version;
    uint8_t ctrl;
    std::initializer_list<int32_t> options;
    int16_t after;
  } cases[] = {
      {600, 0, {kValidateOldArcs}, 817}, {513, 0, {kValidateAll}, 817},          {768, 0, {kValidateOldArcs}, 817},
      {512, 0, {kValidateOldArcs}, 512}, {769, 0, {kValidateOldArcs}, 769},      {817, 0, {kValidateOldArcs}, 817},
      {800, 1, {kValidateOldArcs}, 817}, {600, 0, {kValidatePurgeRecords}, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    editor_->formatVersion = c.version;
    gClickCtrl = c.ctrl;
    Options(c.options);
    // Each update asks whether to adjust the arcs: "NO" here.
    const bool asks = c.after != c.version || (c.version == 817 && c.ctrl);
    if (asks) presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
    VerifyFootprint(editor_);
    EXPECT_EQ(editor_->formatVersion, c.after);
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(FootprintCheck, TheVersionUpdateAdjustsOldArcsWhenAsked) {
  // An arc of the old form: its centre 100 below its start.
  Add(Element(33, Pt(1000, 1000), 10, 0, 100, 0, 45, 21));
  editor_->formatVersion = 600;
  Options({kValidateOldArcs});
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, "Do you want Arc records adjusted?").Hit(1);
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, "Do you want to keep old Arc angle?").Hit(1);
  SetEditorModified(editor_, false);
  VerifyFootprint(editor_);
  const DesignElement arc = HandleAs<DesignElement>(Object().elements)[0];
  EXPECT_EQ(arc.param[2], 0);
  EXPECT_EQ(arc.param[3], 0) << "the start at 12 o'clock";
  EXPECT_EQ(arc.pinIndex, 45) << "the old sweep kept";
  EXPECT_EQ(arc.bounds.bottom, 1205);
  EXPECT_EQ(editor_->formatVersion, 817);
  EXPECT_TRUE(IsEditorModified(editor_));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
