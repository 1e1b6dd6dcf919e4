// The real board editor under scripts: Utilities > "Resequence Ref.
// Designators..." renumbers the references of the selection fixture board by
// position, appends the WAS-IS report and saves when asked; File > "Get Prefs
// from Design File..." takes another design's settings; Verify Current Design
// puts a stray pad point back inside its pad. The saved designs are read back
// here.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "board/database/records/BoardPredicates.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "tests/board/support/BoardScriptFixture.h"

namespace {

using testing_platform::ReadWholeFile;

class DesignServicesScriptTest : public board_script::BoardScriptTest {
 protected:
  // The fixture board again, its parts called U7, U3 and U12 (U1 at the top
  // left, U2 to its right, U3 below U1).
  void SaveRenamedBoard() {
    SaveBoard("board.QBD", [](DesignRecord* g) {
      selection_fixture::Build(g);
      const char* names[] = {"U7", "U3", "U12"};
      Str255 name;
      for (TextRecord* t = g->textListHead; t; t = t->next)
        if (t->stored.pinNode == kTextRefDes && t->stored.objectIndex >= 1 && t->stored.objectIndex <= 3) {
          CToPStr(names[t->stored.objectIndex - 1], name);
          InternTextString(name, t, g->labelPool);
          InternNameEntry(name, &HandleAs<DesignObject>(Object(g, t->stored.objectIndex))->refDes, g->labelPool);
        }
    });
  }
  static std::string Reference(DesignRecord* g, int16_t number) {
    Str255 s;
    GetNameEntryPString(HandleAs<DesignObject>(Object(g, number))->refDes, g->labelPool, s);
    return PStrToString(s);
  }
  static std::string ReferenceText(DesignRecord* g, int16_t number) {
    for (TextRecord* t = g->textListHead; t; t = t->next)
      if (t->stored.pinNode == kTextRefDes && t->stored.objectIndex == number) {
        Str255 s;
        GetTextString(t, g->labelPool, s);
        return PStrToString(s);
      }
    return "none";
  }
};

TEST_F(DesignServicesScriptTest, ResequencingRenumbersReportsAndSaves) {
  SaveRenamedBoard();
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "dialog 614\n  hit 2\nend\n"
          "dialog 303\n"
          "  expect-text 3 \"This operation can not be undone directly. Do you wish to continue?\"\n"
          "  hit 1\n"
          "end\n"
          "dialog 303\n"
          "  expect-text 3 \"Do you wish to save the resequenced file now?\"\n"
          "  hit 1\n"
          "end\n"
          "file \"board.QBD\"\n"
          "choose 3712\n"
          "expect-file \"board.QBD.WIS\"\n"
          "quit\n",
          {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  // Tiles of 1000 swept row by row from the top left: U7 (top left), U3 (to
  // its right), then U12 two rows down.
  const std::string report = ReadWholeFile(scratch_.File("board.QBD.WIS"));
  EXPECT_TRUE(std::regex_match(report, std::regex("<\tCreated [^\r\n]+ WAS-IS  Reference Designators\r\n"
                                                  "U7\tU1\r\nU3\tU2\r\nU12\tU3\r\n"
                                                  "<\tEND WAS-IS data.\r\n")))
      << report;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  for (int16_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(Reference(g, n), "U" + std::to_string(n));
    EXPECT_EQ(ReferenceText(g, n), "U" + std::to_string(n));
  }
}

TEST_F(DesignServicesScriptTest, SettingsComeFromAnotherDesignThroughTheFileMenu) {
  Str255 name;
  CToPStr("other", name);
  DesignRecord* other = NewDesignRecord(name, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  other->toolLineWidth = 77;
  other->placeGridStep = 250;
  other->minimumAnnularRing = 9;
  CToPStr("INNER POWER", name);
  InternNameEntry(name, &other->dataLayerNames[4], other->labelPool);
  FSSpec spec = Spec("other.QBD");
  ASSERT_TRUE(SaveDesignFile(other, &spec));
  DisposeDesign(other);

  auto [code, errors] =
      Run("expect-window 264 1\n"
          "file \"other.QBD\"\n"
          "choose 2222\n"
          "choose 2205\n"
          "quit\n",
          {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(int32_t(g->toolLineWidth), 77);
  EXPECT_EQ(int32_t(g->placeGridStep), 250);
  EXPECT_EQ(int32_t(g->minimumAnnularRing), 9);
  Str255 label;
  GetNameEntryPString(g->dataLayerNames[4], g->labelPool, label);
  EXPECT_EQ(PStrToString(label), "INNER POWER");
  // The parts stay as they were.
  EXPECT_EQ(Reference(g, 1), "U1");
  EXPECT_NE(Object(g, 3), 0u);
}

// The CAD part list sorts the parts by reference designator in natural order:
// the board editor installs the sorting at start-up.
TEST_F(DesignServicesScriptTest, TheCadPartListComesSortedByReference) {
  SaveRenamedBoard();
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "file \"parts.PRT\"\n"
          "dialog 328\n  hit 4\n  hit 3\n  hit 1\nend\n"
          "choose 2242\n"
          "expect-file \"parts.PRT\"\n"
          "quit\n",
          {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  const std::string list = ReadWholeFile(scratch_.File("parts.PRT"));
  const size_t u3 = list.find("\tU3\t"), u7 = list.find("\tU7\t"), u12 = list.find("\tU12\t");
  ASSERT_NE(u3, std::string::npos) << list;
  ASSERT_NE(u7, std::string::npos) << list;
  ASSERT_NE(u12, std::string::npos) << list;
  EXPECT_LT(u3, u7) << list;
  EXPECT_LT(u7, u12) << list;
}

// Utilities > Verify Current Design with all its checks, then File > Save PCB
// Design: a pad of U1 whose point had strayed outside its bounds is saved
// with its point in their centre, and the pads whose points lay inside keep
// theirs.
TEST_F(DesignServicesScriptTest, VerifyingPutsAStrayPadPointBackInsideItsPad) {
  // Element index, bounds and point of each pad of U1 as saved.
  struct Pad {
    int32_t index;
    Rect bounds;
    Point point;
  };
  static std::vector<Pad> pads;
  pads.clear();
  SaveBoard("board.QBD", [](DesignRecord* g) {
    selection_fixture::Build(g);
    const DesignObject* u1 = HandleAs<DesignObject>(Object(g, 1));
    DesignElement* e = HandleAs<DesignElement>(u1->elements);
    for (int32_t i = 0; i < u1->elementCount; ++i)
      if (IsElementLayered(e[i].kind)) pads.push_back(Pad{i, e[i].bounds, e[i].point});
    ASSERT_GE(pads.size(), 2u);
    pads[0].point = Point{int16_t(pads[0].bounds.bottom + 200), int16_t(pads[0].bounds.right + 200)};
    e[pads[0].index].point = pads[0].point;
  });
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "dialog 518\n  expect-value 4 1\n  hit 1\nend\n"
          "choose 3704\n"
          "dialog 303\n  expect-text 3 \"Do you wish to purge Surplus Text?\"\n  hit 2\nend\n"
          "idle\n"
          "command 2205\n"
          "quit\n",
          {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  const DesignObject* u1 = HandleAs<DesignObject>(Object(g, 1));
  ASSERT_NE(u1, nullptr);
  const DesignElement* e = HandleAs<DesignElement>(u1->elements);
  const Rect& b = pads[0].bounds;
  EXPECT_EQ(e[pads[0].index].point.v, b.top + (b.bottom - b.top) / 2);
  EXPECT_EQ(e[pads[0].index].point.h, b.left + (b.right - b.left) / 2);
  for (size_t i = 1; i < pads.size(); ++i) {
    EXPECT_EQ(e[pads[i].index].point.v, pads[i].point.v) << i;
    EXPECT_EQ(e[pads[i].index].point.h, pads[i].point.h) << i;
  }
}

}  // namespace
