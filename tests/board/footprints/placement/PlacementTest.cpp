// Placing footprints as devices (from the internal footprint of channel INT
// and from a library channel), what a placement leaves on the screen, and
// replacing a device's footprint with its connections kept by pin name.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/window/DesignWindow.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/placement/ReplaceFootprint.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/DeviceStance.h"
#include "tests/board/support/FootprintFixture.h"
#include "tests/board/support/SelectionFixture.h"
#include "tests/support/QtKeyboard.h"

namespace {

using connectivity_check::ConnectivityProblems;
using connectivity_check::NetSnapshot;
using editing_test::Pt;
using footprint_test::FootprintTest;
using footprint_test::Pad;

constexpr const char kInternalQuestion[] =
    "Are you sure you want to replace item   (#1)  with current internal library footprint?  If "
    "the pin numbers do not match, some nets may be deleted!";

int16_t gAnswer = 1;
std::vector<std::string> gQuestions;
int16_t AnswerQuestion(ConstStringPtr message, ConstStringPtr, ConstStringPtr) {
  gQuestions.push_back(PStrToString(message));
  return gAnswer;
}

class PlacementTest : public FootprintTest {
 protected:
  void SetUp() override {
    FootprintTest::SetUp();
    g_ = Design(0, 2);
    gHoleSize = 35;
    gLibraryChannelIndex = kChannelInternal;
    gAnswer = 1;
    gQuestions.clear();
    gDatabaseHooks.shell.confirmAlert = AnswerQuestion;
  }
  // The footprint of the tool kind built into channel INT.
  void Generate(int16_t kind) {
    ToolElementKind(g_) = kind;
    Point start = Pt(0, 0), end = Pt(0, 0);
    FreePlacementBuffer();
    ASSERT_TRUE(CreateByTool(&start, &end, kDesignWindowKind, true, false, true, false));
  }
  Handle Place(Point at) {
    EXPECT_EQ(PlaceBufferAsDevice(at, true, true, nullptr), noErr);
    return LastObject(g_);
  }
  // The device's master reference (read by value: the record is packed).
  static int32_t Master(Handle device) { return int32_t(HandleAs<DesignObject>(device)->serialIndex); }
  std::string RefDes(Handle device) { return Entry(g_, HandleAs<DesignObject>(device)->refDes); }
  std::string Name(Handle device) { return Entry(g_, HandleAs<DesignObject>(device)->name); }
  // The device's reference text ("none" without one).
  std::string ReferenceText(Handle device) {
    for (TextRecord* t = g_->textListHead; t; t = t->next)
      if (t->stored.objectIndex == HandleAs<DesignObject>(device)->number && t->stored.pinNode == kTextRefDes) {
        Str255 s;
        GetTextString(t, g_->labelPool, s);
        return PStrToString(s);
      }
    return "none";
  }
  // The pad of the device whose pin text is the name.
  const DesignElement* PadNamed(Handle device, const std::string& name) {
    const std::vector<DesignElement> e = Elements(device);
    for (size_t i = 0; i < e.size(); ++i)
      if (IsPadKind(e[i].kind) && PinText(g_, device, e[i].pinIndex) == name)
        return ObjectElement(device, int32_t(i + 1));
    return nullptr;
  }
  int32_t ElementIndexNamed(Handle device, const std::string& name) {
    const std::vector<DesignElement> e = Elements(device);
    for (size_t i = 0; i < e.size(); ++i)
      if (IsPadKind(e[i].kind) && PinText(g_, device, e[i].pinIndex) == name) return int32_t(i + 1);
    return 0;
  }
  // A net with a straight trace from a pad of one device to a pad of another.
  int32_t Connect(const char* net, Handle a, const std::string& pinA, Handle b, const std::string& pinB) {
    return selection_fixture::AddNet(g_, net, a, ElementIndexNamed(a, pinA), b, ElementIndexNamed(b, pinB), {});
  }
  TieRecord* TieOf(int32_t net, int32_t index) {
    std::vector<int32_t> ties;
    NetRecord* n = GetNet(g_->netStore, net);
    int32_t t = 0;
    void* p = nullptr;
    while (NextUsedElement(n->ties, &t, &p)) ties.push_back(t);
    return GetNetTie(ties.at(size_t(index)), n);
  }
  void MakeCurrent(Handle device) { EditState(g_)->currentObject = device; }

