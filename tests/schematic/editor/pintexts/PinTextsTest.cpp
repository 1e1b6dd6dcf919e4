// Pin and owner texts of a symbol and of a placed component, driven through
// the dialogs as a person would, with the texts checked after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/draw/Geometry.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Events.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "schematic/editor/settings/SchematicPrefs.h"

using testing_platform::ScriptedPresenter;

namespace {

// A symbol being edited: its texts, pool and styles held by a sheet record
// (the editor keeps the same lists), its pins in an element list.
class PinTexts : public ::testing::Test {
 protected:
  // The editor's program name is set before the preference defaults are loaded, and the former
  // name is kept so that TearDown can put it back. The preferences are global and several tests
  // change their offsets, so they are set afresh for each test.
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
    SetPreferenceDefaults();
    store_ = NewSheetRecord();
    ASSERT_NE(store_, nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    // The key state lives outside the fixture, so Ctrl is released here even when a test stopped
    // early with it held.
    UserKeyState(kVKControl, false);
    DisposeSheetElementList(elements_);
    if (component_) {
      // The component only borrowed the pin list, which the fixture owns and has just disposed.
      // Its pointer is cleared first, so that disposing the component cannot lead back to the
      // freed elements.
      component_->firstElement = nullptr;
      DisposeSheetComponent(component_);
    }
    // The record goes after the component, whose symbol name was interned in the record's pool.
    DisposeSheetRecord(store_);
    ResetSchematicPreferences();
    SetResourceProgram(previous_);
  }

  // A pin from its connection end a, 18 long in direction 1-4.
  SheetElement* AddPin(int16_t number, Point a, int16_t direction) {
    // Both tables are indexed by direction - 1, so the direction must be 1 to 4: left, down,
    // right, up, with v growing downwards. From {50, 60}, direction 3 ends at {50, 78}.
    static constexpr int16_t dv[4] = {0, 18, 0, -18}, dh[4] = {-18, 0, 18, 0};
    Point b{int16_t(a.v + dv[direction - 1]), int16_t(a.h + dh[direction - 1])};
    SheetElement* pin = NewNodeElement(a, b, 1, number, 0, 0, number - 1, false);
    AppendSheetElement(pin, &elements_, &elementsTail_);
    return pin;
  }
  // For a pin text the kind is the pin's number, and kTextFlagFree tells the number text from the
  // label, which lacks it. The owner is 0 for a symbol's text, else the component's id. The flags
  // replace the whole word, so pass all that are wanted.
  SheetText* AddText(int16_t kind, int16_t owner, const std::string& s, uint16_t flags) {
    SheetText* t = NewSheetText(&store_->firstText, &store_->lastText);
    t->style = InternTextStyle(DefaultTextStyle(), store_->textStyles);
    SetSheetTextKind(t, kind);
    SetSheetTextOwnerId(t, owner);
    SetTextFlagsWord(t, flags);
    SetSheetTextString(t, store_->namePool, s);
    return t;
  }
  // The ends of the text list go in by address, so texts added later are still seen. The head of
  // the pin list is copied, so the first pin must be added before the context is made.
  PinTextContext SymbolContext() {
    PinTextContext c;
    c.windowKind = 102;
    c.firstText = &store_->firstText;
    c.lastText = &store_->lastText;
    c.namePool = store_->namePool;
    c.styles = store_->textStyles;
    c.firstElement = elements_;
    c.newNumbersVisible = &numbersVisible_;
    c.newLabelsVisible = &labelsVisible_;
    c.symbolClass = &symbolClass_;
    c.symbolFlags = &symbolFlags_;
    // The callback only counts its calls; tests compare the count to tell whether an edit was
    // reported.
    c.markModified = [this](bool) { ++modified_; };
    c.deselectText = [this](SheetText* t) {
      SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagSelected));
      ++deselected_;
    };
    return c;
  }
  // The component owns the pins (id 7, bounds 0,0 - 40,40).
  PinTextContext ComponentContext() {
    // The component is made once and shared by later contexts. It takes the pin list as it stands
    // at that first call, so add the pins before it.
    if (!component_) {
      component_ = NewSheetComponent();
      component_->stored.componentId = 7;
      SetSheetComponentBounds(component_, Rect{0, 0, 40, 40});
      component_->stored.symbolName = InternPoolText(store_->namePool, "NAND", 4, nullptr);
      component_->firstElement = elements_;
    }
    PinTextContext c = SymbolContext();
    c.windowKind = 101;
    c.component = component_;
    c.ownerId = 7;
    // The switches for new pins and the class and flags of a symbol belong to the symbol editor. A
    // component context leaves them null and reports through componentStored instead.
    c.newNumbersVisible = c.newLabelsVisible = nullptr;
    c.symbolClass = nullptr;
    c.symbolFlags = nullptr;
    c.componentStored = [this](SheetComponent*) { ++stored_; };
    return c;
  }
  std::vector<SheetText*> Texts() const {
    std::vector<SheetText*> all;
    for (SheetText* t = store_->firstText; t; t = t->next) all.push_back(t);
    return all;
  }
  std::string StringOf(const SheetText* t) const { return SheetTextString(t, store_->namePool); }
  static bool Hidden(const SheetText* t) { return (TextFlagsWord(t) & kTextFlagHidden) != 0; }

  ScriptedPresenter presenter_;
  std::string previous_;
  SheetRecord* store_ = nullptr;
  SheetElement* elements_ = nullptr;
  SheetElement* elementsTail_ = nullptr;
  SheetComponent* component_ = nullptr;
  bool numbersVisible_ = true;
  bool labelsVisible_ = false;
  int32_t symbolClass_ = 0;
  uint16_t symbolFlags_ = 0;
  int modified_ = 0;
  int deselected_ = 0;
  int stored_ = 0;
};

