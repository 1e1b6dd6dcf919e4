// The real photoplotter, run headless under scripts: it starts with the
// design-open dialog, opens design files and ASCII databases, compiles its
// aperture table, takes its options and writes the Gerber files of a
// design's tools, which gerbv then reads. Each run has a scratch folder of
// its own for its files, its home and its configuration folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/files/DesignFile.h"
#include "board/database/records/DesignRecords.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/ReportFixture.h"
#include "tests/board/support/RoutingBoards.h"
#include "tests/board/support/ScriptedRun.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ScriptedRun.h"

#ifndef QUORL_PHOTOPLOTTER
#define QUORL_PHOTOPLOTTER "photoplotter"
#endif

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

struct RunResult {
  int exitCode = -1;
  std::string errors;
};

// Runs the photoplotter on a script in the scratch folder, with a home and a
// configuration folder of its own.
RunResult RunScript(const ScratchFolder& scratch, const std::string& script, const QStringList& arguments = {}) {
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_PHOTOPLOTTER, scratch, script, arguments, "pp");
  return RunResult{code, errors};
}

// The report board (tests/board/support/ReportFixture.h) with three
// fabrication tools: 1 the pads of layers 2 and 3, 2 the top traces of layer
// 5, 3 the bottom pads of layer 21. Saved as a design file, or as an ASCII
// database; or (asReports) as the reports' tests have it.
void SaveBoard(const std::string& path, bool ascii, bool asReports = false) {
  const char* file = asReports ? "reports.QBD" : "board.QBD";
  auto fill = [&](DesignRecord* g) {
    report_fixture::BuildBoard(g, file, true);
    if (asReports) return;
    // The reports read only the first size of the oblong pads; a film needs
    // both.
    for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
      DesignObject* o = HandleAs<DesignObject>(h);
      DesignElement* e = HandleAs<DesignElement>(o->elements);
      for (int32_t i = 0; i < o->elementCount; ++i)
        if (e[i].kind >= 2 && e[i].kind <= 6 && e[i].param[2] == 0) e[i].param[2] = e[i].param[0];
    }
    std::memset(g->fabTools, 0, sizeof g->fabTools);
    const std::vector<std::vector<int>> tools = {{2, 3}, {5}, {21}};
    for (size_t t = 0; t < tools.size(); ++t) {
      BitSet(g->fabTools[t].bits, 0);
      for (int layer : tools[t]) BitSet(g->fabTools[t].bits, layer);
    }
  };
  if (!ascii) return scripted_run::SaveBuiltDesign(path, file, fill);
  scripted_run::WithBuiltDesign(file, fill, [&](DesignRecord* g) {
    FSSpec spec;
    FSMakeFSSpecFromPath(path, &spec);
    EXPECT_EQ(ExportBoardAscii(g, &spec, 0), noErr);
  });
}

// gerbv's complaints about a Gerber file ("" when it reads it cleanly).
std::string GerbvComplaints(const std::string& path) {
  QProcess gerbv;
  // gerbv reads its numeric options by the locale; ours are written by the C rules.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C");
  gerbv.setProcessEnvironment(env);
  gerbv.start("gerbv",
              {"-x", "png", "-o", QString::fromStdString(path + ".png"), "--dpi=200", QString::fromStdString(path)});
  if (!gerbv.waitForFinished(60000)) return "gerbv did not finish";
  std::string errors = gerbv.readAllStandardError().toStdString();
  if (gerbv.exitCode() != 0) errors += " (exit code " + std::to_string(gerbv.exitCode()) + ")";
  return errors;
}

// The answers of "Generate Gerber Plot ": the aperture wheel is fine, the
// origin as it is, the tools the design enables, texts in one pass, the first
// file's name.
std::string GenerateAnswers(const std::string& firstFile) {
  return "dialog 303\n  hit 1\nend\n"
         "dialog 405\n  hit 1\nend\n"
         "dialog 506\n  hit 1\nend\n"
         "dialog 303\n  hit 1\nend\n"
         "file \"" +
         firstFile + "\"\n";
}