  DesignRecord* g_ = nullptr;
};

// ---- Placing ----------------------------------------------------------------------------------

TEST_F(PlacementTest, FootprintsOfChannelIntBecomeNumberedDevices) {
  Generate(9);
  const Handle first = Place(Pt(1000, 2000));
  const Handle second = Place(Pt(3000, 2000));
  ASSERT_EQ(CountObjects(g_), 2);
  EXPECT_EQ(RefDes(first), "#1");
  EXPECT_EQ(RefDes(second), "#2");
  EXPECT_EQ(ReferenceText(second), "#2");
  EXPECT_EQ(Name(first), "");  // INT gives no name
  EXPECT_EQ(HandleAs<DesignObject>(second)->datum.v, 3000);
  const std::vector<Pad> pads = Pads(g_, second);
  ASSERT_EQ(pads.size(), 14u);
  EXPECT_EQ(pads[0].h, 2000);
  EXPECT_EQ(pads[0].v, 3000);
  EXPECT_EQ(pads[13].text, "14");
  EXPECT_EQ(pads[7].h, 2300);
  // Each device has its own master reference.
  EXPECT_GT(Master(first), 0);
  EXPECT_NE(Master(first), Master(second));
}

TEST_F(PlacementTest, ALibraryFootprintIsPlacedWithItsEntryName) {
  library_test::TestFootprint footprint(3, 1);
  const std::string path = scratch_.File("parts.plb");
  library_test::WriteLibrary(path, {{"CONN3", &footprint.Get()}});
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  SelectChannelFootprint(1, true);
  FreePlacementBuffer();
  const Handle device = Place(Pt(500, 500));
  ASSERT_NE(device, Handle(0));
  EXPECT_EQ(Name(device), "CONN3");
  EXPECT_EQ(Entry(g_, HandleAs<DesignObject>(device)->footprint), "\\F.CONN3\t\t\t");
  EXPECT_EQ(RefDes(device), "#1");
  const std::vector<DesignElement> e = Elements(device);
  ASSERT_EQ(e.size(), 3u);
  // The footprint's elements stand relative to its origin.
  EXPECT_EQ(e[1].point.h - e[0].point.h, 100);
  EXPECT_EQ(e[0].point.v, e[1].point.v);
}

TEST_F(PlacementTest, WithoutASelectedLibraryFootprintNothingIsPlaced) {
  library_test::WriteNumberedLibrary(scratch_.File("parts.plb"), 2);
  ASSERT_TRUE(OpenOn(kChannelExternal1, scratch_.File("parts.plb")));
  Channel()->selectedEntry = nullptr;
  FreePlacementBuffer();
  EXPECT_EQ(PlaceBufferAsDevice(Pt(500, 500), true, true, nullptr), noErr);
  EXPECT_EQ(CountObjects(g_), 0);
}

TEST_F(PlacementTest, AFootprintWithoutPadsGetsNoReferenceDesignator) {
  g_->toolLineWidth = 10;
  ToolElementKind(g_) = 8;
  Point start = Pt(0, 0), end = Pt(200, 300);
  ASSERT_TRUE(CreateByTool(&start, &end, kDesignWindowKind, true, false, true, false));
  const Handle device = Place(Pt(1000, 1000));
  EXPECT_EQ(RefDes(device), "");
  EXPECT_EQ(ReferenceText(device), "none");
}

TEST_F(PlacementTest, CancellingTheAttributesDialogLeavesTheDesignAsItWas) {
  Generate(15);
  Place(Pt(1000, 1000));
  const int texts = CountTexts(g_);
  gDesignDefaults->autoRefLabeling = 1;
  gFootprintHooks.editDeviceAttributes = [](DeviceAttributes*) { return false; };
  EXPECT_NE(PlaceBufferAsDevice(Pt(2000, 2000), true, true, nullptr), noErr);
  EXPECT_EQ(CountObjects(g_), 1);
  EXPECT_EQ(CountTexts(g_), texts);
  // Given, the answers become the device's.
  gFootprintHooks.editDeviceAttributes = [](DeviceAttributes* a) {
    CToPStr("Q7", a->referenceDesignator);
    CToPStr("2N2222", a->value);
    a->valueVisible = 1;
    return true;
  };
  const Handle device = Place(Pt(2000, 2000));
  EXPECT_EQ(RefDes(device), "Q7");
  EXPECT_EQ(ReferenceText(device), "Q7");
  bool value = false;
  for (TextRecord* t = g_->textListHead; t; t = t->next)
    value = value ||
            (t->stored.objectIndex == HandleAs<DesignObject>(device)->number && t->stored.pinNode == kTextAttribute);
  EXPECT_TRUE(value);
}

TEST_F(PlacementTest, APlacementBeyondTheBoardIsRefused) {
  Generate(9);
  EXPECT_NE(PlaceBufferAsDevice(Pt(32000, 32000), true, true, nullptr), noErr);
  EXPECT_EQ(CountObjects(g_), 0);
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kPlacementOutOfRangeMessage});
}

