// Random editing runs of the sheet window, driven as a person drives it:
// generated sheets of junction cells (three or four wires to a junction,
// +5V and GND net symbols, one GND shared by two parts, named nets with
// labels and automatic ones), then random clicks, Shift-clicks, bands, Cut,
// Copy, Paste (back, on, at a click), Delete, Undo, arrow nudges, drags,
// Replace Selection and Quick connect, an ASCII export or a report between
// a Cut and its Paste. After every step the sheet's records hold what every
// edit keeps; at the end the sheet is saved, opened again and lists the same
// nets. A failing run names its seed and its steps:
//
//   QUORL_RANDOM_EDIT_SEED=17 test_schematic_editor --gtest_filter='RandomEditorRuns.*'
//
// replays seed 17 alone; QUORL_RANDOM_EDIT_SECONDS=300 runs seeds from 1 on
// until the time is spent (make fuzz sets it).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/utilities/QuickConnect.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/editor/tools/ToolsTestSupport.h"
#include "tests/schematic/support/NetListReport.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace {

constexpr uint16_t kReplaceSelectionCommand = 312;
constexpr uint16_t kQuickConnectCommand = 811;
constexpr int32_t kQuickConnectDialog = 1007;
constexpr int32_t kAsciiExportDialog = 1037;
constexpr int32_t kReportDialog = 1036;

// A sheet of cells in a row, each the example's stage: a resistor above a
// junction (its other pin up to a +5V symbol), one below (down to a GND
// symbol), an amplifier's pin 3 to the junction, its pin 2 wired round to
// pin 1 (an automatic net), and its free pin 4 labelled CLK. Some cells add
// a fourth wire to the junction from a resistor on its left, some a
// resistor sharing the GND symbol; the junction's net is named (its label
// shown) or automatic.
struct Cell {
  bool fourth = false;  // a fourth wire to the junction, from a resistor on its left
  bool shared = false;  // a resistor sharing the GND symbol
  bool named = false;   // the junction's net named, its label shown
};
std::string CellsAscii(const std::vector<Cell>& cells) {
  std::string text =
      "*QUORL_VODEVAVORE\r\n*VERSION        03.60\r\n*PLATFORM       WINDOWS\r\n*UNITS          72\r\n"
      "*GRID           9\r\n*NET_PREFIX     \"N:\"\r\n*REF_PREFIX     \"U\"\r\n"
      "*STYLE (1) \"Arial\" SIZE=10\r\n"
      "*DECAL (1) \"RES\"\r\n   RECT [0,0,9,20]\r\n"
      "   NODE [5,-10] [5,0]\r\n      PINNUMBER [8,-8] \"1\"\r\n"
      "   NODE [5,30] [5,20]\r\n      PINNUMBER [8,28] \"2\"\r\n"
      "*DECAL (2) \"OPAMP\"\r\n   POLY [0,0] [0,40] [40,20] [0,0]\r\n"
      "   NODE [-10,10] [0,10]\r\n      PINNUMBER [-9,8] \"3\"\r\n"
      "   NODE [-10,30] [0,30]\r\n      PINNUMBER [-9,28] \"2\"\r\n"
      "   NODE [50,20] [40,20]\r\n      PINNUMBER [42,18] \"1\"\r\n"
      "   NODE [20,0] [20,10]\r\n      PINNUMBER [22,8] \"4\"\r\n      NODELABEL [22,2] \"CLK\"\r\n"
      "*DECAL (3) \"+5V\"\r\n   NODE [0,10] [0,0]\r\n   LINE [-6,0] [6,0]\r\n"
      "*DECAL (4) \"GND\"\r\n   NODE [0,-10] [0,0]\r\n   LINE [-6,0] [6,0]\r\n"
      "*DECAL (5) \"RESH\"\r\n   RECT [0,0,20,9]\r\n"
      "   NODE [-10,5] [0,5]\r\n      PINNUMBER [-8,2] \"1\"\r\n"
      "   NODE [30,5] [20,5]\r\n      PINNUMBER [28,2] \"2\"\r\n";
  std::string nets;
  int32_t resistors = 0;
  for (int32_t k = 0; k < int32_t(cells.size()); ++k) {
    const int32_t x = 260 * k, base = 10 * k;
    auto at = [&](int32_t h, int32_t v) { return "[" + std::to_string(h + x) + "," + std::to_string(v) + "]"; };
    auto pin = [&](int32_t part, const char* number) {
      return "(" + std::to_string(base + part) + ":\"" + number + "\")";
    };
    auto comp = [&](const std::string& name, int32_t decal, int32_t h, int32_t v, int32_t part) {
      text += "*COMP \"" + name + "\" DECAL=" + std::to_string(decal) + " " + at(h, v) +
              " INDEX=" + std::to_string(base + part) + "\r\n";
    };
    const auto [fourth, shared, named] = cells[size_t(k)];
    comp("R" + std::to_string(++resistors), 1, 100, 100, 1);
    comp("R" + std::to_string(++resistors), 1, 100, 200, 2);
    comp("U" + std::to_string(k + 1), 2, 200, 150, 3);
    if (fourth) comp("R" + std::to_string(++resistors), 5, 40, 155, 6);
    if (shared) comp("R" + std::to_string(++resistors), 1, 40, 200, 7);
    text += "*NETSYMBOL DECAL=3 " + at(105, 60) + " INDEX=" + std::to_string(base + 4) + "\r\n";
    text += "*NETSYMBOL DECAL=4 " + at(105, 260) + " INDEX=" + std::to_string(base + 5) + "\r\n";
    const std::string power = "(NETSYM:" + std::to_string(base + 4) + ")";
    const std::string ground = "(NETSYM:" + std::to_string(base + 5) + ")";
    nets += "*NET \"+5V\"\r\n   " + pin(1, "1") + " " + at(105, 80) + " " + power + "\r\n";
    nets += "*NET \"GND\"\r\n   " + pin(2, "2") + " " + at(105, 240) + " " + ground + "\r\n";
    if (shared) nets += "   " + pin(7, "2") + " " + at(45, 250) + " " + ground + "\r\n";
    nets += "*NET \"" + (named ? "M" + std::to_string(k + 1) : std::string()) + "\"\r\n   JUNCTION (1) " +
            at(105, 160) + "\r\n   " + pin(1, "2") + " " + at(105, 150) + " (J:1)" +
            (named ? " SHOWNAME " + at(110, 150) : std::string()) + "\r\n   " + pin(2, "1") + " " + at(105, 170) +
            " (J:1)\r\n   " + pin(3, "3") + " " + at(170, 160) + " (J:1)\r\n";
    if (fourth) nets += "   " + pin(6, "2") + " " + at(90, 160) + " (J:1)\r\n";
    nets += "*NET \"\"\r\n   " + pin(3, "2") + " " + at(180, 180) + " " + at(180, 200) + " " + at(270, 200) + " " +
            at(270, 170) + " " + pin(3, "1") + "\r\n";
  }
  return text + nets + "*END\r\n";
}

