// The writer of the ASCII board database and the Save As branch that uses it:
// what each level writes, the forms of values, and output that does not
// reach the disk (a full volume, a failing write) told instead of hidden.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include <cstring>
#include <string>
#include <vector>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/exports/TextExport.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "tests/board/database/ascii/AsciiTestSupport.h"

namespace {

using ascii_test::WriteToString;

// Global so that the hook, a lambda without captures, can raise it; the test that uses it sets it
// to 0 first.
int gSpins = 0;

class AsciiWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShellHooks();
    ResetConnectivityHooks();
    InitTextRecordPool();
    InitTextStyles();
    ascii_test::InstallBareDesignHooks();
    gCurrentDesign = nullptr;
    // Made directly and not through the hook, so g_ is not current and an import in a test starts
    // without a current design.
    g_ = design_fixture::MakeBareDesign();
  }
  void TearDown() override {
    // An import may have left a design of its own current. The loop goes on until none is, which
    // relies on FreeBareDesign taking the freed design out of gCurrentDesign.
    design_fixture::FreeBareDesign(g_);
    while (gCurrentDesign) design_fixture::FreeBareDesign(gCurrentDesign);
    ResetShellHooks();
  }

  std::string Write(int16_t level = kAsciiMinimum) { return WriteToString(g_, level, scratch_); }

  // The lines of the text (without their CR LF).
  static std::vector<std::string> Lines(const std::string& text) {
    // Empty lines are kept: "a", two CR LF and "b" give "a", "" and "b". A CR LF at the very end
    // adds no further line, so back() is the last line written; a last piece without CR LF is
    // still returned.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
  // Compares whole lines, including the blank at their end, so a line with something extra after
  // the expected values does not pass.
  static bool HasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : Lines(text))
      if (l == line) return true;
    return false;
  }

  // A device with one pin in a net with a via and a trace with corners.
  void AddNetWithTrace(std::vector<TrackCorner> corners, TrackEnd end) {
    gCurrentDesign = g_;
    Handle object = NewObjectHeader(&g_->objectListHead, &g_->objectListTail);
    HandleAs<DesignObject>(object)->number = 1;
    DesignElement pad;
    SetElement(&pad, 60, 30, 0, 0, 1, 0, kRoundPadKind, 2, Point{0, 0}, Rect{-30, -30, 30, 30});
    AppendElement(object, &pad);
    NetRecord* net = NewNet(g_->netStore);
    StringToPStr("SIG", net->name);
    TieRecord* pin = InitTieRecord(net->ties);
    pin->kind = kTiePin;
    pin->object = object;
    pin->element = 1;
    TieRecord* via = InitTieRecord(net->ties);
    via->point = Point{100, 100};
    LinkRecord* link = InitLinkRecord(net->links);
    // The ties went into a new net's store, so the pin is tie 1 and the via tie 2. startPoint
    // stays as InitLinkRecord left it; the expected texts show it as [ 0 , 0 ].
    link->startTie = 1;
    link->endTie = 2;
    link->endPoint = Point{100, 100};
    link->start = end;
    link->end = end;
    if (!corners.empty()) {
      link->cornerCount = int16_t(corners.size());
      link->corners = NewHandleInZone(gApplicationZone, int32_t(corners.size()) * kCornerSize, false);
      std::memcpy(HandleData(link->corners), corners.data(), corners.size() * kCornerSize);
    }
    gCurrentDesign = nullptr;
  }

  TextRecord* AddText(const char* string, int16_t node, TextStyle* style = nullptr) {
    return design_fixture::AddText(g_, string, node, 0, 1, style, Rect{0, 0, 10, 10});
  }

  DesignRecord* g_ = nullptr;
  testing_platform::ScratchFolder scratch_;
};