// ---- What a placement leaves on the screen --------------------------------------------------

// A library footprint as the footprint editor saves one: two round pads on
// layer 2, an outline of four lines on layer 1, and its name and the place
// of its reference designator, both at one place below the outline.
constexpr uint32_t kGreen = 0x00FF00, kWhite = 0xFFFFFF;

class PlacementDrawing : public FootprintTest {
 protected:
  void SetUp() override {
    FootprintTest::SetUp();
    InstallPlacementShadow();
    library_test::TestFootprint footprint(1, 2);
    LibraryFootprint& f = footprint.Get();
    const Point o = f.origin;  // (1000, 1000)
    auto line = [&](int v, int h, int dv, int dh) {
      DesignElement e = Element(7, Pt(o.v + v, o.h + h), 10, int16_t(dh), int16_t(dv), 0, 0, 1);
      e.bounds = Rect{int16_t(o.v + v - 6), int16_t(o.h + h - 6), int16_t(o.v + v + dv + 6), int16_t(o.h + h + dh + 6)};
      return e;
    };
    const DesignElement elements[] = {Element(1, Pt(o.v, o.h), 60, 0, 60, 0, 1, 2),
                                      Element(1, Pt(o.v, o.h + 300), 60, 0, 60, 0, 2, 2),
                                      line(-100, -100, 0, 500),
                                      line(-100, 400, 300, 0),
                                      line(200, -100, 0, 500),
                                      line(-100, -100, 300, 0)};
    SetHandleSize(f.elements, sizeof elements);
    std::memcpy(HandleData(f.elements), elements, sizeof elements);
    f.elementCount = int32_t(std::size(elements));
    const std::pair<int16_t, const char*> labels[] = {{kTextObjectName, "DUO"}, {kTextRefDes, "\\L"}};
    TextRecord* t = f.texts;
    for (const auto& [kind, string] : labels) {
      Str255 s;
      CToPStr(string, s);
      InternTextString(s, t, f.pool);
      t->stored.pinNode = kind;
      SetTextStyleSize(t->style, 90);  // as the editor's texts: 9 pixels high here
      t->stored.bounds = Rect{int16_t(o.v + 260), int16_t(o.h - 100), int16_t(o.v + 350), int16_t(o.h + 100)};
      t = t->next;
    }
    library_test::WriteLibrary(scratch_.File("drawn.plb"), {{"DUO", &f}});
  }
  void TearDown() override {
    DisposePlacementShadow();
    FootprintTest::TearDown();
  }
  static uint8_t Idle(DesignRecord* d) {
    WindowMessage m{};
    m.kind = kIdleMessage;
    m.pane = kMainPane;
    SetPortWindowPort(WindowOf(d));
    return DesignWindowProc(WindowOf(d), &m);
  }
  // The design current, drawn in green on white without a grid, with the
  // library of the footprint open in EXT1.
  bool UseDrawnLibrary(DesignRecord* d) {
    gCurrentDesign = d;
    d->snapToGridFlag = 0;
    d->gridShown = 0;
    SetLayerColour(d, 1, kColourGreen);
    d->layerDisplayTable.colourBackground = kColourWhite;
    std::memset(d->visibleLayers, 0xFF, 4);
    return OpenOn(kChannelExternal1, scratch_.File("drawn.plb"));
  }
  // The design area as shown now, and as a redraw of the whole window shows it.
  static std::pair<QImage, QImage> ShownAndRedrawn(DesignRecord* d) {
    Redraw();
    QImage shown = MainImage(d).copy();
    RedrawAll(d);
    return {shown, MainImage(d).copy()};
  }
};