// One to three cells of random shapes.
std::string GeneratedSheetAscii(std::mt19937& random) {
  std::bernoulli_distribution half(0.5);
  std::vector<Cell> cells(size_t(std::uniform_int_distribution<int32_t>(1, 3)(random)));
  for (Cell& cell : cells) cell = Cell{half(random), half(random), half(random)};
  return CellsAscii(cells);
}

// The places of the net symbols wired to nothing, and of those wired (a
// paste may number the components anew: a symbol is known by its place).
using Places = std::set<std::pair<int16_t, int16_t>>;
void NetSymbolPlaces(const SheetRecord* sheet, Places* wired, Places* unwired) {
  std::set<const SheetComponent*> joined;
  for (const SheetNet* net = sheet->firstNet; net; net = net->next)
    for (const SheetNetNode* node = net->firstNode; node; node = node->next)
      if (IsPinNode(node) && node->stored.wireCount > 0) joined.insert(node->component);
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentNetSymbol)
      (joined.count(c) ? wired : unwired)->emplace(c->stored.position.v, c->stored.position.h);
}

// What a step left wrong in the sheet's records: the nets whole (each wire
// in the slots its ends name, where its nodes stand, numbers unique and
// taken, labels owned), and no net symbol wired before the step left behind
// wired to nothing (a symbol goes with the last wire that joins it; one
// pasted without its wire, as a copy of it alone, is the person's).
std::string SheetFaults(SheetRecord* sheet, const Places& wiredBefore) {
  std::string faults = sheet_fixture::CheckSheetNets(sheet) + editing_test::NetInvariantFaults(sheet);
  Places wired, unwired;
  NetSymbolPlaces(sheet, &wired, &unwired);
  for (const auto& [v, h] : unwired)
    if (wiredBefore.count({v, h}))
      faults += "the net symbol at (" + std::to_string(v) + "," + std::to_string(h) + ") lost its wire and stayed; ";
  return faults;
}