TEST_F(AsciiWriter, AnEmptyDesignWritesTheFixedSectionsAndReadsBack) {
  std::string minimum = Write(kAsciiMinimum);
  std::vector<std::string> lines = Lines(minimum);
  // ASSERT and not EXPECT, because the checks below read the lines by index.
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "*QUORL_LAMINA_LAYOUT ");
  EXPECT_EQ(lines[1], "*CREATED: \"2024-03-07 @ 09:05\" ");
  EXPECT_EQ(lines[2], "*DOCVERSION 0 ");
  EXPECT_EQ(lines[3], "*DOCSERNUM 12345 ");
  EXPECT_EQ(lines[4], "*DOCFILEVERSION 818 ");
  EXPECT_EQ(lines[5], "*INDEXSERNUM 0 ");
  EXPECT_EQ(lines[6], "*FABTOOLS ");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "OFF 1 \"\" 0 ") << "an empty tool is written with the empty set";
  EXPECT_TRUE(HasLine(minimum, "*VIASTACKS ")) << "a design without via stacks";
  EXPECT_TRUE(HasLine(minimum, "*ROUTELAYERS 0 ")) << "no routing layer";
  EXPECT_EQ(lines.back(), "*END ");
  EXPECT_EQ(minimum.substr(minimum.size() - 2), "\r\n");

  // Standard and Minimum are the same; Robust adds the settings sections.
  EXPECT_EQ(Write(kAsciiStandard), minimum);
  std::string robust = Write(kAsciiRobust);
  for (const char* keyword : {"*WINDOWFRAME", "*MINLAND=", "*STATS", "DFLTDRILLLYR", "*COLORPREFS", "*LABELBUF"}) {
    EXPECT_EQ(minimum.find(keyword), std::string::npos) << keyword;
    EXPECT_NE(robust.find(keyword), std::string::npos) << keyword;
  }
  // Each design read is freed at once, so the second import does not run with the first design
  // still current.
  for (const std::string& text : {minimum, robust}) {
    EXPECT_EQ(ImportBoardAsciiBytes(text.data(), int32_t(text.size()), nullptr), noErr);
    design_fixture::FreeBareDesign(gCurrentDesign);
  }
}

TEST_F(AsciiWriter, ValuesAndTheirForms) {
  // Routing layers count from 0 in the bit set and from 1 in the text: bits 2 and 31 come out as 3
  // and 32.
  BitSet(g_->allowedTraceLayers, 2);
  BitSet(g_->allowedTraceLayers, 31);
  g_->viaStackMarker = 1;
  g_->viaStackCount = 1;
  g_->viaStackRects[0] = Rect{-1, -2, 3, 4};
  // Neighbouring values differ, so two swapped fields would show. Slot 4 is written as 5, and
  // flags count from 1 at the top bit, so 0x8001 becomes 1,16. The horizontal value goes first in
  // the text: Point{7, 8} gives [ 8 , 7 ].
  SetElement(&g_->viaStacks[0][4], 1, 2, 3, 4, 5, 0x8001, 6, 5, Point{7, 8}, Rect{9, 10, 11, 12});
  // Bit 0 is the switch and gives ON. The other bits stand for layers under their own number, so 3
  // and 32 are written unchanged, unlike the routing layers above.
  BitSet(g_->fabTools[1].bits, 0);
  BitSet(g_->fabTools[1].bits, 3);
  BitSet(g_->fabTools[1].bits, 32);
  design_fixture::Intern(g_, "Say \"hi\" \\o/", &g_->fabToolNames[1]);
  g_->designSerial = 0xFFFFFFFE;
  std::string text = Write();
  EXPECT_TRUE(HasLine(text, "*DOCSERNUM -2 ")) << "32-bit values are written signed";
  EXPECT_TRUE(HasLine(text, "*ROUTELAYERS 3 32 "));
  EXPECT_TRUE(HasLine(text, "ON 2 \"Say \\\"hi\\\" \\\\o/\" 3,32 "));
  EXPECT_TRUE(HasLine(text, "*VIASTACKS 1 STACKSINUSE 1 "));
  EXPECT_TRUE(HasLine(text, "VIASTACKDEF 1 [ -2 , -1 ] [ 4 , 3 ] "));
  EXPECT_TRUE(HasLine(text,
                      "5 PARAM1= 1 PARAM2= 2 PARAM3= 3 PARAM4= 4 PININDEX= 5 FLAGS= 1,16 "
                      "TYPEINDEX= 6 LAYER= 5 XYPT= [ 8 , 7 ] BOUNDS= [ 10 , 9 ] [ 12 , 11 ] "));
}

