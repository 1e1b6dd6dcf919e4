// The design data validation: damaged designs come out repaired and counted,
// and a sound design comes out as it went in, byte for byte once saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/validation/DesignValidation.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "platform/core/BitArrays.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/CreationHooks.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/SelectionFixture.h"

namespace {

using editing_test::Element;
using editing_test::Pt;

// Damages a small design of three devices and three nets in one way per test, runs the validation
// over it and checks what was repaired, dropped and counted. A test spoils records reached through
// design_ and board_, then calls Validate, which queues the answer to the surplus-text question
// before it raises the request and starts the run. Results are read back from the records, from
// gDesignCounters and from the presenter's status notes. The byte comparison also goes through
// Save and Open, where the opened design becomes gCurrentDesign. The first option byte picks the
// steps, its bits counted from the high end: 0x80 is bit 0 and runs the whole set.
const uint8_t kAllSteps[4] = {0x80, 0, 0, 0};
const uint8_t kNoSteps[4] = {0, 0, 0, 0};

class DesignValidationTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    // Designs open from files as the shell opens them.
    InstallCreationHooks();
    design_ = NewBareDesign();
    board_ = selection_fixture::Build(design_);
    // The opened or built design has to be the current one as well, since Open hands back
    // gCurrentDesign and the tests work on the same global.
    gCurrentDesign = design_;
  }

  // A full validation; the surplus-text question is answered with "PURGE".
  void Validate(DesignRecord* design, const uint8_t* options = kAllSteps) {
    // The question comes up only with texts and objects present and bit 0 (0x80) or bit 2 (0x20)
    // set. Queuing it in other cases would leave an expected dialog unanswered, and Clean() would
    // then fail. With 0x01 or 0x04 alone, nothing is queued here.
    if (design->textListHead && design->objectListHead && (options[0] & 0xA0))
      presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
    // The validation runs only on a raised request and lowers it again, so the flag is set anew
    // for each call and must read 0 afterwards.
    gValidateRequested = 1;
    ValidateDesignDataWith(design, options);
    EXPECT_EQ(gValidateRequested, 0);
  }

  Handle AddBrokenObject(std::initializer_list<DesignElement> elements, int16_t number) {
    return AddObject(design_, elements, number);
  }
  int CountObjects() { return EditingTest::CountObjects(design_); }
  // Walks the linked text list and resolves each string through the design's label pool, so a text
  // counts as present only while its record is still in the list.
  bool HasText(const std::string& string) {
    for (TextRecord* t = design_->textListHead; t; t = t->next) {
      Str255 s;
      GetTextString(t, design_->labelPool, s);
      if (PStrToString(s) == string) return true;
    }
    return false;
  }

  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(name), &spec);
    return spec;
  }
  std::string Save(DesignRecord* design, const std::string& name) {
    FSSpec spec = Spec(name);
    EXPECT_TRUE(SaveDesignFile(design, &spec));
    return testing_platform::ReadWholeFile(scratch_.File(name));
  }
  // Opening makes the file's design current, which is how the record is found; the design opened
  // before is not disposed of here, so callers do that themselves.
  DesignRecord* Open(const std::string& name) {
    FSSpec spec = Spec(name);
    EXPECT_EQ(OpenDesignFileChecked(&spec), noErr);
    return gCurrentDesign;
  }

  testing_platform::ScratchFolder scratch_;
  DesignRecord* design_ = nullptr;
  selection_fixture::Board board_;
};

TEST_F(DesignValidationTest, LinesOfNoExtentGoAndPadsWithoutParametersStay) {
  const Handle object = AddBrokenObject({Element(1, Pt(2500, 2500), 0, 0, 0, 0, 1, 8, 20),   // a pad of zero parameters
                                         Element(7, Pt(2500, 2600), 5, 0, 0, 0, 0, 1, 10),   // a line of no extent
                                         Element(8, Pt(2500, 2700), 5, 0, 0, 0, 0, 1, 10),   // a frame of no extent
                                         Element(90, Pt(2500, 2800), 5, 9, 9, 0, 0, 1, 10),  // a kind past 88
                                         Element(7, Pt(2500, 2900), 5, 50, 0, 0, 0, 1, 10)},  // a line that stays
                                        9);
  Validate(design_);
  const DesignObject* o = HandleAs<DesignObject>(object);
  ASSERT_EQ(o->elementCount, 2);
  EXPECT_EQ(HandleAs<DesignElement>(o->elements)[0].kind, 1);
  EXPECT_EQ(HandleAs<DesignElement>(o->elements)[1].kind, 7);
  // The element block must shrink with the count: two records' worth of bytes, with no room left
  // over from the removed three.
  EXPECT_EQ(GetHandleSize(o->elements), 2 * kElementSize);
  // Three elements in each of the three fixture devices and the two that stayed make 11, so the
  // counting happens after the purge.
  EXPECT_EQ(gDesignCounters.values[kCounterElements], 3 * 3 + 2);
}