int32_t EnvironmentNumber(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : 0;
}

class RandomEditorRuns : public SheetWindowTest {
 protected:
  void TearDown() override {
    CloseSymbolLibrary();
    ClearSheetScrap();
    // Quick connect remembers what it was last asked for.
    gQuickConnectLabel.clear();
    gQuickConnectNet.clear();
    SheetWindowTest::TearDown();
  }

  // One run: a generated sheet opened in its window, `count` random steps,
  // then saved and opened again. False (with the failure told) when a step
  // left the sheet wrong or the sheet did not come back the same.
  bool Run(uint32_t seed, int32_t count) {
    random_.seed(seed);
    steps_.clear();
    stepFault_.clear();
    seed_ = seed;
    ClearSheetScrap();
    const std::string ascii = GeneratedSheetAscii(random_);
    if (!OpenAscii(ascii)) return Failed("the generated sheet did not open:\n" + ascii);
    Places wired, unwired;
    NetSymbolPlaces(sheet_, &wired, &unwired);
    if (const std::string faults = SheetFaults(sheet_, {}); !faults.empty() || !unwired.empty())
      return Failed("the generated sheet is wrong: " + faults + "\n" + ascii);
    for (int32_t n = 0; n < count; ++n) {
      wired.clear(), unwired.clear();
      NetSymbolPlaces(sheet_, &wired, &unwired);
      const size_t messages = presenter_.Messages().size();
      Step();
      UpdateWindows();
      // Nothing this small runs short of memory: such a message tells of
      // records the step found broken.
      if (MessagesSince(messages).find("not enough memory") != std::string::npos)
        stepFault_ += "a step on a small sheet said memory was short; ";
      if (const std::string faults = stepFault_ + SheetFaults(sheet_, wired); !faults.empty())
        return Failed(faults +
                      (presenter_.Messages().size() > messages ? "(said: " + MessagesSince(messages) + ")" : ""));
      if (!presenter_.Clean()) return Failed(presenter_.Report());
    }
    // Saved, closed and opened again: the same nets.
    const std::string netList = report_test::BoardNetListOf(sheet_);
    ClearSheetSelection(sheet_);
    files_.SaveFile(scratch_.File("RUN.SCM"));
    steps_.push_back("File > Save As RUN.SCM, closed, opened");
    if (SendCommand(window_, kSaveSheetAsCommand, 0) != 1 || !files_.Clean()) return Failed(files_.Report());
    CloseSheetWindow(window_);
    sheet_ = nullptr;
    window_ = nullptr;
    const FSSpec saved = SpecOf("RUN.SCM");
    if (!Show(OpenSheetDocumentInWindow(&saved)))
      return Failed("the saved sheet does not open again: " + MessagesSince(0));
    if (const std::string faults = SheetFaults(sheet_, {}); !faults.empty()) return Failed("opened again: " + faults);
    if (const std::string again = report_test::BoardNetListOf(sheet_); again != netList)
      return Failed("opened again, the net list is\n" + again + "\nwhere it was\n" + netList);
    Close();
    return true;
  }

  // The sheet of the ASCII text opened in its window (as an untitled
  // drawing), in front and current.
  bool OpenAscii(const std::string& ascii) {
    testing_platform::WriteWholeFile(scratch_.File("CELLS.ASC"), ascii);
    const FSSpec spec = SpecOf("CELLS.ASC");
    presenter_.ExpectDialog(kConfirmationDialogId).Hit(1);  // opened as an untitled drawing: Proceed
    return Show(OpenSheetDocumentInWindow(&spec));
  }
  // The sheet shown in its window, in front and current.
  bool Show(SheetRecord* sheet) {
    sheet_ = sheet;
    window_ = sheet ? static_cast<WindowRef>(sheet->window) : nullptr;
    if (!window_) return false;
    gCurrentSheet = sheet_;
    SelectWindow(window_);
    UpdateWindows();
    return true;
  }
  void Close() {
    if (!window_) return;
    ClearSheetModified(sheet_);
    CloseSheetWindow(window_);
    sheet_ = nullptr;
    window_ = nullptr;
  }
  bool Failed(const std::string& what) {
    std::string told = "seed " + std::to_string(seed_) + " (QUORL_RANDOM_EDIT_SEED=" + std::to_string(seed_) +
                       " replays it): " + what + "\nthe steps:\n";
    for (size_t k = 0; k < steps_.size(); ++k) told += std::to_string(k + 1) + ". " + steps_[k] + "\n";
    ADD_FAILURE() << told;
    presenter_.DropUnusedAnswers();
    files_.DropUnusedAnswers();
    Close();
    return false;
  }
  std::string MessagesSince(size_t first) const {
    std::string said;
    for (size_t k = first; k < presenter_.Messages().size(); ++k) said += presenter_.Messages()[k].request.text + "; ";
    return said;
  }

