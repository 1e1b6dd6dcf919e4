// The real board editor under scripts, through the File menu: the board's
// state exported as an ECO file; the board's own export imported again
// changes nothing; a file of changes applied with an error in it, kept or
// reverted (the design file comes back byte for byte); automatic thermals
// after the import under the option's switch; and the board's leg of the
// round trip with the schematic editor, through the files of
// tests/fixtures/eco.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/EcoContext.h"
#include "platform/core/Resources.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/board/support/EcoBoards.h"
#include "tests/board/support/ScriptedRun.h"
#include "tests/support/EcoFileBytes.h"

namespace {

using testing_platform::ReadWholeFile;

class EcoScriptTest : public board_script::BoardScriptTest {
 protected:
  // The small ECO board in place of the fixture board, saved as board.QBD;
  // its own state as a file says it.
  void SetUp() override {
    BoardScriptTest::SetUp();
    SaveBoard("board.QBD", [this](DesignRecord* g) {
      eco_boards::Build(g);
      gCurrentDesign = g;
      own_ = eco_boards::FileOf(g);
    });
  }

  std::pair<int, std::string> Run(const std::string& script) { return BoardScriptTest::Run(script, {"board.QBD"}); }

  // The saved design's nets (net name -> pins) and its devices' references.
  std::map<std::string, std::string> SavedNets(std::string* references) {
    DesignRecord* g = scripted_run::OpenSavedDesign(scratch_, "board.QBD");
    if (!g) return {};
    *references = eco_boards::References(g);
    return eco_boards::NetPins(g);
  }

  // Changes with one error in them: a pin R1.9 that R1 does not have.
  eco_boards::EcoFile Changes() {
    eco_boards::EcoFile file = own_;
    file.Rename("R1", "R7");
    file.Remove("R2");
    file.RenameNet("SIG", "SIGNAL");
    file.connections.push_back({"GND", "R7", "9"});
    return file;
  }
  static constexpr const char* kImportChanges =
      "file \"changes.ECO\"\n"
      "dialog 166\n"
      "  expect-value 3 0\n"
      "  hit 1\n"
      "end\n"
      "dialog 303\n"
      "  expect-text 3 \"*Unable to add pin to net GND at R7.9\"\n"
      "  hit 2\n"
      "end\n";
  static constexpr const char* kQuestion =
      "All ECO Updates were not implemented because of errors. Do you wish to Revert or Keep the "
      "changes?";

  eco_boards::EcoFile own_;
};

TEST_F(EcoScriptTest, ExportThenImportTheOwnExportChangesNothing) {
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "expect-item 2231 enabled\n"
          "file \"board.ECO\"\n"
          "choose 2231\n"
          "expect-file \"board.ECO\"\n"
          "# the exported flag is kept with the design: saved first\n"
          "command 2205\n"
          "expect-item 2205 disabled\n"
          "file \"board.ECO\"\n"
          "dialog 166\n"
          "  expect-hidden 5\n"
          "  hit 1\n"
          "end\n"
          "choose 2253\n"
          "expect-message \"The ECO file and the design agree: nothing was changed.\"\n"
          "expect-item 2205 disabled\n"
          "quit\n");
  EXPECT_EQ(code, 0) << errors;
  EcoContext read{};
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("board.ECO"), &spec);
  ASSERT_EQ(ReadEcoFile(&spec, &read, false), noErr);
  EXPECT_EQ(read.sourceKind, kEcoSourceBoard);
  EXPECT_EQ(CountEcoComponentNames(&read), 4);
  EXPECT_EQ(LastEcoAttributeIndex(read.connections), 6);
  DisposeEcoContext(&read);
}

// An export chosen where the file cannot be written (a link into a folder
// that does not exist) names the file and why, writes nothing and leaves
// the design unmarked.
TEST_F(EcoScriptTest, AnExportThatCannotBeWrittenNamesTheFile) {
  std::filesystem::create_symlink(scratch_.File("missing/board.ECO"), scratch_.File("board.ECO"));
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "file \"board.ECO\"\n"
          "choose 2231\n"
          "expect-message \"\\\"" +
          scratch_.File("board.ECO") +
          "\\\" could not be written. The file was not found.\"\n"
          "expect-no-file \"missing\"\n"
          "expect-item 2205 disabled\n"
          "close 264\n"
          "quit\n");
  EXPECT_EQ(code, 0) << errors;
}