TEST_F(DesignValidationTest, AnObjectWithNothingUsableGoesWithItsTexts) {
  AddBrokenObject({Element(7, Pt(2500, 2500), 5, 0, 0, 0, 0, 1, 10), Element(0, Pt(2500, 2600), 5, 9, 9, 0, 0, 1, 10)},
                  9);
  selection_fixture::AddText(design_, "GONE", kTextRefDes, 9, Rect{2400, 2500, 2415, 2540});
  // Object number 9 is bit 8 of the pool, which counts from 0. It is set by hand first, otherwise
  // finding it clear after the validation would prove nothing.
  BitArraySet(design_->objectNumberPool, 8);
  ASSERT_EQ(CountObjects(), 4);
  Validate(design_);
  EXPECT_EQ(CountObjects(), 3);
  EXPECT_FALSE(HasText("GONE"));
  EXPECT_FALSE(BitArrayTest(design_->objectNumberPool, 8)) << "its number goes back";
  EXPECT_EQ(gDesignCounters.values[kCounterObjects], 3);
  // The text tied to object 9 went with it; the four left are those the fixture made.
  EXPECT_EQ(gDesignCounters.values[kCounterTexts], 4);
}

TEST_F(DesignValidationTest, OrphanedAndHiddenFreeTextsGo) {
  selection_fixture::AddText(design_, "ORPHAN", kTextFreeDrawing, -4, Rect{600, 600, 615, 660});
  TextRecord* hidden = selection_fixture::AddText(design_, "HIDDEN", kTextFreeDrawing, 0, Rect{700, 600, 715, 660});
  SetTextFlag(hidden, kTextNotVisible, true);
  // A reference text without an object (index 0) would have no owner, but its node attribute flag
  // saves it: it is turned into a free text and the flag is cleared. The record itself stays in
  // place, so the pointer can be read after the run.
  TextRecord* marked = selection_fixture::AddText(design_, "MARKED", kTextRefDes, 0, Rect{800, 600, 815, 660});
  SetTextFlag(marked, kTextNodeAttrib, true);
  Validate(design_);
  EXPECT_FALSE(HasText("ORPHAN"));
  EXPECT_FALSE(HasText("HIDDEN"));
  EXPECT_TRUE(HasText("MARKED"));
  EXPECT_EQ(marked->stored.pinNode, kTextFreeDrawing) << "it became a free text";
  EXPECT_FALSE(TextFlag(marked, kTextNodeAttrib));
  EXPECT_TRUE(HasText("NOTE"));
}