  int32_t Below(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random_); }
  static std::string At(Point p) { return "(" + std::to_string(p.v) + "," + std::to_string(p.h) + ")"; }
  // Whether the window shows the sheet point (a click there reaches it).
  bool Shown(Point p) const {
    Rect visible;
    GetWindowVisibleRect(window_, &visible);
    return p.v > visible.top + 2 && p.v < visible.bottom - 2 && p.h > visible.left + 2 && p.h < visible.right - 2;
  }
  // The middle of a random part's bounds (its body), or of the drawing.
  Point SomePart(std::string* name) {
    std::vector<SheetComponent*> parts;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next) {
      if (Shown(Middle(c))) parts.push_back(c);
    }
    if (parts.empty()) {
      *name = "nothing";
      return SomePoint();
    }
    const SheetComponent* c = parts[size_t(Below(int32_t(parts.size())))];
    *name = NameOf(c);
    return Middle(c);
  }
  // The bodies' middles of two random parts wired to one junction (named,
  // with their designators, in *names); none when no junction joins two.
  std::vector<Point> PartsOfOneJunction(std::string* names) {
    std::vector<std::vector<const SheetComponent*>> groups;
    for (const SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
        if (IsPinNode(node)) continue;
        std::vector<const SheetComponent*> parts;
        for (const SheetWire* w : node->wireSlots) {
          const SheetNetNode* far = w ? (w->startNode == node ? w->endNode : w->startNode) : nullptr;
          if (far && IsPinNode(far) && far->component && Shown(Middle(far->component))) parts.push_back(far->component);
        }
        if (parts.size() >= 2) groups.push_back(parts);
      }
    if (groups.empty()) return {};
    std::vector<const SheetComponent*> parts = groups[size_t(Below(int32_t(groups.size())))];
    std::shuffle(parts.begin(), parts.end(), random_);
    *names =
        GetSheetComponentRefDes(parts[0], sheet_, false) + " and " + GetSheetComponentRefDes(parts[1], sheet_, false);
    return {Middle(parts[0]), Middle(parts[1])};
  }
  std::string NameOf(const SheetComponent* c) const {
    return c->stored.componentFlags[0] & kComponentNetSymbol ? "net symbol " + std::to_string(c->stored.componentId)
                                                             : GetSheetComponentRefDes(c, sheet_, false);
  }
  static Point Middle(const SheetComponent* c) {
    return Point{int16_t((c->stored.bounds.top + c->stored.bounds.bottom) / 2),
                 int16_t((c->stored.bounds.left + c->stored.bounds.right) / 2)};
  }
  // A random point the window shows, on the drawing or near it.
  Point SomePoint() {
    Rect visible;
    GetWindowVisibleRect(window_, &visible);
    const int16_t bottom = std::min<int16_t>(int16_t(visible.bottom - 3), 420);
    const int16_t right = std::min<int16_t>(int16_t(visible.right - 3), 800);
    return Point{int16_t(std::uniform_int_distribution<int32_t>(visible.top + 3, bottom)(random_)),
                 int16_t(std::uniform_int_distribution<int32_t>(visible.left + 3, right)(random_))};
  }
  // A key for the window. Delete and Cut may ask whether to divide a net
  // (a wire selected, or a net symbol whose wire goes with it): the person
  // proceeds or cancels.
  void Key(int16_t key, uint8_t modifiers = 0) {
    const bool asks = key == kDeleteKey || key == 'X';
    if (asks) {
      const int16_t answer = int16_t(1 + Below(2));
      presenter_.ExpectDialog(kConfirmationDialogId).Hit(answer);
      steps_.back() += answer == 1 ? " (Proceed, if asked)" : " (Cancel, if asked)";
    }
    UserKeyDown(window_, key, modifiers);
    UpdateWindows();
    if (asks) presenter_.DropUnusedAnswers();
  }
  void CutExportedOrReportedThenPasted() {
    steps_.back() = "Ctrl+X";
    Key('X', kEventControl);
    if (Below(2)) {
      steps_.back() += ", File > Export > ASCII Database";
      presenter_.ExpectDialog(kAsciiExportDialog).Hit(1);
      files_.SaveFile(scratch_.File("BETWEEN.ASC"));
      DoMenuCommandId(nullptr, kExportAsciiCommand);
      // What the export wrote reads again.
      const FSSpec written = SpecOf("BETWEEN.ASC");
      AsciiImportResult read;
      if (!ImportSchematicAsciiFile(&written, &read))
        stepFault_ = "the ASCII export does not read again: " + AsciiImportErrorText(read.errorCode) + "; ";
      if (read.sheet) DisposeSheetRecord(read.sheet);
    } else {
      steps_.back() += ", File > Export > Report (the net list)";
      files_.OpenFile(std::string(QUORL_CIRCUITEDITOR_SOURCE) + "/Formats/Board.FRM");
      presenter_.ExpectDialog(kReportDialog).Hit(3).PickRow(4, 0).Hit(1);
      files_.SaveFile(scratch_.File("BETWEEN.NET"));
      DoMenuCommandId(nullptr, kExportReportCommand);
    }
    steps_.back() += ", Ctrl+V";
    Key('V', kEventControl);
  }
  // Quick connect: the CLK pins joined to CLOCK, all at once, when a part
  // with such a pin is on the sheet (else the dialog finds none).
  void QuickConnectClocks() {
    bool labelled = false;
    for (const SheetText* t = sheet_->firstText; t && !labelled; t = t->next)
      labelled = t->stored.textKind > 0 && GetSheetTextSource(t, sheet_->namePool) == "CLK";
    auto& dialog = presenter_.ExpectDialog(kQuickConnectDialog).Paste(6, "CLK").Paste(7, "CLOCK").Hit(1);
    if (labelled) dialog.Hit(4);
    dialog.Hit(2);
    steps_.back() += labelled ? " (Find, Attach All)" : " (Find)";
    DoMenuCommandId(nullptr, kQuickConnectCommand);
  }

  // One random step a person takes, told in steps_.
  void Step() {
    std::string name;
    switch (Below(16)) {
      case 0:
      case 1: {
        const Point p = SomePart(&name);
        steps_.push_back("click " + name + " at " + At(p));
        Click(p);
        break;
      }
      case 2:
      case 3: {
        const Point p = SomePart(&name);
        steps_.push_back("Shift-click " + name + " at " + At(p));
        Drag({p}, kEventShift);
        break;
      }
      case 4: {
        const Point a = SomePoint(), b = SomePoint();
        steps_.push_back("band (or drag) from " + At(a) + " to " + At(b));
        Drag({a, Point{int16_t((a.v + b.v) / 2), int16_t((a.h + b.h) / 2)}, b});
        break;
      }
      case 5:
        steps_.push_back(Below(2) ? "Ctrl+X" : "Ctrl+C");
        Key(steps_.back() == "Ctrl+X" ? 'X' : 'C', kEventControl);
        break;
      case 6:
        steps_.push_back("Ctrl+V");
        Key('V', kEventControl);
        break;
      case 7: {
        // Two parts wired to one junction, clicked and Shift-clicked.
        const std::vector<Point> pair = PartsOfOneJunction(&name);
        if (pair.empty()) break;
        steps_.push_back("click " + name + " at " + At(pair[0]) + ", Shift-click at " + At(pair[1]));
        Click(pair[0]);
        Drag({pair[1]}, kEventShift);
        [[fallthrough]];
      }
      case 8:
        steps_.push_back("Ctrl+X, Ctrl+V (pasted back)");
        if (Below(3) == 0) {
          CutExportedOrReportedThenPasted();
        } else {
          Key('X', kEventControl);
          Key('V', kEventControl);
        }
        break;
      case 9: {
        const Point p = SomePoint();
        steps_.push_back("click " + At(p) + ", Ctrl+V");
        Click(p);
        Key('V', kEventControl);
        break;
      }
      case 10:
        steps_.push_back("Delete");
        Key(kDeleteKey);
        break;
      case 11:
        steps_.push_back("Ctrl+Z");
        Key('Z', kEventControl);
        break;
      case 12: {
        const int16_t keys[] = {kLeftArrowKey, kRightArrowKey, kUpArrowKey, kDownArrowKey};
        const int16_t key = keys[Below(4)];
        steps_.push_back("arrow key " + std::to_string(key));
        Key(key);
        break;
      }
      case 13: {
        const Point from = SomePart(&name);
        const Point to{int16_t(from.v + 9 * (Below(9) - 4)), int16_t(from.h + 9 * (Below(9) - 4))};
        steps_.push_back("drag " + name + " from " + At(from) + " to " + At(to));
        Drag({from, Point{int16_t((from.v + to.v) / 2), int16_t((from.h + to.h) / 2)}, to});
        break;
      }
      case 14:
        steps_.push_back("Edit > Replace Selection");
        SendCommand(window_, kReplaceSelectionCommand, 0);
        break;
      default:
        steps_.push_back("Utilities > Quick connect");
        QuickConnectClocks();
        break;
    }
  }
  // A library of one symbol (one pin, "1") open and current, for Replace Selection.
  void OpenReplacementLibrary() {
    const std::string path = scratch_.Path() + "/ONE.SLB";
    ASSERT_TRUE(sheet_fixture::WriteTestLibrary(path, {"ONE"}));
    FSSpec spec{};
    FSMakeFSSpec(scratch_.Path(), "ONE.SLB", &spec);
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
    ASSERT_TRUE(SelectLibrarySymbol(1));
    SetSheetTool(sheet_, kSelectTool);
  }

  std::mt19937 random_;
  uint32_t seed_ = 0;
  std::vector<std::string> steps_;
  std::string stepFault_;  // what a step found wrong on its own (an export that does not read)
};