// The footprint of EXT1 placed with a click, the mouse kept still, as a
// person does who then chooses the selection tool: what the design area
// shows is what a redraw shows, after the click (the reference designator
// alone where the footprint had its name and "\L") and after the tool
// changed (the shadow that stood on the device is gone with the place tool).
TEST_F(PlacementDrawing, AFootprintPlacedFromALibraryIsDrawnWhole) {
  DesignRecord* d = NewDesignWindow(10);
  ASSERT_TRUE(UseDrawnLibrary(d));
  ToolMode(d) = kToolPlace;
  const Point at = Pt(2000, 2500);
  UserMouseMoved(BoardToGlobal(d, at));
  Idle(d);  // the shadow follows the mouse
  UserMouseDown(WindowOf(d), BoardToContent(d, at), kPrimaryButton, 0, 1);
  UserMouseUp(BoardToGlobal(d, at), kPrimaryButton);
  ASSERT_EQ(CountObjects(d), 1);
  auto [shown, redrawn] = ShownAndRedrawn(d);
  EXPECT_TRUE(shown == redrawn) << "after the placing click";
  Idle(d);  // the shadow stands on the device again
  ClickCell(d, 1);
  ASSERT_EQ(ToolMode(d), kToolSelect);
  Idle(d);
  std::tie(shown, redrawn) = ShownAndRedrawn(d);
  EXPECT_TRUE(shown == redrawn) << "after the selection tool was chosen";
  // Probes of what shows: the pads whole and the outline (green) as drawn,
  // nothing between the pads, the reference designator (green) where the
  // labels stood.
  const Handle device = LastObject(d);
  const std::vector<DesignElement> e = Elements(device);
  ASSERT_EQ(e.size(), 6u);
  struct Probe {
    const char* what;
    Point p;
    uint32_t colour;
    bool is;  // the pixel is of the colour, or of another
  } probes[] = {
      {"the first pad's centre", e[0].point, kWhite, false},
      {"the first pad's left edge", Pt(e[0].point.v, e[0].point.h - 20), kWhite, false},
      {"the first pad's right edge", Pt(e[0].point.v, e[0].point.h + 20), kWhite, false},
      {"the second pad's centre", e[1].point, kWhite, false},
      {"the second pad's top edge", Pt(e[1].point.v - 20, e[1].point.h), kWhite, false},
      {"the second pad's bottom edge", Pt(e[1].point.v + 20, e[1].point.h), kWhite, false},
      {"the outline's top", Pt(e[2].point.v, e[2].point.h + 250), kGreen, true},
      {"the outline's right", Pt(e[3].point.v + 150, e[3].point.h), kGreen, true},
      {"the outline's bottom", Pt(e[4].point.v, e[4].point.h + 100), kGreen, true},
      {"between the pads", Pt(e[0].point.v + 50, e[0].point.h + 150), kWhite, true},
  };
  for (const Probe& p : probes) EXPECT_EQ(BoardPixel(d, p.p) == p.colour, p.is) << p.what;
  const TextRecord* reference = nullptr;
  for (const TextRecord* t = d->textListHead; t; t = t->next)
    if (t->stored.pinNode == kTextRefDes) reference = t;
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(Entry(d, HandleAs<DesignObject>(device)->refDes), "#1");
  int green = 0;
  const Rect r = reference->stored.bounds;
  for (int v = r.top; v < r.bottom; v += 10)
    for (int h = r.left; h < r.right; h += 10) green += BoardPixel(d, Pt(v, h)) == kGreen;
  EXPECT_GT(green, 0);
}