TEST(Photoplotter, StartsWithTheOpenDialogAndItsMenusWithoutADesign) {
  ScratchFolder scratch;
  RunResult r = RunScript(scratch,
                          "file-cancel\n"
                          "expect-no-window 264\n"
                          "expect-item 5201 disabled\n"
                          "expect-item 5209 disabled\n"
                          "expect-item-text 5203 \"Terse Code Format\"\n"
                          "expect-item-text 2202 \"Open Lamina File...\"\n"
                          "expect-item 2201 disabled\n"
                          // The board code's items have no design to work on.
                          "expect-item 2511 disabled\n"
                          "expect-item 3701 disabled\n"
                          "expect-item 2237 disabled\n"
                          "expect-item 5207 checked\n"
                          "expect-no-item 2401\n"
                          "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // The session log of the photoplotter has its own name.
  EXPECT_TRUE(std::filesystem::exists(scratch.File("home/.config/quorl-suite/Quorl/Gbr_logfile.txt"))) << r.errors;
}

TEST(Photoplotter, ADesignOnTheCommandLineOpensWithoutTheDialog) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("board.QBD"), false);
  RunResult r = RunScript(scratch,
                          "expect-window 264 1\n"
                          "expect-title 264 \"board.QBD\"\n"
                          "quit\n",
                          {"board.QBD"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// What the photoplotter's items do that shows nothing, in its words (with a
// device's pad clicked too).
const std::vector<scripted_run::QuietItem> kQuietWithADesign = {
    {2701, "Custom % applies the window's custom zoom, which is the zoom it has (Normal) until one is set"},
    {2705, "Normal: the window is at Normal already"},
    {5210, "Print Current Aperture Table checks the print record against the current printer and prints no page"},
};

// The items no state of the photoplotter enables, and why.
const std::vector<scripted_run::NeverEnabledItem> kNeverEnabledInThePhotoplotter = {
    {2201, "New PCB Design: the photoplotter plots designs, it makes none"},
    {2321, "Paste: the photoplotter does not edit designs; nothing can be pasted into one"},
    {2351, "Copy > To Internal: a copy would fill a scrap that nothing in the photoplotter reads"},
    {2352, "Copy > To External: the same"},
    {2514, "Show Page Breaks shows the pages of a printer set up with Printer Setup, which the photoplotter lacks"},
    {2567, "Background Image > None: the board code keeps the background images off in every state"},
    {2568, "Background Image > Image 1: the same"},
    {2569, "Background Image > Image 2: the same"},
    {2570, "Background Image > Image 3: the same"},
    {2571, "Background Image > Image 4: the same"},
    {2566,
     "Move device to grid moves the footprint of a footprint editor, and the photoplotter opens none: it opens "
     "board designs only (no library channel, so no footprint to edit)"},
};

// The pads' layer made current (its cell of the status bar), then U1's first
// pad clicked with the selection tool: U1 selected, its pad current.
const std::string kClickPadSteps =
    "click 264 446 26\n"
    "click 264 150 137\n";

// The menu audits of the whole program, with the design window in front and
// with no window open: every item the menus show enabled is chosen (what it
// asks cancelled); none answers that it is not available in this version,
// and each shows what it did (a dialog, a message, a drawing, a changed
// menu) but the quiet ones above. Close, Close All and Exit are left out:
// they end the window audited. Each item of the design window is chosen in
// the design as it was opened (closed unsaved after the item before, and
// opened again), so that what one item changed cannot hide the next: the
// design plotted, then a device's pad clicked in it (Move Datum to selected
// node) in a main window small enough for the 33 % and 20 % scales.
TEST(Photoplotter, EveryEnabledItemActsWithADesignAndWithoutOne) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("board.QBD"), false);
  SaveBoard(scratch.File("reports.QBD"), false, true);
  scripted_run::SaveBuiltDesign(scratch.File("clicked.QBD"), "clicked.QBD", [](DesignRecord* g) {
    routing_boards::BuildColumns(g, 1);
    g->rulersShown = 0;
    g->windowFrame = Rect{10, 10, 600, 800};
  });
  // In a small main window, every item chosen with U1's first pad clicked;
  // the click changes nothing: closing asks nothing.
  const std::string withAPadClicked =
      "main-window-size 600 400\nfile \"clicked.QBD\"\nchoose 2202\n" + kClickPadSteps +
      scripted_run::AuditMenusStep(264, {2203, 2204, 2218}, kQuietWithADesign,
                                   scripted_run::ReopenDesignSteps("clicked.QBD") + kClickPadSteps) +
      "choose 2203\n";
  RunResult r = RunScript(scratch,
                          "expect-window 264 1\n" +
                              scripted_run::AuditMenusStep(264, {2203, 2204, 2218}, kQuietWithADesign,
                                                           scripted_run::ReopenDesignSteps("board.QBD")) +
                              "# the design as it was opened: closing asks nothing\n"
                              "choose 2203\n"
                              "expect-no-window 0\n" +
                              scripted_run::AuditMenusStep(0, {2218}) + withAPadClicked +
                              "# devices selected by Find: Delete has them to delete\n"
                              "file \"reports.QBD\"\n"
                              "choose 2202\n"
                              "expect-window 264 1\n"
                              "dialog 137\n  hit 4\n  type 7 \"1\"\n  hit 9\n  hit 1\nend\n"
                              "choose 3701\n"
                              "# a device moved with an arrow key: Undo takes the move back\n"
                              "key 264 right\n"
                              "expect-item-text 2301 \"Undo Move\"\n"
                              "choose 2301\n"
                              "choose 2305\n"
                              "dialog 260\n  hit 2\nend\n"
                              "choose 2203\n" +
                              scripted_run::EveryItemEnabledStep(kNeverEnabledInThePhotoplotter) + "quit\n",
                          {"board.QBD"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.errors.find(".script:"), std::string::npos) << r.errors;
}

// Edit > Cut copies the selection and leaves it in the design (the
// photoplotter can neither paste nor undo): the selection is still there to
// delete, and closing asks nothing about saving. Copy > To Internal, To
// External and Paste, which do nothing here, are off with a selection and
// after the cut (they were on and did nothing when chosen).
TEST(Photoplotter, CutCopiesTheSelectionAndLeavesTheDesignAsItWas) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("reports.QBD"), false, true);
  const std::string copyAndPasteOff =
      "expect-item 2351 disabled\n"
      "expect-item 2352 disabled\n"
      "expect-item 2321 disabled\n";
  RunResult r = RunScript(scratch,
                          "expect-window 264 1\n"
                          "# Find selects the devices whose references hold a 1\n"
                          "dialog 137\n  hit 4\n  type 7 \"1\"\n  hit 9\n  hit 1\nend\n"
                          "choose 3701\n"
                          "expect-item 2305 enabled\n" +
                              copyAndPasteOff +
                              "choose 2302\n"
                              "expect-item 2305 enabled\n" +
                              copyAndPasteOff +
                              "choose 2203\n"
                              "expect-no-window 264\n"
                              "quit\n",
                          {"reports.QBD"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// The top-left corner of R1's bounds in the design file and where each of its
// pads lies, as (h, v) pairs.
std::vector<int> R1Places(const std::string& path) {
  std::vector<int> places;
  scripted_run::WithSavedDesign(path, [&](DesignRecord* g) {
    for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
      const DesignObject* o = HandleAs<DesignObject>(h);
      unsigned char name[256];
      GetNameEntryPString(o->refDes, g->labelPool, name);
      if (PStrToString(name) != "R1") continue;
      places.insert(places.end(), {o->bounds.left, o->bounds.top});
      const DesignElement* e = HandleAs<DesignElement>(o->elements);
      for (int32_t i = 0; i < o->elementCount; ++i) places.insert(places.end(), {e[i].point.h, e[i].point.v});
    }
  });
  return places;
}

// R1, found with Utilities > Find... and moved three units right with the
// arrow keys, offers Edit > "Undo Move", which takes the last press back as
// the board editor's does: the design saved at the close question holds R1
// and its pads two units right of where they were, in both programs.
TEST(Photoplotter, UndoTakesBackAMoveOfTheArrowKeysAsTheBoardEditorDoes) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("reports.QBD"), false, true);
  std::filesystem::copy_file(scratch.File("reports.QBD"), scratch.File("editor.QBD"));
  const std::vector<int> before = R1Places(scratch.File("reports.QBD"));
  ASSERT_EQ(before.size(), 6u) << "R1's corner and two pads";
  const std::string script =
      "expect-window 264 1\n"
      "dialog 137\n  hit 4\n  type 7 \"R1\"\n  hit 1\nend\n"
      "choose 3701\n"
      "key 264 right\nkey 264 right\nkey 264 right\n"
      "expect-item-text 2301 \"Undo Move\"\n"
      "choose 2301\n"
      "dialog 260\n  hit 1\nend\n"
      "choose 2203\n"
      "quit\n";
  RunResult photo = RunScript(scratch, script, {"reports.QBD"});
  ASSERT_EQ(photo.exitCode, 0) << photo.errors;
  auto [code, errors] = scripted_run::RunBoardEditorScript(scratch, script, {"editor.QBD"});
  ASSERT_EQ(code, 0) << errors;
  std::vector<int> expected = before;
  for (size_t i = 0; i < expected.size(); i += 2) expected[i] += 2;  // each h
  EXPECT_EQ(R1Places(scratch.File("reports.QBD")), expected);
  EXPECT_EQ(R1Places(scratch.File("editor.QBD")), expected);
}