TEST_F(PinTexts, PinNumberCandidatesAreCheckedAgainstTheOtherPins) {
  AddText(1, 0, "A1", kTextFlagFree);
  AddText(2, 0, "7", kTextFlagFree);
  AddText(2, 0, "B2", 0);              // a label never conflicts
  AddText(3, 9, "C3", kTextFlagFree);  // another owner's
  PinTextContext c = SymbolContext();
  struct Row {
    const char* what;
    int16_t pin;
    const char* candidate;
    PinNumberCheck expected;
  } rows[] = {
      {"lower case meets A1", 4, "a1", kPinNumberInUse},
      {"trailing blank meets A1", 4, "A1 ", kPinNumberInUse},
      {"the pin's own number", 1, "A1", kPinNumberFree},
      {"a hyphen", 4, "A-1", kPinNumberIllegal},
      {"empty", 4, "", kPinNumberIllegal},
      {"blanks only", 4, "   ", kPinNumberIllegal},
      {"a label's text", 4, "B2", kPinNumberFree},
      {"another owner's number", 4, "C3", kPinNumberFree},
      {"a free number", 4, "8", kPinNumberFree},
  };
  // Case and trailing blanks do not matter to the comparison, and the asking pin's own text is
  // left out of it: A1 is in use for pin 4 but free for pin 1, which already has it.
  for (const Row& r : rows) EXPECT_EQ(FindSymbolPinConflict(c, r.pin, r.candidate), r.expected) << r.what;
}

TEST_F(PinTexts, NextFreeNumberFillsTheFirstGap) {
  struct Row {
    std::vector<std::string> numbers;
    // The order of the texts does not matter, nor does a number beyond the gap: 2, 1, 3, 5 gives
    // 4.
    const char* expected;
  } rows[] = {{{}, "1"}, {{"1", "2"}, "3"}, {{"1", "3"}, "2"}, {{"2", "1", "3", "5"}, "4"}};
  for (const Row& r : rows) {
    DisposeTextList(store_->firstText);
    // Both ends are cleared along with the disposed list; otherwise the next AddText would append
    // to a freed text.
    store_->firstText = store_->lastText = nullptr;
    int16_t pin = 1;
    // Pins are counted in list order, apart from the number they carry: in the last row pin 1 has
    // number 2.
    for (const std::string& n : r.numbers) AddText(pin++, 0, n, kTextFlagFree);
    EXPECT_EQ(NextFreeSymbolPinNumber(SymbolContext()), r.expected) << ::testing::PrintToString(r.numbers);
  }
}