// EXT1's footprint through the Qt view, as a person places it with a second
// design open behind the one worked in: EXT1's cell of the status bar
// clicked, the mouse moved into the design area at one point and then at
// another, the footprint placed with a click there and the arrow tool chosen,
// each as Qt's own input events to the view with the program's idle passes
// (every window's) between them. After each step the design area shows what
// the design holds: what a whole redraw shows, with the shadow where the
// mouse stands while the place tool is chosen; the window behind is left as
// its own redraw shows it.
TEST_F(PlacementDrawing, TheShadowLeavesNoOutlineBehindThroughTheQtViewWithAnotherDesignOpen) {
  DesignRecord* behind = NewDesignWindow(10);
  DesignRecord* d = NewDesignWindow(10);
  ASSERT_TRUE(UseDrawnLibrary(d));
  RedrawAll(behind);
  const QImage behindBefore = MainImage(behind).copy();
  qt_keyboard::WithTheQtViewInPlace([&](QtPresenter& presenter) {
    MainWindowView* main = qt_keyboard::ShowMainWindow(presenter);
    WindowView* view = main->ViewOf(WindowOf(d));
    ASSERT_NE(view, nullptr);
    auto idle = [] {
      for (int i = 0; i < 3; ++i) {
        qt_keyboard::Settle(2);
        RunNullEvent();
      }
      Redraw();
    };
    auto at = [&](Point board) {
      const Point c = BoardToContent(d, board);
      return QPoint(c.h, c.v);
    };
    auto click = [&](QPoint p) {
      QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
      idle();
    };
    auto check = [&](const char* step) {
      const QImage shown = MainImage(d).copy();
      RedrawAll(d);
      idle();  // the shadow comes back where the mouse stands
      EXPECT_TRUE(shown == MainImage(d)) << step;
      return shown;
    };
    click(QPoint(64, 17));  // EXT1's cell
    ASSERT_EQ(ToolMode(d), kToolPlace);
    const QImage empty = MainImage(d).copy();
    const Point first = Pt(2000, 2500), second = Pt(2600, 3300);
    QTest::mouseMove(view, at(first));
    idle();
    EXPECT_FALSE(check("the mouse at the first point") == empty) << "the shadow shows";
    QTest::mouseMove(view, at(second));
    idle();
    EXPECT_FALSE(check("the mouse at the second point") == empty) << "the shadow shows";
    click(at(second));
    ASSERT_EQ(CountObjects(d), 1);
    check("the footprint placed");
    Rect cell;
    GetStripEntryRect(ViewState(d)->toolPaletteStrip, 1, &cell);
    Rect palette;
    GetWindowBounds(PaletteOf(d), &palette);
    click(QPoint(palette.left + (cell.left + cell.right) / 2, palette.top + cell.top + 10));
    ASSERT_EQ(ToolMode(d), kToolSelect);
    check("the arrow tool chosen");
  });
  Redraw();
  EXPECT_TRUE(MainImage(behind) == behindBefore) << "the window behind";
}

// ---- Replacing ----------------------------------------------------------------------------------

// Two dual-in-line devices joined by two nets; the first is current.
class ReplaceTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    Build();
  }
  void Build() {
    Generate(9);
    u1_ = Place(Pt(1000, 1000));
    u2_ = Place(Pt(1000, 3000));
    n1_ = Connect("N1", u1_, "1", u2_, "1");
    n2_ = Connect("N2", u1_, "8", u2_, "14");
    ASSERT_EQ(ConnectivityProblems(g_), "");
    MakeCurrent(u1_);
  }
  Handle u1_ = 0, u2_ = 0;
  int32_t n1_ = 0, n2_ = 0;
};

TEST_F(ReplaceTest, PinsOfTheSameNamesKeepTheirConnections) {
  gSoicPinsPerSide = 7;
  gSurfaceMountTool = 1;
  Generate(23);  // a small outline of 14 pins: the same names, other places
  gSurfaceMountTool = 0;
  const int32_t oldMaster = Master(u1_);
  ReplaceFootprint();
  EXPECT_EQ(gQuestions.at(0), kInternalQuestion);
  ASSERT_EQ(CountObjects(g_), 2);
  const Handle fresh = LastObject(g_);
  ASSERT_NE(fresh, u2_);
  EXPECT_EQ(EditState(g_)->currentObject, fresh);
  EXPECT_EQ(RefDes(fresh), "#1");
  EXPECT_EQ(ReferenceText(fresh), "#1");
  EXPECT_EQ(Master(fresh), oldMaster);  // Repair
  EXPECT_EQ(HandleAs<DesignObject>(fresh)->datum.h, 1000);
  // The ties moved to the new pads of their names.
  for (auto [net, pin] : {std::pair{n1_, "1"}, std::pair{n2_, "8"}}) {
    const TieRecord* tie = TieOf(net, 0);
    const DesignElement* pad = PadNamed(fresh, pin);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(tie->kind, kTiePin);
    EXPECT_EQ(Handle(tie->object), fresh);
    EXPECT_EQ(tie->point.h, pad->point.h);
    EXPECT_EQ(tie->point.v, pad->point.v);
    EXPECT_EQ(int32_t(pad->net), net);
  }
  EXPECT_EQ(PadNamed(fresh, "8")->param[1], 0);  // it is the small outline
  EXPECT_EQ(PadNamed(fresh, "8")->point.h, 1000 + 200);
  EXPECT_EQ(ConnectivityProblems(g_), "");
}