TEST_F(EcoScriptTest, ChangesKeptAreSaved) {
  ASSERT_TRUE(Changes().Write(scratch_.File("changes.ECO")));
  auto [code, errors] = Run(std::string(kImportChanges) +
                            "dialog 303\n"
                            "  expect-text 3 \"" +
                            kQuestion +
                            "\"\n"
                            "  hit 1\n"
                            "end\n"
                            "choose 2253\n"
                            "command 2205\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  std::string references;
  const auto nets = SavedNets(&references);
  EXPECT_EQ(references, "C1 R7 U1");
  EXPECT_EQ(nets,
            (std::map<std::string, std::string>{{"GND", "R7.1 C1.2"}, {"SIGNAL", "R7.2 U1.1"}, {"VCC", "U1.2 C1.1"}}));
}

// The import says what it changed, in a note and in the session log.
TEST_F(EcoScriptTest, TheImportSaysWhatItChanged) {
  eco_boards::EcoFile file = own_;
  file.Rename("R2", "R9");
  file.RenameNet("SIG", "OUT");
  ASSERT_TRUE(file.Write(scratch_.File("changes.ECO")));
  auto [code, errors] =
      Run("file \"changes.ECO\"\n"
          "dialog 166\n"
          "  hit 1\n"
          "end\n"
          "choose 2253\n"
          "expect-message \"ECO changes: R2 -> R9; net SIG renamed OUT.\"\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  std::string references;
  const auto nets = SavedNets(&references);
  EXPECT_EQ(references, "C1 R1 R9 U1");
  EXPECT_EQ(nets.count("OUT"), 1u);
  const std::string log = ReadWholeFile(scratch_.File("board_Log.txt"));
  EXPECT_NE(log.find("ECO: R2 -> R9"), std::string::npos) << log;
  EXPECT_NE(log.find("ECO: net SIG renamed OUT"), std::string::npos) << log;
}

TEST_F(EcoScriptTest, ChangesRevertedLeaveTheDesignFileAsItWas) {
  const std::string before = ReadWholeFile(scratch_.File("board.QBD"));
  ASSERT_TRUE(Changes().Write(scratch_.File("changes.ECO")));
  auto [code, errors] = Run(std::string(kImportChanges) +
                            "dialog 303\n"
                            "  hit 2\n"
                            "end\n"
                            "choose 2253\n"
                            "expect-window 264 1\n"
                            "# the design that came back is marked changed: not saved\n"
                            "dialog 260\n"
                            "  hit 2\n"
                            "end\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(ReadWholeFile(scratch_.File("board.QBD")), before);
  std::string references;
  const auto nets = SavedNets(&references);
  EXPECT_EQ(references, "C1 R1 R2 U1");
  EXPECT_EQ(nets.count("SIG"), 1u);
}

TEST_F(EcoScriptTest, AnUnsavedDesignIsNotExported) {
  auto [code, errors] =
      Run("command 2201\n"
          "expect-window 264 2\n"
          "choose 2231\n"
          "expect-no-file \"Untitled 1.ECO\"\n"
          "close 264\n"
          "quit\n");
  EXPECT_EQ(code, 0) << errors;
}

TEST_F(EcoScriptTest, AutomaticThermalsFollowTheOption) {
  // GND names data layer 8 (the pads' layer stays the copper layer):
  // with the option on, the import places thermals for GND's pins.
  ASSERT_TRUE(own_.Write(scratch_.File("own.ECO")));
  DesignRecord* g = scripted_run::OpenSavedDesign(scratch_, "board.QBD");
  ASSERT_NE(g, nullptr);
  Str255 label;
  CToPStr("GND", label);
  InternNameEntry(label, &g->dataLayerNames[5], g->labelPool);
  g->layerAttributes[5] = 3;
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("board.QBD"), &spec);
  ASSERT_TRUE(SaveDesignFile(g, &spec));
  DisposeDesign(g);
  auto [code, errors] =
      Run("file \"own.ECO\"\n"
          "dialog 166\n"
          "  expect-value 4 0\n"
          "  toggle 4\n"
          "  hit 1\n"
          "end\n"
          "choose 2253\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  g = scripted_run::OpenSavedDesign(scratch_, "board.QBD");
  ASSERT_NE(g, nullptr);
  int thermals = 0;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
    for (int32_t k = 1; k <= HandleAs<DesignObject>(h)->elementCount; ++k)
      if (const DesignElement* e = ObjectElement(h, k); e && e->kind >= 40 && e->layer == 6) ++thermals;
  EXPECT_EQ(thermals, 2) << "R1.1 and C1.2";
}

// The middle leg of the round trip with the schematic editor (tests/programs,
// CircuitEditorRunTest): the project's ECO file (tests/fixtures/eco/
// PROJECT.ECO) imported into an empty board and saved; the board opened
// again, R2 relabelled R9 in Device Attributes (a click on its pad, as a
// person points at it) and the net OUT renamed OUTPUT in Net Data (found
// with Find), and the board exported: the file the schematic editor's run
// imports back (tests/fixtures/eco/BOARD.ECO).
class EcoRoundTripScriptTest : public board_script::BoardEditorRunTest {
 protected:
  // Net name -> its pins sorted ("R1.1 R2.1").
  static std::map<std::string, std::string> SortedNetPins(DesignRecord* g) {
    std::map<std::string, std::string> nets = eco_boards::NetPins(g);
    for (auto& [name, pins] : nets) {
      std::vector<std::string> each;
      for (size_t at = 0; at < pins.size();) {
        const size_t end = std::min(pins.find(' ', at), pins.size());
        each.push_back(pins.substr(at, end - at));
        at = end + 1;
      }
      std::sort(each.begin(), each.end());
      pins.clear();
      for (const std::string& p : each) pins += (pins.empty() ? "" : " ") + p;
    }
    return nets;
  }
  // Where a person clicks a design point in the window as the tests save it
  // (no rulers, one pixel per 10 units), scrolled to the saved view origin.
  static std::string RoundTripPixel(Point p, Point origin) {
    return std::to_string((p.h - origin.h) / 10 + 50) + " " + std::to_string((p.v - origin.v) / 10 + 37);
  }
};

TEST_F(EcoRoundTripScriptTest, AProjectsEcoImportedChangedAndExportedIsTheSchematicsFixture) {
  // An empty board with every layer shown, at one pixel per 10 units.
  SaveBoard("board.QBD", [](DesignRecord* g) {
    std::memset(g->visibleLayers, 0xFF, 4);
    g->viewScale = 10;
  });
  testing_platform::WriteWholeFile(scratch_.File("PROJECT.ECO"),
                                   ReadWholeFile(testing_platform::FixturePath("eco/PROJECT.ECO")));
  auto [imported, importErrors] =
      scripted_run::RunBoardEditorScript(scratch_,
                                         "file \"PROJECT.ECO\"\n"
                                         "dialog 166\n"
                                         "  hit 1\n"
                                         "end\n"
                                         "choose 2253\n"
                                         "# R2 found by its label: the window scrolls to it (the import places\n"
                                         "# its parts from 18000 down)\n"
                                         "dialog 137\n"
                                         "  hit 4\n"
                                         "  paste 7 \"R2\"\n"
                                         "  hit 1\n"
                                         "end\n"
                                         "choose 3701\n"
                                         "command 2205\n"
                                         "quit\n",
                                         {"board.QBD"}, "eco");
  ASSERT_EQ(imported, 0) << importErrors;
  Point pad{}, origin{};
  {
    DesignRecord* g = scripted_run::OpenSavedDesign(scratch_, "board.QBD");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(SortedNetPins(g),
              (std::map<std::string, std::string>{
                  {"IN", "R1.1 R2.1"}, {"MID", "R1.2 R2.2"}, {"OUT", "R3.1 R4.1"}, {"RET", "R3.2 R4.2"}}));
    Handle r2 = 0;
    for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
      if (eco_boards::ReferenceOf(g, h) == "R2") r2 = h;
    ASSERT_NE(r2, Handle(0));
    ASSERT_NE(ObjectElement(r2, 1), nullptr);
    pad = ObjectElement(r2, 1)->point;
    origin = g->viewOrigin;
    ASSERT_TRUE(pad.h >= origin.h && pad.h < origin.h + 7000 && pad.v >= origin.v && pad.v < origin.v + 5000)
        << "the window shows R2 at " << pad.v << "," << pad.h << " from " << origin.v << "," << origin.h;
    DisposeDesign(g);
  }
  auto [code, errors] =
      scripted_run::RunBoardEditorScript(scratch_,
                                         "expect-window 264 1\n"
                                         "# R2's first pad (on the current layer, the common pads'), relabelled R9\n"
                                         "click 264 " +
                                             RoundTripPixel(pad, origin) +
                                             "\n"
                                             "dialog 133\n"
                                             "  paste 4 \"R9\"\n"
                                             "  hit 1\n"
                                             "end\n"
                                             "choose 2342\n"
                                             "# the net OUT found by its name, renamed OUTPUT\n"
                                             "dialog 137\n"
                                             "  hit 5\n"
                                             "  paste 7 \"OUT\"\n"
                                             "  hit 1\n"
                                             "end\n"
                                             "choose 3701\n"
                                             "dialog 520\n"
                                             "  paste 9 \"OUTPUT\"\n"
                                             "  hit 1\n"
                                             "end\n"
                                             "choose 2341\n"
                                             "file \"BOARD.ECO\"\n"
                                             "choose 2231\n"
                                             "expect-file \"BOARD.ECO\"\n"
                                             "# the exported flag is kept with the design\n"
                                             "command 2205\n"
                                             "quit\n",
                                         {"board.QBD"}, "eco");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = scripted_run::OpenSavedDesign(scratch_, "board.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(SortedNetPins(g),
            (std::map<std::string, std::string>{
                {"IN", "R1.1 R9.1"}, {"MID", "R1.2 R9.2"}, {"OUTPUT", "R3.1 R4.1"}, {"RET", "R3.2 R4.2"}}));
  EXPECT_EQ(eco_bytes::WithoutTime(ReadWholeFile(scratch_.File("BOARD.ECO"))),
            ReadWholeFile(testing_platform::FixturePath("eco/BOARD.ECO")));
}

}  // namespace