// An arrow key with nothing selected moves nothing, in the photoplotter as
// in the board editor: Edit > Undo stays off (it offered "Undo Move", which
// did nothing), closing asks nothing about saving, and the file is as it was.
TEST(Photoplotter, AnArrowKeyWithNothingSelectedOffersNoUndoAndChangesNothing) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("reports.QBD"), false, true);
  std::filesystem::copy_file(scratch.File("reports.QBD"), scratch.File("editor.QBD"));
  const std::string saved = ReadWholeFile(scratch.File("reports.QBD"));
  const std::string script =
      "expect-window 264 1\n"
      "key 264 right\nkey 264 up shift\n"
      "expect-item 2301 disabled\n"
      "choose 2203\n"
      "expect-no-window 264\n"
      "quit\n";
  RunResult photo = RunScript(scratch, script, {"reports.QBD"});
  EXPECT_EQ(photo.exitCode, 0) << photo.errors;
  auto [code, errors] = scripted_run::RunBoardEditorScript(scratch, script, {"editor.QBD"});
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(ReadWholeFile(scratch.File("reports.QBD")), saved);
  EXPECT_EQ(ReadWholeFile(scratch.File("editor.QBD")), saved);
}

// Layout > Design Info > Get Drill Table builds the table of the board's
// drill template, but offers no placement the photoplotter has no tool for.
TEST(Photoplotter, GetDrillTableSaysWhereTheTableCanBePlaced) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("reports.QBD"), false, true);
  RunResult r = RunScript(scratch,
                          "expect-window 264 1\n"
                          "choose 2551\n"
                          "expect-message \"The Drill Table is built, but the photoplotter has no tool to place it: "
                          "place it on the board with the board editor's Layout > Design Info > Get Drill Table.\"\n"
                          "quit\n",
                          {"reports.QBD"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

TEST(Photoplotter, ExitFromTheFileMenuQuitsThroughTheKit) {
  ScratchFolder scratch;
  RunResult r = RunScript(scratch, "file-cancel\nchoose 2218\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// The whole session: the design chosen at start, the table compiled, the
// options set, the Gerber files of three tools written, and quit. gerbv
// reads every file without a word.
TEST(Photoplotter, ADesignIsCompiledSetAndPlottedToolByTool) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("board.QBD"), false);
  std::string script =
      "file \"board.QBD\"\n"
      "expect-window 264 1\n"
      "expect-title 264 \"board.QBD\"\n"
      "expect-item 5201 enabled\n"
      "expect-item-text 5201 \"Convert with Multiple Apertures\"\n"
      "expect-item-text 2203 \"Close PCB File\"\n"
      // The compile, sorting the apertures of every layer.
      "dialog 429\n  expect-value 4 1\n  hit 1\nend\n"
      "choose 5209\n"
      // The options: fill pad centres, and the RS-274X header stays on.
      "dialog 431\n  expect-value 4 1\n  expect-value 16 1\n  hit 7\n  hit 1\nend\n"
      "choose 5204\n"
      "choose 5203\n"
      "expect-item-text 5203 \"Verbose Code Format\"\n"
      "choose 5203\n"
      // Output to the serial port is off the dialog; the menu turns file
      // output off, and the next job turns it on again.
      "choose 5207\n"
      "expect-item 5207 unchecked\n" +
      GenerateAnswers("GrbT1_board.gbr") +
      "choose 5201\n"
      "expect-item 5207 checked\n"
      "expect-file \"GrbT1_board.gbr\"\n"
      "expect-file \"GrbT2_board.gbr\"\n"
      "expect-file \"GrbT3_board.gbr\"\n"
      "quit\n";
  RunResult r = RunScript(scratch, script);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  for (const char* name : {"GrbT1_board.gbr", "GrbT2_board.gbr", "GrbT3_board.gbr"}) {
    std::string text = ReadWholeFile(scratch.File(name));
    // The header defines the compiled apertures; the file ends with M02.
    EXPECT_NE(text.find("%ADD11"), std::string::npos) << name;
    EXPECT_EQ(text.substr(text.size() - 6), "M02*\r\n") << name;
    EXPECT_EQ(GerbvComplaints(scratch.File(name)), "") << name;
    if (const char* keep = std::getenv("QUORL_KEEP_PICTURES")) WriteWholeFile(std::string(keep) + "/" + name, text);
  }
  // Tool 1 flashes the pads of layers 2 and 3 with the compiled apertures.
  EXPECT_NE(ReadWholeFile(scratch.File("GrbT1_board.gbr")).find("D03*"), std::string::npos);
}

// Films of another design whose name shares its first 20 characters carry
// the same names: only the first passes through the save dialog, so the
// others are replaced only when the person says so, in one question for the
// set. Cancel writes no film; Replace writes them all.
TEST(Photoplotter, FilmsThatExistAreReplacedOnlyWhenThePersonSaysSo) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("board.QBD"), false);
  const std::string other = "G04 the film of another design*\r\nM02*\r\n";
  WriteWholeFile(scratch.File("GrbT2_board.gbr"), other);
  WriteWholeFile(scratch.File("GrbT3_board.gbr"), other);
  auto plot = [&](int button) {
    return "file \"board.QBD\"\n" + GenerateAnswers("GrbT1_board.gbr") +
           "dialog 303\n"
           "  expect-text 3 \"\\\"GrbT2_board.gbr\\\" and 1 other film already exist in the folder of "
           "\\\"GrbT1_board.gbr\\\". Replace them with this plot's films?\"\n"
           "  hit " +
           std::to_string(button) +
           "\n"
           "end\n"
           "choose 5201\n";
  };
  RunResult kept = RunScript(scratch, plot(2) + "expect-no-file \"GrbT1_board.gbr\"\nquit\n");
  ASSERT_EQ(kept.exitCode, 0) << kept.errors;
  EXPECT_EQ(ReadWholeFile(scratch.File("GrbT2_board.gbr")), other);
  EXPECT_EQ(ReadWholeFile(scratch.File("GrbT3_board.gbr")), other);
  RunResult replaced = RunScript(scratch, plot(1) + "expect-file \"GrbT1_board.gbr\"\nquit\n");
  ASSERT_EQ(replaced.exitCode, 0) << replaced.errors;
  for (const char* name : {"GrbT2_board.gbr", "GrbT3_board.gbr"}) {
    const std::string film = ReadWholeFile(scratch.File(name));
    EXPECT_NE(film, other) << name;
    EXPECT_EQ(film.substr(film.size() - 6), "M02*\r\n") << name;
  }
}