TEST_F(ReplaceTest, NewReleasesTheOldMasterReference) {
  Generate(10);
  const int32_t oldMaster = Master(u1_);
  gAnswer = 1;
  // YES to the first question, New to the second.
  gDatabaseHooks.shell.confirmAlert = [](ConstStringPtr m, ConstStringPtr, ConstStringPtr) -> int16_t {
    gQuestions.push_back(PStrToString(m));
    return gQuestions.size() == 1 ? 1 : 0;
  };
  ReplaceFootprint();
  ASSERT_EQ(gQuestions.size(), 2u);
  EXPECT_EQ(gQuestions[1],
            "If this operation was to update or repair the original footprint select REPAIR "
            "otherwise select NEW. ");
  const Handle fresh = LastObject(g_);
  EXPECT_NE(Master(fresh), oldMaster);
  EXPECT_GT(Master(fresh), 0);
  EXPECT_EQ(ConnectivityProblems(g_), "");
}

TEST_F(ReplaceTest, PinsTheNewFootprintLacksBecomeFreeTies) {
  gToLeadCount = 3;
  Generate(15);  // pins 1 to 3 only
  ReplaceFootprint();
  const Handle fresh = LastObject(g_);
  EXPECT_EQ(Handle(TieOf(n1_, 0)->object), fresh);
  const TieRecord* lost = TieOf(n2_, 0);
  EXPECT_EQ(lost->kind, kTieVia);
  EXPECT_EQ(uint32_t(lost->object), 0u);
  // The trace still ends where the old pin was.
  EXPECT_EQ(lost->point.h, 1300);
  EXPECT_EQ(lost->point.v, 1600);
}

TEST_F(ReplaceTest, PinNamesMatchWithoutRegardToCase) {
  // Name the old pin 1 "a1": the EURO connector's "A1" takes its tie.
  for (TextRecord* t = g_->textListHead; t; t = t->next)
    if (t->stored.objectIndex == HandleAs<DesignObject>(u1_)->number && t->stored.pinNode == 1 &&
        TextFlag(t, kTextNodeAttrib)) {
      Str255 s;
      CToPStr("a1", s);
      UpdateTextRecord(t, g_->labelPool, kKeepTextPoint, s);
    }
  gEuroStyle = 1;
  Generate(35);
  ReplaceFootprint();
  const Handle fresh = LastObject(g_);
  const TieRecord* tie = TieOf(n1_, 0);
  ASSERT_EQ(Handle(tie->object), fresh);
  EXPECT_EQ(PinText(g_, fresh, ObjectElement(fresh, int32_t(tie->element))->pinIndex), "A1");
  EXPECT_EQ(TieOf(n2_, 0)->kind, kTieVia);  // no pin "8" on it
}

TEST_F(ReplaceTest, NoToTheQuestionOrNoFootprintChangesNothing) {
  const std::string nets = NetSnapshot(g_);
  gAnswer = 0;
  Generate(23);
  ReplaceFootprint();
  EXPECT_EQ(gQuestions.size(), 1u);
  EXPECT_EQ(LastObject(g_), u2_);
  EXPECT_EQ(NetSnapshot(g_), nets);
  // No internal footprint at all.
  DiscardInternalFootprint();
  FreePlacementBuffer();
  gAnswer = 1;
  ReplaceFootprint();
  EXPECT_EQ(gQuestions.size(), 1u);
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{"New footprint is Unspecified!"});
  EXPECT_EQ(NetSnapshot(g_), nets);
  EXPECT_EQ(CountObjects(g_), 2);
}