TEST_F(DesignValidationTest, OnlyDesignsOfTheOldArcVersionsAreConverted) {
  // The converted range is 513 to 768 with both ends included; 512 and 769 are its nearest
  // neighbours and keep their version, as does 817.
  struct Case {
    uint16_t version;
    uint16_t after;
  } cases[] = {{512, 512}, {513, kDesignFileVersion}, {700, kDesignFileVersion}, {768, kDesignFileVersion}, {769, 769},
               {817, 817}};
  const uint8_t arcsOnly[4] = {0x01, 0, 0, 0};  // bit 7
  // An arc of the old form, its centre 100 right of its start.
  const Handle object = AddBrokenObject({Element(33, Pt(2500, 2500), 10, 100, 0, 0, 45, 1)}, 9);
  for (const Case& c : cases) {
    design_->fileVersion = c.version;
    // The old versions ask whether to adjust their arcs: "NO" but once.
    if (c.after != c.version)
      presenter_.ExpectDialog(kConfirmDialogId)
          .ExpectText(3, "Do you want Arc records adjusted?")
          .Hit(c.version == 700 ? 1 : 2);
    if (c.version == 700) presenter_.ExpectDialog(kConfirmDialogId).Hit(1);  // keep the sweep
    Validate(design_, arcsOnly);
    EXPECT_EQ(design_->fileVersion, c.after) << c.version;
    const DesignElement arc = HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements)[0];
    // The cases share one arc and so depend on their order: its offset is 100 through 512 and 513,
    // and 0 from the run for 700 onwards.
    EXPECT_EQ(arc.param[1], c.version < 700 ? 100 : 0) << c.version;
  }
  const DesignElement arc = HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements)[0];
  EXPECT_EQ(arc.param[3], 270) << "the start at 9 o'clock of its centre";
  EXPECT_EQ(arc.pinIndex, 45);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(DesignValidationTest, WithoutStepsARequestOnlyResetsWidensClearsAndCounts) {
  Handle object = board_.u1;
  // Flags are put in the opposite state of what the run should leave: the object's bit 0 and
  // design bit 5 set, the design's changed bit 0 clear.
  BitSet(HandleAs<DesignObject>(object)->flags, 0);
  BitSet(design_->designFlags, 5);
  BitClr(design_->designFlags, 0);
  // The object number pool is full up to its end.
  for (int32_t n = 0; n < BitArrayBits(design_->objectNumberPool); ++n) BitArraySet(design_->objectNumberPool, n);
  // The size is taken before the run, with no free number left in the pool; afterwards at least 31
  // more bits must be there for new objects.
  const int32_t bits = BitArrayBits(design_->objectNumberPool);
  const std::string nets = connectivity_check::NetSnapshot(design_);
  Validate(design_, kNoSteps);
  EXPECT_FALSE(BitTst(HandleAs<DesignObject>(object)->flags, 0)) << "the edit state was reset";
  EXPECT_FALSE(BitTst(design_->designFlags, 5));
  EXPECT_TRUE(BitTst(design_->designFlags, 0));
  EXPECT_GE(BitArrayBits(design_->objectNumberPool), bits + 31);
  EXPECT_EQ(connectivity_check::NetSnapshot(design_), nets);
  EXPECT_EQ(gDesignCounters.values[kCounterObjects], 3);
  EXPECT_EQ(gDesignCounters.values[kCounterNets], 3);
  // Each of the three nets joins two pins by one link, which gives 6 pins, 6 ties and 3 links.
  EXPECT_EQ(gDesignCounters.values[kCounterPins], 6);
  EXPECT_EQ(gDesignCounters.values[kCounterHoles], 6);
  EXPECT_EQ(gDesignCounters.values[kCounterLinks], 3);
  EXPECT_EQ(gDesignCounters.values[kCounterTies], 6);
  EXPECT_EQ(gDesignCounters.values[kCounterDevices], 0);
  // The counts also go to the copy kept with the design's view, from which they come back when its
  // window is activated again.
  EXPECT_EQ(ViewState(design_)->savedCounters.values[kCounterObjects], 3);
}

TEST_F(DesignValidationTest, TheStepsShowTheirNotesAndARequestIsServedOnce) {
  Validate(design_);
  std::vector<std::string> notes;
  for (const auto& s : presenter_.StatusChanges())
    if (!s.text.empty()) notes.push_back(s.text);
  const std::vector<std::string> expected = {"Purging Invalid database records.",
                                             "Purging duplicate/surplus text records.",
                                             "Organizing Text Records.",
                                             "Verifying Device records.",
                                             "Validating Net records.",
                                             "Validating Text visibility records.",
                                             "Converting Old Format Arc records.",
                                             "Checking for Shorting/Overlapping Net records."};
  for (const std::string& note : expected) EXPECT_NE(std::find(notes.begin(), notes.end(), note), notes.end()) << note;
  const size_t shown = presenter_.StatusChanges().size();
  // Called directly because Validate would raise the request again; with the flag still 0 from the
  // first run, not one more status note may appear.
  ValidateDesignDataWith(design_, kAllSteps);  // no request: nothing happens
  EXPECT_EQ(presenter_.StatusChanges().size(), shown);
}