TEST_F(PinTexts, PinTextsArePlacedByCornerAndOffsetOfTheirDirection) {
  // A Point is v first, then h: the pin ends 100 down and 200 across.
  const Point pinEnd{100, 200};
  struct Row {
    int16_t direction;
    bool isNumber;
    bool rotated;
  } rows[] = {{1, true, false},  {2, true, false}, {3, true, false},  {4, true, false},
              {1, false, false}, {2, false, true}, {3, false, false}, {4, false, true}};
  // The corner that sits at the offset: the table of the pin directions.
  auto cornerOf = [](const Rect& r, int16_t direction, bool isNumber) {
    // One letter for each direction, indexed by direction - 1. A number of direction 4 is held by
    // its top right corner, a label of direction 3 by its bottom left.
    const char* corners = isNumber ? "LRRT" : "RTLR";  // L bottom left, R bottom right, T top right
    switch (corners[direction - 1]) {
      case 'L':
        return Point{r.bottom, r.left};
      case 'R':
        return Point{r.bottom, r.right};
      default:
        return Point{r.top, r.right};
    }
  };
  for (const Row& r : rows) {
    // No pin element is needed, since the end and the direction are handed to the placing call
    // directly.
    SheetText* t = AddText(1, 0, "IN", r.isNumber ? kTextFlagFree : 0);
    PlaceSymbolPinText(t, store_->namePool, pinEnd, r.direction, r.isNumber);
    const PinTextOffset& o = r.isNumber ? gSchematicPrefs->pinNumberOffsets[r.direction - 1]
                                        : gSchematicPrefs->pinLabelOffsets[r.direction - 1];
    const Point corner = cornerOf(t->stored.bounds, r.direction, r.isNumber);
    // The offset's x is added to v and its y to h, the reverse of what the field names suggest.
    // Keep this pairing wherever offsets are read or written.
    EXPECT_EQ(corner.v, pinEnd.v + o.x) << r.direction << r.isNumber;
    EXPECT_EQ(corner.h, pinEnd.h + o.y) << r.direction << r.isNumber;
    // Only the labels of the vertical directions 2 and 4 are turned; the numbers stay level in all
    // four directions.
    EXPECT_EQ((TextFlagsWord(t) & kTextFlagRotated90) != 0, r.rotated) << r.direction << r.isNumber;
    // The bounds are computed again with the rotation already in the flags, and only width and
    // height are compared, because the corner checks above have settled the position.
    const Rect size = ComputeSheetTextBounds(t, store_->namePool);
    EXPECT_EQ(t->stored.bounds.right - t->stored.bounds.left, size.right - size.left);
    EXPECT_EQ(t->stored.bounds.bottom - t->stored.bounds.top, size.bottom - size.top);
  }
  // A learned offset moves the next text placed.
  gSchematicPrefs->pinNumberOffsets[2] = PinTextOffset{-5, 30};
  SheetText* t = AddText(1, 0, "9", kTextFlagFree);
  PlaceSymbolPinText(t, store_->namePool, pinEnd, 3, true);
  // Index 2 is direction 3, held by the bottom right corner: bottom is 100 - 5 = 95 and right is
  // 200 + 30 = 230.
  EXPECT_EQ(t->stored.bounds.bottom, pinEnd.v - 5);
  EXPECT_EQ(t->stored.bounds.right, pinEnd.h + 30);
}