TEST(Photoplotter, AnAsciiDatabaseChosenAtStartIsImported) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("board.ASC"), true);
  RunResult r = RunScript(scratch,
                          "file \"board.ASC\"\n"
                          "expect-window 264 1\n"
                          "expect-item 5205 enabled\n"
                          // An imported design has no file yet: quitting offers to save it.
                          "dialog 260\n  hit 2\nend\n"
                          "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// Single-aperture conversion and the RS-274X header switched off: every item
// is painted with D10 and the file has no header.
TEST(Photoplotter, SingleApertureConversionWithoutTheHeader) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("board.QBD"), false);
  std::string script =
      "file \"board.QBD\"\n"
      "dialog 431\n  hit 5\n  hit 16\n  expect-value 16 0\n  hit 2\nend\n"
      "choose 5204\n"
      "expect-item-text 5201 \"Convert with Single Aperture\"\n" +
      GenerateAnswers("GrbT1_board.gbr") +
      "choose 5201\n"
      "quit\n";
  RunResult r = RunScript(scratch, script);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  std::string text = ReadWholeFile(scratch.File("GrbT1_board.gbr"));
  EXPECT_EQ(text.find('%'), std::string::npos);
  EXPECT_EQ(text.find("D11*"), std::string::npos);
  EXPECT_NE(text.find("D10*"), std::string::npos);
}