// Seeds 1 on, a few in make test; QUORL_RANDOM_EDIT_SEED one alone, and
// QUORL_RANDOM_EDIT_SECONDS as many as that time holds. A sweep of a range
// (QUORL_RANDOM_EDIT_SEED to QUORL_RANDOM_EDIT_LAST) runs every seed of it,
// whatever fails, and names each seed as it begins, so that a run a
// sanitizer stops is known by the last seed named.
TEST_F(RandomEditorRuns, EveryStepKeepsTheSheetWholeAndTheSavedSheetOpensTheSame) {
  RunNullEvent();
  OpenReplacementLibrary();
  Close();  // the untitled sheet of the fixture
  const int32_t one = EnvironmentNumber("QUORL_RANDOM_EDIT_SEED");
  const int32_t last = EnvironmentNumber("QUORL_RANDOM_EDIT_LAST");
  const int32_t seconds = EnvironmentNumber("QUORL_RANDOM_EDIT_SECONDS");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int32_t runs = 0, failed = 0;
  for (uint32_t seed = one ? uint32_t(one) : 1;; ++seed) {
    if (last) std::fprintf(stderr, "random editing run of seed %u\n", seed);
    failed += !Run(seed, 40);
    ++runs;
    if (last) {
      if (seed >= uint32_t(last)) break;
      continue;
    }
    if (one || failed >= 3) break;
    if (seconds ? std::chrono::steady_clock::now() >= end : runs >= 4) break;
  }
  std::printf("%d random editing runs, %d failed\n", runs, failed);
}