TEST_F(PinTexts, NewSymbolPinGetsItsNumberAndLabelFromTheDialog) {
  // Numbers 1 and 2 are taken by texts alone, with no pin elements behind them, and that is enough
  // for 3 to be proposed.
  AddText(1, 0, "1", kTextFlagFree);
  AddText(2, 0, "2", kTextFlagFree);
  SheetElement* pin = AddPin(3, Point{50, 60}, 3);
  PinTextContext c = SymbolContext();
  presenter_.ExpectDialog(kNodeInfoDialogId)
      .ExpectText(3, "3")  // the next free number is proposed
      .ExpectValue(6, 1)   // the editor's switches for new pins
      .ExpectValue(7, 0)
      .Paste(3, "1")
      .Hit(1)
      .ExpectOpen()  // "In Use": the dialog stays
      .Paste(3, "q7")
      .Paste(4, "CLK")
      .Paste(5, "EDGE")
      .Toggle(7)
      .Hit(1);
  // The dialog runs inside this call, so its whole script has to be queued beforehand. Item 3 is
  // the number, items 4 and 5 the two parts of the label, and items 6 and 7 the visibility of
  // number and label.
  ASSERT_TRUE(EditSymbolPinTexts(c, pin));
  SheetText* number = FindPinText(c, 3, true);
  SheetText* label = FindPinText(c, 3, false);
  ASSERT_NE(number, nullptr);
  ASSERT_NE(label, nullptr);
  // The number is stored in upper case, so the typed q7 comes back as Q7.
  EXPECT_EQ(StringOf(number), "Q7");
  // Name and attributes share one label text, joined by a separator; the next dialog splits them
  // into items 4 and 5 again.
  EXPECT_EQ(StringOf(label), JoinNameWithSeparator("CLK", "EDGE"));
  EXPECT_FALSE(Hidden(number));
  EXPECT_FALSE(Hidden(label));
  EXPECT_EQ(number->stored.ownerId, 0);
  // Placed right of the connection end of a pin pointing right.
  EXPECT_EQ(number->stored.bounds.right, 60 + gSchematicPrefs->pinNumberOffsets[2].y);
  EXPECT_EQ(label->stored.bounds.left, 60 + gSchematicPrefs->pinLabelOffsets[2].y);
  EXPECT_GT(modified_, 0);
  EXPECT_TRUE(labelsVisible_);  // the switches become the defaults

  // Cancel leaves both texts as they were, visible again.
  presenter_.ExpectDialog(kNodeInfoDialogId).ExpectText(3, "Q7").ExpectText(4, "CLK").ExpectText(5, "EDGE").Hit(2);
  // The count is taken just before the cancelled dialog, because the first edit has already raised
  // it.
  const int before = modified_;
  EXPECT_FALSE(EditSymbolPinTexts(c, pin));
  EXPECT_EQ(modified_, before);
  EXPECT_FALSE(Hidden(number));
  EXPECT_EQ(StringOf(number), "Q7");

  // An empty number deletes its text; an empty label keeps the attributes hidden.
  presenter_.ExpectDialog(kNodeInfoDialogId).Erase(3).Hit(1).ExpectOpen().Paste(3, "5").Erase(4).Hit(1);
  // With the number erased, the first press of item 1 leaves the dialog open, and it closes once 5
  // is pasted. Item 4 is emptied while EDGE remains in item 5, so the label text is kept but
  // hidden.
  ASSERT_TRUE(EditSymbolPinTexts(c, pin));
  EXPECT_EQ(StringOf(FindPinText(c, 3, true)), "5");
  ASSERT_NE(FindPinText(c, 3, false), nullptr);
  EXPECT_TRUE(Hidden(FindPinText(c, 3, false)));
  presenter_.ExpectDialog(kNodeInfoDialogId).Erase(5).Hit(1);
  ASSERT_TRUE(EditSymbolPinTexts(c, pin));
  // Now both parts of the label are empty, so nothing is left to store and the text itself is
  // removed.
  EXPECT_EQ(FindPinText(c, 3, false), nullptr);
}

TEST_F(PinTexts, PinsOfARowTakeTheNextFreeNumbersInTurn) {
  // Pin 1 holds number 2, so pins 2, 3 and 4 receive 1, 3 and 4: each number given is taken when
  // the next pin asks.
  AddText(1, 0, "2", kTextFlagFree);
  std::vector<std::string> numbers;
  for (int16_t n = 2; n <= 4; ++n) {
    SheetElement* pin = AddPin(n, Point{int16_t(20 * n), 100}, 1);
    PinTextContext c = SymbolContext();
    SheetText* t = AddNextPinNumberText(c, pin);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->stored.textKind, n);
    EXPECT_FALSE(Hidden(t));
    // A number of direction 1 is held at its bottom, so its offset counts from the pin's v: 40, 60
    // and 80 for the three pins.
    EXPECT_EQ(t->stored.bounds.bottom, 20 * n + gSchematicPrefs->pinNumberOffsets[0].x);
    numbers.push_back(StringOf(t));
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "3", "4"}));
}

TEST_F(PinTexts, PinsOutsideTheSymbolsNumbersOwnNoTexts) {
  for (int16_t n : {int16_t(0), int16_t(kMaxSymbolPinNumber + 1), int16_t(-3)}) {
    SheetElement* pin = AddPin(1, Point{10, 10}, 1);
    // The pin is built with a valid number, and the value out of range is then written straight
    // into its element data.
    SheetElementData(pin)[kNodePinNumber] = n;
    PinTextContext c = SymbolContext();
    EXPECT_FALSE(EditSymbolPinTexts(c, pin)) << n;  // no dialog, no text
    EXPECT_EQ(AddNextPinNumberText(c, pin), nullptr) << n;
  }
  EXPECT_TRUE(Texts().empty());
}