// Utilities > "Export Drill && Other..." writes the device-centre and GenCAD
// placement files exactly as the board editor's File menu does.
TEST(Photoplotter, ThePlacementFilesOfTheExportDialogAreTheBoardEditors) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("reports.QBD"), false, true);
  const char* macOS = "dialog 303\n  hit 2\nend\n";
  // The pick-and-place format stays as the defaults have it.
  const char* placeFormat = "dialog 528\n  hit 1\nend\n";
  std::string script = std::string("file \"reports_Ctr.CTR\"\n") + macOS + "file \"reports_Plc.PLC\"\n" + placeFormat +
                       macOS +
                       "dialog 509\n  hit 8\n  hit 2\n  hit 9\n  hit 2\n  hit 1\nend\n"
                       "choose 2237\n"
                       "quit\n";
  RunResult r = RunScript(scratch, script, {"reports.QBD"});
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  for (auto [made, golden] :
       {std::pair{"reports_Ctr.CTR", "centres-inch-mac.CTR"}, std::pair{"reports_Plc.PLC", "gencad-inch-mac.PLC"}})
    EXPECT_EQ(ReadWholeFile(scratch.File(made)),
              ReadWholeFile(testing_platform::FixturePath(std::string("reports/") + golden)))
        << made;
}

// The six items of the Layout, Art and Utilities menus that bring the board
// editor's dialogs and search into the photoplotter, each chosen as a person
// would: the pattern, colour and layer-attribute dialogs show; Find selects
// the first device whose reference designator holds "1" and Find Next the
// second, which Delete then takes out (the placement file written next lists
// the other two only); Verify Current Design's checks run on the design at
// the next idle moment; Help > Quick Ref... hands the photoplotter's page to
// the desktop.
TEST(Photoplotter, TheBoardEditorsDialogsAndSearchAnswerInThePhotoplotter) {
  ScratchFolder scratch;
  SaveBoard(scratch.File("reports.QBD"), false, true);
  const std::string script =
      "expect-window 264 1\n"
      "dialog 501\n  expect-open\n  hit 1\nend\n"
      "choose 2511\n"
      "dialog 502\n  expect-open\n  hit 1\nend\n"
      "choose 2512\n"
      "dialog 499\n  expect-open\n  hit 1\nend\n"
      "choose 2607\n"
      // Find by reference designator, partial matches allowed.
      "dialog 137\n  hit 4\n  type 7 \"1\"\n  hit 9\n  hit 1\nend\n"
      "choose 3701\n"
      "expect-item 3702 enabled\n"
      "choose 3702\n"
      "choose 2305\n"
      // The general check alone, chosen instead of all of them, runs at the
      // next idle moment.
      "dialog 518\n  expect-value 4 1\n  hit 4\n  hit 5\n  hit 1\nend\n"
      "choose 3704\n"
      "dialog 303\n  expect-text 3 \"Do you wish to purge Surplus Text?\"\n  hit 2\nend\n"
      "idle\n"
      "expect-status \"Validating Net records.\"\n"
      // The device centres of what is left.
      "file \"left_Ctr.CTR\"\n"
      "dialog 303\n  hit 2\nend\n"
      "dialog 509\n  hit 8\n  hit 2\n  hit 1\nend\n"
      "choose 2237\n"
      "choose 6800\n"
      "expect-desktop-open \"/photoplotter/Help/W_LAQuickRef.html\"\n"
      // The deletion is not saved.
      "dialog 260\n  hit 2\nend\n"
      "quit\n";
  RunResult r = RunScript(scratch, script, {"reports.QBD"});
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  const std::string centres = ReadWholeFile(scratch.File("left_Ctr.CTR"));
  EXPECT_NE(centres.find("U1"), std::string::npos) << centres;
  EXPECT_NE(centres.find("C1"), std::string::npos) << centres;
  EXPECT_EQ(centres.find("R1"), std::string::npos) << centres;
  // The page placed beside the program is the photoplotter's own.
  EXPECT_NE(ReadWholeFile(std::filesystem::path(QUORL_PHOTOPLOTTER).parent_path() / "Help/W_LAQuickRef.html")
                .find("Quorl-Photoplot: quick reference"),
            std::string::npos);
}