// Runs that once failed, replayed. 2266: a Copy took the junction a cut
// kept fixed, and its paste landed a fixed junction that the net symbol cut
// later hung from as a dead end, which an export between dropped with the
// symbol's wire. 2762: a nudged net symbol's pin lay one point from a
// junction, on a wire of the junction's net that a cut parted there; its
// paste back was refused as running along copper it was not joined to (the
// net it joins again), and the junction, kept fixed with the symbol's wire
// alone, later lost that wire the same way. 949 and 6880: a junction a cut
// kept for its paste back, left by Replace Selection with the wire of a net
// symbol alone, stayed fixed after later cuts took the clipboard; the
// symbol's cut then left that wire out of its scrap, and the symbol came
// back wired to nothing. 1850, 1993, 2845, 2872, 2986
// and 4330: Replace Selection took away the wire the window had current
// (Shift-clicked with the part), and the window drew it freed. 1052, 1101,
// 1960, 3271, 4078, 4862, 5563, 5568, 5718, 5758 and 6896: a Quick connect
// stub's label, clicked or dragged away from it, was deleted or cut alone,
// and the stub stood without the name of its net.
TEST_F(RandomEditorRuns, RunsThatOnceFailedKeepTheSheetWhole) {
  RunNullEvent();
  OpenReplacementLibrary();
  Close();  // the untitled sheet of the fixture
  for (uint32_t seed : {2266u, 2721u, 2762u, 949u,  6880u, 1850u, 1993u, 2845u, 2872u, 2986u, 4330u,
                        1052u, 1101u, 1960u, 3271u, 4078u, 4862u, 5563u, 5568u, 5718u, 5758u, 6896u})
    EXPECT_TRUE(Run(seed, 40)) << seed;
}