TEST_F(PinTexts, ComponentPinNumberIsLockedWhenPackaged) {
  SheetElement* pin = AddPin(2, Point{20, 40}, 3);
  PinTextContext c = ComponentContext();
  // The number text is hidden, which is why the dialog shows item 6 as off.
  AddText(2, 7, "14", kTextFlagFree | kTextFlagHidden);
  // The flag is set after the context was made and still takes effect, because the context points
  // at the component instead of copying it.
  component_->stored.componentFlags[0] |= kComponentPackaged;
  presenter_.ExpectDialog(kNodeInfoDialogId).ExpectEnabled(3, false).ExpectValue(6, 0).Paste(4, "OUT").Hit(1);
  ASSERT_TRUE(EditSymbolPinTexts(c, pin));
  EXPECT_EQ(StringOf(FindPinText(c, 2, true)), "14");
  ASSERT_NE(FindPinText(c, 2, false), nullptr);
  // The new label takes its owner from the context's ownerId.
  EXPECT_EQ(FindPinText(c, 2, false)->stored.ownerId, 7);
  // A symbol's text of the same pin number is no component text.
  EXPECT_EQ(FindPinText(SymbolContext(), 2, false), nullptr);
}

TEST_F(PinTexts, MovedPinTextTeachesItsOffsetOnlyWithCtrlAndWithin63) {
  AddPin(1, Point{100, 100}, 1);  // a left pin: a number text's bottom left counts
  struct Row {
    const char* what;
    int16_t dv, dh;
    bool ctrl;
    bool learned;
  } rows[] = {
      {"within 63 with Ctrl", -10, 20, true, true},
      {"63 exactly", 63, -63, true, true},
      {"64 across", 5, 64, true, false},
      {"64 down", 64, 5, true, false},
      {"no Ctrl", -10, 20, false, false},
  };
  for (const Row& r : rows) {
    // An offset learned in one row would otherwise be the starting value of the next.
    ResetSchematicPreferences();
    SetPreferenceDefaults();
    const PinTextOffset before = gSchematicPrefs->pinNumberOffsets[0];
    SheetText* t = AddText(1, 0, "1", kTextFlagFree);
    // The rectangle is built back from the corner that counts, so its bottom left lies at pin end
    // plus (dv, dh). For -10, 20 that is bottom 90 and left 120, with top 80 and right 128.
    t->stored.bounds =
        Rect{int16_t(100 + r.dv - 10), int16_t(100 + r.dh), int16_t(100 + r.dv), int16_t(100 + r.dh + 8)};
    UserKeyState(kVKControl, r.ctrl);
    PinTextContext c = SymbolContext();
    // The limit holds for each axis by itself and for the size of the distance, whatever its sign:
    // 63, -63 is learned, while 64 on either axis alone is enough to refuse.
    TrackPinText(c, t);
    const PinTextOffset after = gSchematicPrefs->pinNumberOffsets[0];
    if (r.learned) {
      EXPECT_EQ(after.x, r.dv) << r.what;
      EXPECT_EQ(after.y, r.dh) << r.what;
    } else {
      EXPECT_EQ(after.x, before.x) << r.what;
      EXPECT_EQ(after.y, before.y) << r.what;
    }
    EXPECT_EQ(t->stored.textKind, 1) << r.what;
  }
  // A text whose pin is gone becomes free text.
  SheetText* orphan = AddText(5, 0, "5", 0);
  PinTextContext c = SymbolContext();
  TrackPinText(c, orphan);
  // Free text is kTextRefDes together with kTextFlagFree; the kind alone would make it a
  // designator.
  EXPECT_EQ(orphan->stored.textKind, kTextRefDes);
  EXPECT_NE(TextFlagsWord(orphan) & kTextFlagFree, 0);
  EXPECT_GT(modified_, 0);
}