TEST_F(DesignValidationTest, ASoundDesignIsUnchangedByteForByteAfterValidationAndSave) {
  // Sound by construction: validated until nothing more changes, then saved.
  Validate(design_);
  Validate(design_);
  Save(design_, "sound.QBD");
  DisposeDesign(design_);

  // This copy is opened and saved without validation, so whatever opening and saving change by
  // themselves is in both files and cannot be taken for the work of the validation.
  DesignRecord* plain = Open("sound.QBD");
  const std::string unvalidated = Save(plain, "plain.QBD");
  DisposeDesign(plain);
  DesignRecord* checked = Open("sound.QBD");
  Validate(checked);
  std::string validated = Save(checked, "validated.QBD");
  DisposeDesign(checked);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The files differ only in the two state bits of the design flags that a
  // save records and a read sets anew: modified (bit 0; the validation marks
  // the design changed) and text counters differ (bit 4).
  ASSERT_EQ(validated.size(), unvalidated.size());
  const size_t flags = kDesignBlockFileOffset + 36;
  EXPECT_EQ(uint8_t(validated[flags]) & ~0x88, uint8_t(unvalidated[flags]) & ~0x88);
  // The flag byte was compared above under its mask; copying it over lets the loop demand that no
  // other byte differs.
  validated[flags] = unvalidated[flags];
  std::string differences;
  for (size_t i = 0; i < validated.size(); ++i)
    if (validated[i] != unvalidated[i])
      differences += std::to_string(i) + ":" + std::to_string(uint8_t(unvalidated[i])) + "/" +
                     std::to_string(uint8_t(validated[i])) + " ";
  EXPECT_EQ(differences, "");
  // Read again, the two designs save to the same bytes, flags included.
  DesignRecord* a = Open("plain.QBD");
  const std::string plainAgain = Save(a, "plain2.QBD");
  DisposeDesign(a);
  DesignRecord* b = Open("validated.QBD");
  const std::string validatedAgain = Save(b, "validated2.QBD");
  DisposeDesign(b);
  EXPECT_TRUE(plainAgain == validatedAgain);
}

TEST_F(DesignValidationTest, ThePinTiesOfElementsThatMoveUpFollowThem) {
  // U3's elements become: a silk line of no extent, pad 1, pad 2.
  DesignObject* u3 = HandleAs<DesignObject>(board_.u3);
  DesignElement* elements = HandleAs<DesignElement>(u3->elements);
  // Copies are needed because the three slots are overwritten in turn. With the empty line in
  // front, the pads become elements 2 and 3, and the ties below are set to match; element numbers
  // count from 1.
  const DesignElement pad1 = elements[0], pad2 = elements[1];
  DesignElement line = elements[2];
  line.param[1] = 0;
  elements[0] = line;
  elements[1] = pad1;
  elements[2] = pad2;
  GetNetTie(2, GetNet(design_->netStore, board_.n2))->element = 2;
  GetNetTie(2, GetNet(design_->netStore, board_.n3))->element = 3;
  Validate(design_);
  // The block has lost an element, so the object is fetched from its handle again rather than
  // through the pointer taken before the run.
  u3 = HandleAs<DesignObject>(board_.u3);
  ASSERT_EQ(u3->elementCount, 2);
  // Dropping element 1 moves each pad up by one, so N2's tie goes from 2 to 1 and N3's from 3 to
  // 2. The unary plus passes the field's value instead of a reference to it.
  EXPECT_EQ(+GetNetTie(2, GetNet(design_->netStore, board_.n2))->element, 1u);
  EXPECT_EQ(+GetNetTie(2, GetNet(design_->netStore, board_.n3))->element, 2u);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design_), "");
}

// A net whose pins nothing joins (as an earlier version's engineering change
// left one: N1's trace from U1's pin 2 to U2's pin 1 gone) keeps them through
// the validation's net step, joined by a rat line, where the step deleted
// them and the net without a word.
TEST_F(DesignValidationTest, PinsThatNothingJoinsStayInTheirNetJoinedByARatLine) {
  NetRecord* n1 = GetNet(design_->netStore, board_.n1);
  // Starting from 0, NextUsedElement puts the index of the first used link in l; N1 has just that
  // one trace, and deleting it leaves both pins without a connection.
  int32_t l = 0;
  ASSERT_TRUE(NextUsedElement(n1->links, &l, nullptr));
  DeleteLink(n1, l, 0);
  ASSERT_EQ(connectivity_check::JoinedNets(design_).at("N1"), "U1.2 U2.1 apart (0 rat, 0 trace, 0 via)");
  // 0x04 is bit 5, the net step alone. It lies outside the 0xA0 mask, so Validate expects no
  // question.
  const uint8_t kNetStep[4] = {0x04, 0, 0, 0};
  Validate(design_, kNetStep);
  EXPECT_EQ(connectivity_check::JoinedNets(design_),
            (std::map<std::string, std::string>{{"N1", "U1.2 U2.1 joined (1 rat, 0 trace, 0 via)"},
                                                {"N2", "U1.1 U3.1 joined (0 rat, 1 trace, 0 via)"},
                                                {"N3", "U2.2 U3.2 joined (0 rat, 1 trace, 0 via)"}}));
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design_), "");
}

}  // namespace