// Edit > Replace Selection of R2 (its pin 2 down to a GND symbol) by a
// symbol of pin 1 alone: pin 2's wire goes with the pin, and the GND symbol
// wired to R2 alone goes with it (as Delete takes it with R2), also when it
// was selected with R2 (net symbols are not replaced, and told); one that R3
// shares stays, R3 on GND. The former code left the symbol on the sheet
// wired to nothing.
TEST_F(RandomEditorRuns, ReplaceSelectionTakesANetSymbolWiredToADroppedPinAloneWithIt) {
  RunNullEvent();
  OpenReplacementLibrary();
  Close();
  struct Row {
    const char* name;
    bool shared;          // R3 shares the GND symbol
    bool symbolSelected;  // the GND symbol Shift-clicked with R2
    int32_t symbolsLeft;  // of +5V and GND
  } rows[] = {
      {"R2's GND alone", false, false, 1},
      {"GND shared with R3", true, false, 2},
      {"R2's GND selected with it", false, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(OpenAscii(CellsAscii({Cell{false, row.shared, false}})));
    auto find = [&](const std::string& name) -> SheetComponent* {
      for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
        if (NameOf(c) == name || GetSheetComponentSymbolName(c, sheet_->namePool) == name) return c;
      return nullptr;
    };
    ASSERT_TRUE(find("R2") && find("GND"));
    Click(Middle(find("R2")));
    if (row.symbolSelected) Drag({Middle(find("GND"))}, kEventShift);
    ASSERT_EQ(sheet_->selectedComponentCount, row.symbolSelected ? 2 : 1);
    const size_t messages = presenter_.Messages().size();
    EXPECT_EQ(SendCommand(window_, kReplaceSelectionCommand, 0), 1);
    const std::string said = MessagesSince(messages);
    EXPECT_EQ(said.find("Net Symbols which cannot be replaced") != std::string::npos, row.symbolSelected) << said;
    int32_t symbols = 0;
    for (const SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      symbols += (c->stored.componentFlags[0] & kComponentNetSymbol) != 0;
    EXPECT_EQ(symbols, row.symbolsLeft);
    EXPECT_EQ(find("GND") != nullptr, row.shared);
    EXPECT_EQ(report_test::BoardNetListOf(sheet_).find("GND\tR3\t2\r\n") != std::string::npos, row.shared);
    Places wired, unwired;
    NetSymbolPlaces(sheet_, &wired, &unwired);
    EXPECT_EQ(unwired, Places{});
    EXPECT_EQ(SheetFaults(sheet_, {}), "");
    // The replacement alone stays selected.
    EXPECT_EQ(sheet_->selectedComponentCount, 1);
    ASSERT_NE(sheet_->singleSelectedComponent, nullptr);
    EXPECT_EQ(GetSheetComponentSymbolName(sheet_->singleSelectedComponent, sheet_->namePool), "ONE");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    Close();
  }
}

// A band round R2 and the junction below it where R2 and R3 share the GND
// symbol, then Delete: R2 and the junction go with their wires, and the GND
// symbol, whose one wire ran to the junction, goes too; R3 stays, on GND no
// longer. The former code kept the symbol (R3, left behind, shares it)
// though its wire went: wired to nothing.
TEST_F(RandomEditorRuns, DeletingAJunctionTakesTheNetSymbolWiredToIt) {
  RunNullEvent();
  Close();
  ASSERT_TRUE(OpenAscii(CellsAscii({Cell{false, true, false}})));
  Drag({Point{195, 95}, Point{225, 105}, Point{256, 115}});
  UserKeyDown(window_, kDeleteKey, 0);
  UpdateWindows();
  std::vector<std::string> left;
  for (const SheetComponent* c = sheet_->firstComponent; c; c = c->next)
    left.push_back(c->stored.componentFlags[0] & kComponentNetSymbol ? GetSheetComponentSymbolName(c, sheet_->namePool)
                                                                     : NameOf(c));
  EXPECT_EQ(left, (std::vector<std::string>{"R1", "U1", "R3", "+5V"}));
  EXPECT_EQ(report_test::BoardNetListOf(sheet_).find("GND"), std::string::npos);
  EXPECT_EQ(SheetFaults(sheet_, {}), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  Close();
}

// Quick connect joins U1's CLK pin to CLOCK by a stub whose label names the
// net. The label, clicked or dragged away from the stub (as a person moves a
// label to where it reads well), then deleted or cut alone (and the cut
// pasted back), stays with its stub: a stub without it would hide what it
// joins, though the net list keeps the pin on CLOCK. The stub's part deleted
// or cut takes the stub and its label together, and a paste back brings
// both. The former code deleted or cut the label alone, and left the stub
// unlabelled.
TEST_F(RandomEditorRuns, AQuickConnectStubKeepsTheLabelThatNamesItsNet) {
  RunNullEvent();
  Close();
  enum Select { kLabelClicked, kLabelDraggedAway, kPartClicked };
  struct Row {
    const char* name;
    Select select;
    std::vector<std::pair<int16_t, uint8_t>> keys;  // what the person types then
    int32_t stubs;                                  // left on the sheet
  } rows[] = {
      {"the label clicked, Delete", kLabelClicked, {{kDeleteKey, 0}}, 1},
      {"the label dragged away, Ctrl+X", kLabelDraggedAway, {{'X', kEventControl}}, 1},
      {"the label clicked, Ctrl+X, Ctrl+V", kLabelClicked, {{'X', kEventControl}, {'V', kEventControl}}, 1},
      {"U1 clicked, Delete", kPartClicked, {{kDeleteKey, 0}}, 0},
      {"U1 clicked, Ctrl+X, Ctrl+V", kPartClicked, {{'X', kEventControl}, {'V', kEventControl}}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    steps_ = {"Utilities > Quick connect"};
    ClearSheetScrap();
    ASSERT_TRUE(OpenAscii(CellsAscii({Cell{}})));
    QuickConnectClocks();
    auto stub = [&]() -> SheetWire* {
      for (SheetNet* net = sheet_->firstNet; net; net = net->next)
        for (SheetWire* w : SheetNetWires(net))
          if (w->flags[0] & kWireBridge) return w;
      return nullptr;
    };
    ASSERT_NE(stub(), nullptr);
    const SheetText* label = FindSheetWireLabelText(stub());
    ASSERT_NE(label, nullptr);
    const Point onLabel{int16_t((label->stored.bounds.top + label->stored.bounds.bottom) / 2),
                        int16_t((label->stored.bounds.left + label->stored.bounds.right) / 2)};
    SheetComponent* u1 = sheet_->firstComponent;
    while (u1 && NameOf(u1) != "U1") u1 = u1->next;
    ASSERT_NE(u1, nullptr);
    switch (row.select) {
      case kLabelClicked:
        Click(onLabel);
        break;
      case kLabelDraggedAway:
        Drag({onLabel, Point{int16_t(onLabel.v + 60), int16_t(onLabel.h + 100)},
              Point{int16_t(onLabel.v + 120), int16_t(onLabel.h + 200)}});
        break;
      case kPartClicked:
        Click(Middle(u1));
        break;
    }
    ASSERT_EQ(sheet_->selectedTextCount + sheet_->selectedComponentCount, 1);
    for (const auto& [key, modifiers] : row.keys) Key(key, modifiers);
    EXPECT_EQ(SheetFaults(sheet_, {}), "");
    int32_t stubs = 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetWire* w : SheetNetWires(net))
        if (w->flags[0] & kWireBridge) {
          ++stubs;
          const SheetText* named = FindSheetWireLabelText(w);
          ASSERT_NE(named, nullptr) << "a stub without its label";
          EXPECT_EQ(GetSheetTextSource(named, sheet_->namePool), "CLOCK");
        }
    EXPECT_EQ(stubs, row.stubs);
    // No label is left owned by a wire that went, nor anything named CLOCK
    // besides the stub's label.
    int32_t clocks = 0;
    for (const SheetText* t = sheet_->firstText; t; t = t->next)
      clocks += GetSheetTextSource(t, sheet_->namePool) == "CLOCK";
    EXPECT_EQ(clocks, row.stubs);
    EXPECT_EQ(report_test::BoardNetListOf(sheet_).find("CLOCK\tU1\t4") != std::string::npos, row.stubs == 1);
    presenter_.DropUnusedAnswers();
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    Close();
  }
}

}  // namespace