// Export Drill && Other..., "PRINT Entire Drill List", Make It: the
// photoplotter prints the drill list the board editor prints from File >
// Export > Drill && OTHER..., word for word.
TEST(Photoplotter, TheDrillListPrintsAsInTheBoardEditor) {
  if (!pdf_tools::HaveAll()) GTEST_SKIP() << pdf_tools::kMissing;
  ScratchFolder scratch;
  SaveBoard(scratch.File("reports.QBD"), false, true);
  auto script = [](const char* pdf) {
    return std::string("print \"") + pdf +
           "\"\n"
           "dialog 509\n  hit 3\n  hit 2\n  hit 1\nend\n"
           "choose 2237\n"
           "quit\n";
  };
  RunResult photo = RunScript(scratch, script("photoplotter.pdf"), {"reports.QBD"});
  ASSERT_EQ(photo.exitCode, 0) << photo.errors;
  auto [code, errors] = scripted_run::RunBoardEditorScript(scratch, script("boardeditor.pdf"), {"reports.QBD"});
  ASSERT_EQ(code, 0) << errors;
  const std::string printed = pdf_tools::Text(scratch.File("photoplotter.pdf"));
  EXPECT_NE(printed.find("DRILL LIST"), std::string::npos) << printed;
  EXPECT_EQ(printed, pdf_tools::Text(scratch.File("boardeditor.pdf")));
}

}  // namespace