TEST_F(AsciiWriter, TextsTheirTypesFlagsAndStyles) {
  TextStyle* a = design_fixture::AddStyle(g_, 12, 0);
  // Style a serves two texts and b only one, so a is written first. The styles are headed 1 and 2,
  // but references count from 0: the text in style b carries TEXTSTYLEREF 1.
  TextStyle* b = design_fixture::AddStyle(g_, 20, kFaceBold | kFaceUnderline | kFaceShadow);
  TextRecord* net = AddText("N1", kTextNetName, a);
  SetTextFlag(net, kTextObjAttrib, true);
  AddText("plain", kTextFreeDrawing, a);
  // -9 has no keyword of its own: nothing is written after TEXTTYPE, and the line goes on with the
  // flags.
  TextRecord* odd = AddText("odd", -9, b);
  SetTextRotation(odd, 180);
  SetTextFlag(odd, kTextVector, true);
  SetTextFlag(odd, 10, true);  // bits 8..13 are not written
  std::string text = Write();
  // The most used style first, numbered 1; its texts carry no reference.
  EXPECT_NE(text.find("TEXTSTYLE= \r\n1 \"Arial\" 12 \r\nTEXTSTYLE= \r\n2 \"Arial\" 20 "
                      "BOLD,UNDERLINE,SHADOW \r\n"),
            std::string::npos);
  EXPECT_TRUE(HasLine(text,
                      "TEXTBOUNDS [ 0 , 0 ] [ 10 , 10 ] TEXTTYPE NETNAME= TEXTFLAGS OBJATTRIB "
                      "TEXTLAYER 1 TEXTVCTRLINEW 10 "));
  EXPECT_TRUE(HasLine(text,
                      "TEXTBOUNDS [ 0 , 0 ] [ 10 , 10 ] TEXTTYPE FREEDWGTEXT TEXTFLAGS TEXTLAYER "
                      "1 TEXTVCTRLINEW 10 "));
  EXPECT_TRUE(HasLine(text,
                      "TEXTBOUNDS [ 0 , 0 ] [ 10 , 10 ] TEXTTYPE TEXTFLAGS ROT= 180 VECTTEXT "
                      "TEXTLAYER 1 TEXTVCTRLINEW 10 TEXTSTYLEREF 1 "));
}

TEST_F(AsciiWriter, EqualStylesAreWrittenOnce) {
  TextStyle* a = design_fixture::AddStyle(g_, 14, 0);
  // A second record with the same size and face. The writer goes by content, so both texts share
  // style 1 and neither needs a reference.
  TextStyle* b = design_fixture::AddStyle(g_, 14, 0);
  AddText("one", kTextFreeDrawing, a);
  AddText("two", kTextFreeDrawing, b);
  std::string text = Write();
  EXPECT_NE(text.find("TEXTSTYLE= \r\n1 \"Arial\" 14 \r\n"), std::string::npos);
  EXPECT_EQ(text.find("TEXTSTYLE= \r\n2"), std::string::npos);
  EXPECT_EQ(text.find("TEXTSTYLEREF"), std::string::npos);
}