TEST_F(PinTexts, ComponentTextsAreMadeKeptAndDeletedAsTheDialogSays) {
  PinTextContext c = ComponentContext();
  SheetText* refDes = AddText(kTextRefDes, 7, "U1", 0);
  AddText(kTextValue, 7, "74HC00", 0);
  AddText(kTextRefDes, 7, "NOTE", kTextFlagFree);  // plain text: not the designator
  presenter_.ExpectDialog(kComponentInfoDialogId)
      .ExpectText(3, "NAND")
      .ExpectText(4, "U1")
      .ExpectText(5, "74HC00")
      .ExpectValue(9, 1)
      .Erase(4)
      .Erase(5)
      .Paste(7, "PN{ 123 }")
      .Toggle(11)
      .Hit(16)
      .Paste(7, ".model X")
      .Toggle(12)
      .Hit(1, kControlDown);
  // Item 16 changes which text item 7 edits: the string pasted before it ends up as the attribute
  // text, the one pasted after it as the kTextSpice text.
  ASSERT_TRUE(EditComponentTexts(c));
  EXPECT_EQ(stored_, 1);
  EXPECT_NE(component_->stored.componentFlags[0] & kComponentTransparent, 0);
  // The cleared designator stays as an empty text; the cleared value goes.
  std::vector<SheetText*> texts = Texts();
  // The search is by address: the designator's own text has to survive, not merely some text of
  // its kind.
  EXPECT_NE(std::find(texts.begin(), texts.end(), refDes), texts.end());
  EXPECT_EQ(StringOf(refDes), "");
  SheetText* user = nullptr;
  SheetText* spice = nullptr;
  for (SheetText* t : texts) {
    // (The value's block may serve a new text: it is gone when no value text is left.)
    EXPECT_FALSE(t->stored.textKind == kTextValue && !(TextFlagsWord(t) & kTextFlagAttribute)) << StringOf(t);
    // The value and the attribute text share the kind kTextValue and are told apart by
    // kTextFlagAttribute alone.
    if (t->stored.textKind == kTextValue && (TextFlagsWord(t) & kTextFlagAttribute)) user = t;
    if (t->stored.textKind == kTextSpice) spice = t;
  }
  ASSERT_NE(user, nullptr);
  ASSERT_NE(spice, nullptr);
  EXPECT_EQ(StringOf(user), "PN{ 123 }");
  EXPECT_FALSE(Hidden(user));
  EXPECT_EQ(user->stored.bounds.left, 0);
  // The text hangs below the component, flush with its left edge: bottom 40, plus 4, plus one text
  // height. A text 10 high would have its top at 54.
  EXPECT_EQ(user->stored.bounds.top, 40 + 4 + (user->stored.bounds.bottom - user->stored.bounds.top));
  EXPECT_EQ(StringOf(spice), ".model X");
  EXPECT_TRUE(Hidden(spice));
  // A hidden new text is given no place on the sheet, so its bounds stay empty.
  EXPECT_TRUE(EmptyRect(&spice->stored.bounds));
}

TEST_F(PinTexts, CancelledComponentDialogLeavesTextsAndFlags) {
  PinTextContext c = ComponentContext();
  SheetText* value = AddText(kTextValue, 7, "10K", 0);
  presenter_.ExpectDialog(kComponentInfoDialogId).Erase(5).Toggle(12).Hit(2);
  EXPECT_FALSE(EditComponentTexts(c));
  EXPECT_EQ(StringOf(value), "10K");
  EXPECT_FALSE(Hidden(value));
  // Item 12 was toggled before the cancel, so this shows that the flags reach the component only
  // when the dialog is confirmed.
  EXPECT_EQ(component_->stored.componentFlags[0], 0);
  EXPECT_EQ(modified_, 0);
}

TEST_F(PinTexts, SymbolDialogStoresClassAndFlagsOfTheEditor) {
  AddPin(1, Point{0, 0}, 3);
  PinTextContext c = SymbolContext();
  // The class is set after the context was made; the dialog still shows 12, since the context
  // holds a pointer to it.
  symbolClass_ = 12;
  presenter_.ExpectDialog(kComponentInfoNoComponentDialogId)
      .ExpectText(6, "12")
      .Paste(5, "4K7")
      .Paste(6, "99")
      .Toggle(12)
      .Hit(1, kControlDown);
  ASSERT_TRUE(EditComponentTexts(c));
  EXPECT_EQ(symbolClass_, 99);
  EXPECT_EQ(symbolFlags_ & kComponentTransparent, kComponentTransparent);
  std::vector<SheetText*> texts = Texts();
  // Only the pasted value makes a text. The class goes into the editor's own variable, and the
  // designator left empty creates nothing.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->stored.textKind, kTextValue);
  EXPECT_EQ(texts[0]->stored.ownerId, 0);
}

TEST_F(PinTexts, NetSymbolSettingsStoreShowNameOnly) {
  bool show = false;
  // A value other than zero, so that the check after the dialog can tell whether the setting was
  // overwritten.
  int16_t output = 2;
  presenter_.ExpectDialog(kNetSymbolInfoDialogId).ExpectValue(3, 0).Toggle(3).Hit(1);
  EXPECT_TRUE(EditNetSymbolSettings(&show, &output));
  EXPECT_TRUE(show);
  EXPECT_EQ(output, 2);
  presenter_.ExpectDialog(kNetSymbolInfoDialogId).Toggle(3).Hit(2);
  // The dialog now starts from the stored true; toggled to false and cancelled, it must leave true
  // behind.
  EXPECT_FALSE(EditNetSymbolSettings(&show, &output));
  EXPECT_TRUE(show);
}

}  // namespace