// The old device stays until the new one is placed: a placement that fails
// for want of memory leaves the design as it was, and says so.
TEST_F(ReplaceTest, AFailedPlacementLeavesTheOldDevice) {
  gSoicPinsPerSide = 7;
  Generate(23);
  const std::string nets = NetSnapshot(g_);
  const int texts = CountTexts(g_);
  int failed = 0;
  std::set<std::string> told;
  for (int32_t after = 0; after < 200; ++after) {
    DefaultHookAlerts().clear();
    {
      testing_platform::FailingAllocation fail(after);
      ReplaceFootprint();
    }
    if (LastObject(g_) != u2_) break;  // replaced
    ++failed;
    EXPECT_EQ(CountObjects(g_), 2);
    EXPECT_EQ(CountTexts(g_), texts);
    EXPECT_EQ(NetSnapshot(g_), nets) << after;
    EXPECT_EQ(EditState(g_)->currentObject, u1_);
    EXPECT_EQ(DefaultHookAlerts().size(), 1u) << after;
    told.insert(DefaultHookAlerts().begin(), DefaultHookAlerts().end());
  }
  EXPECT_GT(failed, 0);
  // Failing while the new device was being placed (not only while the
  // footprint was being read) was seen and told.
  EXPECT_EQ(told.count("Not enough Memory to perform the operation! The footprint was not "
                       "replaced; the design is as it was."),
            1u)
      << ::testing::PrintToString(told);
  EXPECT_NE(LastObject(g_), u2_);
  EXPECT_EQ(CountObjects(g_), 2);
  EXPECT_EQ(ConnectivityProblems(g_), "");
}

// A device turned by any quarter turn on either side of the board (or by the
// free quarter turn that Edit > Rotate Selected gives by default) keeps its
// stance when its footprint is replaced: the new device stands about the old
// datum as the new footprint stands when the person stands it so, pads,
// layers and texts, and the traces of its pins end on their pads.
TEST_F(ReplaceTest, TheNewDeviceStandsAsTheOldOneStood) {
  using device_stance::Stance;
  std::vector<std::pair<Stance, Stance>> rows;
  for (const Stance& stance : device_stance::kQuarterStances) rows.emplace_back(stance, stance);
  rows.push_back({{"on top, turned by a free 90 degrees", false, kRotateFree, 90},
                  {"a quarter turn clockwise", false, kRotateQuarterBack}});
  for (const auto& [stance, like] : rows) {
    SCOPED_TRACE(stance.what);
    DisposeDesign(g_);
    g_ = Design(0, 2);
    Build();
    device_stance::StandDevice(g_, u1_, stance);
    const Point datum = HandleAs<DesignObject>(u1_)->datum;
    // A small outline of 14 pins on the top pad layer: the same names, other
    // places, and pads that a side exchange takes to the bottom pad layer.
    gSoicPinsPerSide = 7;
    gSurfaceMountTool = 1;
    DrawFields(g_)->currentLayer = selection_fixture::kPadLayer;
    Generate(23);
    DrawFields(g_)->currentLayer = 2;
    gSurfaceMountTool = 0;
    const Handle likeIt = Place(Pt(5000, 5000));
    device_stance::StandDevice(g_, likeIt, like);
    MakeCurrent(u1_);
    ReplaceFootprint();
    const Handle fresh = LastObject(g_);
    ASSERT_NE(fresh, likeIt);
    EXPECT_EQ(connectivity_check::P(HandleAs<DesignObject>(fresh)->datum), connectivity_check::P(datum));
    EXPECT_EQ(device_stance::PadsFromDatum(g_, fresh), device_stance::PadsFromDatum(g_, likeIt));
    for (auto [net, pin] : {std::pair{n1_, "1"}, std::pair{n2_, "8"}}) {
      const TieRecord* tie = TieOf(net, 0);
      ASSERT_EQ(Handle(tie->object), fresh) << pin;
      EXPECT_EQ(connectivity_check::P(tie->point), connectivity_check::P(PadNamed(fresh, pin)->point)) << pin;
    }
    EXPECT_EQ(ConnectivityProblems(g_), "");
  }
}

}  // namespace