TEST_F(AsciiWriter, TracesWithAndWithoutCorners) {
  // The trace starts with width 10 and layer 3. The first corner repeats both and is written as a
  // bare point, the second changes the width to 12 and the flags to 2, the third only the layer to
  // 4.
  AddNetWithTrace({TrackCorner{Point{0, 50}, TrackEnd{10, 3, 0}}, TrackCorner{Point{50, 50}, TrackEnd{12, 3, 2}},
                   TrackCorner{Point{50, 80}, TrackEnd{12, 4, 2}}},
                  TrackEnd{10, 3, 0});
  std::string text = Write();
  // Each corner names only what differs from the values before it.
  EXPECT_NE(text.find("LNKSPT [ 0 , 0 ] W: 10 L: 3 *PTS [ 50 , 0 ] , W: 12 F: 2 [ 50 , 50 ] , "
                      "L: 4 [ 80 , 50 ] \r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("QTYOFPTS= 3 "), std::string::npos);

  // Robust: the start's flags and the link's bounds and reference on lines of their own.
  std::string robust = Write(kAsciiRobust);
  EXPECT_NE(robust.find("LNKSPT [ 0 , 0 ] W: 10 L: 3 F: 0 \r\nLNKBNDS "), std::string::npos);
}

TEST_F(AsciiWriter, ATraceWithoutCornersHasNoCornerList) {
  AddNetWithTrace({}, TrackEnd{10, 3, 0});
  NetRecord* net = GetNet(g_->netStore, 1);
  // Shows what follows the end of the first link: at Standard the next *WIRE goes on in the same
  // line, with this link's start tie as VS: 2.
  LinkRecord* second = InitLinkRecord(net->links);
  second->startTie = 2;
  second->endTie = 1;
  std::string text = Write(kAsciiStandard);
  EXPECT_NE(text.find("QTYOFPTS= 0 \r\nLNKSPT [ 0 , 0 ] W: 10 L: 3 *WIRE VS: 2 \r\n"), std::string::npos)
      << "at Standard the next record follows on the line";
  EXPECT_EQ(text.find("*PTS"), std::string::npos);
}

TEST_F(AsciiWriter, APinTieWithoutItsDeviceIsReportedAsADetachedTrack) {
  AddNetWithTrace({}, TrackEnd{10, 3, 0});
  NetRecord* net = GetNet(g_->netStore, 1);
  TieRecord* pin = GetNetTie(1, net);
  // The tie keeps its kind kTiePin but loses the device. The writer reports its point, vertical 40
  // and horizontal 30, and still writes it, in the form of a via, so the link has a tie to refer
  // to.
  pin->object = 0;
  pin->point = Point{40, 30};
  std::string text = Write();
  EXPECT_EQ(DefaultHookReports(),
            std::vector<std::string>{"Detached track at  H: 30 V: 40 . \r\nPlease note it and repair."});
  EXPECT_TRUE(HasLine(text, "PINCONN VSTACKREF= 0 VIAREF= 1 VIAXYPT= [ 30 , 40 ] THERMTABS= 1,5,9,13 "));
  // The unary plus makes a plain value of the field, so EXPECT_EQ does not have to bind a
  // reference to it.
  EXPECT_EQ(+(pin->object), 0u) << "the design itself is not changed";
}

TEST_F(AsciiWriter, TheBusyCursorTurnsPerComponentTextNetAndLink) {
  AddNetWithTrace({}, TrackEnd{10, 3, 0});
  AddText("t", kTextFreeDrawing);
  gSpins = 0;
  gDatabaseHooks.shell.idleSpinCursor = [] { ++gSpins; };
  Write();
  // One component, one text, one net and one link: 1 + 1 + 1 + 1 = 4.
  EXPECT_EQ(gSpins, 4);
}

TEST_F(AsciiWriter, AWriteThatFailsMakesTheWriterFail) {
  // A file opened read-only: every write fails.
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("locked.ASC"), &spec);
  testing_platform::WriteWholeFile(scratch_.File("locked.ASC"), "");
  int16_t file = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &file), noErr);
  // The large budget rules out lines skipped for want of room, so the failure can come only from
  // the write itself.
  BeginTextExport(file, int64_t(1) << 40);
  EXPECT_FALSE(WriteBoardAscii(g_, kAsciiRobust));
  EXPECT_FALSE(TextExportComplete());
  EXPECT_EQ(+(gTextExport.firstError), kErrAccessDenied);
  FSClose(file);

  // A file whose writes fail, as on a disk that fills up.
  FSSpec full;
  FSMakeFSSpecFromPath(scratch_.File("full.ASC"), &full);
  testing_platform::WriteWholeFile(scratch_.File("full.ASC"), "");
  ASSERT_EQ(FSpOpenDF(&full, fsWrPerm, &file), noErr);
  {
    // The block ends the failing writes before the file is closed. gTextExport still holds the
    // first error afterwards, so it is checked outside.
    testing_platform::FailingWrites failing(0, true);
    BeginTextExport(file, int64_t(1) << 40);
    EXPECT_FALSE(WriteBoardAscii(g_, kAsciiMinimum));
  }
  EXPECT_EQ(+(gTextExport.firstError), kErrDiskFull);
  FSClose(file);
}

TEST_F(AsciiWriter, ExportingWritesTheFileOrTellsThatItIsIncomplete) {
  std::string expected = Write(kAsciiRobust);
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("board.ASC"), &spec);
  {
    // Stands in for the free space of the volume, from which the export takes its budget; 2^30
    // bytes are ample for the text.
    testing_platform::FixedFreeBytes room(int64_t(1) << 30);
    EXPECT_EQ(ExportBoardAscii(g_, &spec, kAsciiRobust), noErr);
  }
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("board.ASC")), expected);
  EXPECT_TRUE(DefaultHookAlerts().empty());
  EXPECT_EQ(PStrToString(gTextExport.exportName), "board.ASC");

  // A full volume: lines are skipped while the budget is below 1024 bytes;
  // the user is told, and the file is left as it was.
  testing_platform::WriteWholeFile(scratch_.File("board.ASC"), "old contents");
  {
    testing_platform::FixedFreeBytes room(4000);
    EXPECT_EQ(ExportBoardAscii(g_, &spec, kAsciiRobust), kErrCancelled);
  }
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kAsciiOutputIncomplete});
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("board.ASC")), "old contents");
  EXPECT_GT(+(gTextExport.failedWrites), 0);
  // A line goes out only while at least 1024 bytes of the budget remain, so at most 4000 - 1024 =
  // 2976 bytes are written before the last line, which adds no more than kTextLineMax.
  EXPECT_LE(+(gTextExport.written), 4000 - 1024 + kTextLineMax);
  // No temporary file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path()))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
}

TEST_F(AsciiWriter, ALongFileNameIsCutAfterAsking) {
  std::string name = "a-file-name-of-forty-characters-long.ASC";
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File(name), &spec);
  // The 40 characters of the name are cut to 29 for the question. Declining ends the export before
  // a file is made, as the check of FSpExists shows.
  EXPECT_EQ(ExportBoardAscii(g_, &spec, kAsciiMinimum), kErrCancelled) << "the default answer: NO";
  EXPECT_EQ(DefaultHookQuestions(), std::vector<std::string>{"The number of characters has been reduced to * "
                                                             "a-file-name-of-forty-characte * for this operation. Do "
                                                             "you wish to continue?"});
  EXPECT_FALSE(FSpExists(&spec));
  // The answer 1 lets the export go on. The file is then found under spec, while exportName holds
  // the cut form.
  gDatabaseHooks.shell.confirmAlert = [](ConstStringPtr, ConstStringPtr, ConstStringPtr) -> int16_t { return 1; };
  EXPECT_EQ(ExportBoardAscii(g_, &spec, kAsciiMinimum), noErr);
  EXPECT_TRUE(FSpExists(&spec));
  EXPECT_EQ(PStrToString(gTextExport.exportName), "a-file-name-of-forty-characte");
}

}  // namespace
