// The DXF export: whole sheets written through the DXF writer and read back
// by an independent reader (ezdxf, with Debian's own python3), the Save As
// kind, and a failed write. The writer's own entities are its tests
// (tests/schematic/outputs).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/core/Files.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/outputs/SheetDxfExport.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/support/ToolRun.h"

namespace {

using sheet_fixture::AddComponent;
using sheet_fixture::AddText;

// Binary mode keeps the CR LF pairs that the searches below match literally. A file that can't be
// opened gives an empty string, not a failure.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each search restarts one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What ezdxf finds in a file: one "key<TAB>value" line each.
constexpr const char kReadBack[] = R"(import sys, ezdxf
from ezdxf.tools.text import caret_decode
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("version\t" + doc.dxfversion)
print("errors\t%d" % len(auditor.errors))
for e in doc.modelspace():
    t = e.dxftype()
    print("layer\t" + e.dxf.layer)
    if t == "INSERT":
        print("insert\t%s %.4f %.4f %.4f %.4f" % (e.dxf.name, e.dxf.insert.x, e.dxf.insert.y,
                                                  e.dxf.get("xscale", 1), e.dxf.get("yscale", 1)))
    elif t == "TEXT":
        print("text\t" + caret_decode(e.dxf.text))
    else:
        print("entity\t" + t)
for b in doc.blocks:
    if b.name.startswith("DXF_BLK_"):
        for e in b:
            print("layer\t" + e.dxf.layer)
            if e.dxftype() == "TEXT":
                print("blocktext\t" + b.name + " " + caret_decode(e.dxf.text))
)";

// The vectors keep the order in which the script printed the lines, while the layer set folds
// repeats. The error count starts at -1, so a run that printed no count can't pass for a file with
// 0 errors.
struct ReadBack {
  std::string version;
  int errors = -1;
  std::vector<std::string> inserts, texts, blockTexts, entities;
  std::set<std::string> layers;
};

ReadBack ReadWithEzdxf(const std::string& folder, const std::string& path) {
  ReadBack r;
  std::string script = folder + "/readback.py";
  // The temporary stream is closed at the end of this statement, so the whole script is on disk
  // before Python starts.
  std::ofstream(script) << kReadBack;
  tool_run::Run run =
      tool_run::RunTool("/usr/bin/python3", {QString::fromStdString(script), QString::fromStdString(path)});
  // A failed run doesn't stop here: whatever was printed is still parsed, and missing keys leave
  // their fields at the defaults.
  EXPECT_EQ(run.exitCode, 0) << run.errors << " (scripts/setup.sh installs python3-ezdxf)";
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // Only the first tab separates key from value, so a tab inside a text survives:
    // "text<TAB>NOTE<TAB>ONE" gives the value "NOTE<TAB>ONE".
    size_t tab = line.find('\t');
    std::string key = line.substr(0, tab), value = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (key == "version") r.version = value;
    if (key == "errors") r.errors = std::stoi(value);
    if (key == "insert") r.inserts.push_back(value);
    if (key == "text") r.texts.push_back(value);
    if (key == "blocktext") r.blockTexts.push_back(value);
    if (key == "entity") r.entities.push_back(value);
    if (key == "layer") r.layers.insert(value);
  }
  return r;
}

// Builds the line the script prints for an INSERT, so the four decimals must match its format.
// Both coordinates are divided by 72 and the vertical one is flipped from 2592: h 200 and v 100
// give x 2.7778 and y 34.6111.
std::string InsertAt(const char* name, Point p, double xs = 1, double ys = 1) {
  char text[128];
  std::snprintf(text, sizeof text, "%s %.4f %.4f %.4f %.4f", name, p.h / 72.0, (2592 - p.v) / 72.0, xs, ys);
  return text;
}

class DxfExportTest : public EditorTest {};

// A sheet with two components (the second without graphics), shapes of
// every kind, texts of a component and of the sheet (one hidden, one with a
// tab), a net with its wires and junction, and a bus.
struct ExportSheet {
  sheet_fixture::SmallSheet small = sheet_fixture::BuildSmallSheet();
  SheetComponent* empty = nullptr;
  ExportSheet() {
    SheetComponent* c = small.component;
    // Appends to the component's own element list, not to the sheet, so these shapes belong to the
    // component.
    auto add = [&](SheetElement* e) { AppendSheetElement(e, &c->firstElement, &c->lastElement); };
    // This oval spans 10 by 10 and the next 12 by 20, which covers both a round and an elongated
    // one.
    add(NewRectElement(kElementOval, Point{100, 200}, Point{110, 210}, 1, 0, 0, false));
    add(NewRectElement(kElementOval, Point{100, 200}, Point{112, 220}, 1, 0, 0, true));
    add(NewRectElement(kElementRoundRect, Point{104, 200}, Point{120, 230}, 2, 6, 6, false));
    add(NewArcElement(Point{90, 190}, Point{110, 230}, 0, 90, 1, false));
    SetTextFlagsWord(small.refDes, kTextFlagExpanded);
    empty = AddComponent(small.sheet, 2, Point{400, 500}, "EMPTY");
    SheetText* free = AddText(small.sheet, kTextLoose, "NOTE\tONE", 0);
    free->stored.bounds = Rect{300, 300, 312, 360};
    SheetText* hidden = AddText(small.sheet, kTextLoose, "SECRET", 0);
    SetTextFlagsWord(hidden, kTextFlagHidden);
  }
  // Runs when the test body ends, also after a failed ASSERT, and so before the fixture's
  // TearDown.
  ~ExportSheet() { DisposeSheetRecord(small.sheet); }
};

TEST_F(DxfExportTest, ASheetReadsBackInAnIndependentReader) {
  ExportSheet s;
  FSSpec spec = SpecOf("sheet.dxf");
  ASSERT_TRUE(ExportSheetDxf(s.small.sheet, &spec));
  ReadBack r = ReadWithEzdxf(scratch_.Path(), FSSpecPath(spec));
  EXPECT_EQ(r.version, "AC1009");
  EXPECT_EQ(r.errors, 0);
  // The comparison is exact and ordered: the component without graphics must still have its own
  // block reference, at scale 1.
  EXPECT_EQ(r.inserts,
            (std::vector<std::string>{InsertAt("DXF_BLK_1", Point{100, 200}), InsertAt("DXF_BLK_2", Point{400, 500})}));
  EXPECT_EQ(r.texts, (std::vector<std::string>{"NOTE\tONE"})) << "the hidden text is left out";
  EXPECT_EQ(r.blockTexts, (std::vector<std::string>{"DXF_BLK_1 R1"}));
  // The layers come from the model space and from the entities inside the component blocks, so a
  // stray layer in either place fails here.
  EXPECT_EQ(r.layers, (std::set<std::string>{"Layer_1"}));
  EXPECT_FALSE(r.entities.empty()) << "the wires, the junction and the bus";
  // The status note was shown while writing and closed after.
  ASSERT_FALSE(presenter_.StatusChanges().empty());
  // An empty last text means the note was cleared.
  EXPECT_EQ(presenter_.StatusChanges().back().text, "");
}

TEST_F(DxfExportTest, TheSaveKindWritesThroughTheExport) {
  ExportSheet s;
  ShowSheetDocument(s.small.sheet);
  // The answer to the file dialog has to be in place before SaveDocument asks for it.
  files_.ChooseFile(FSSpecPath(SpecOf("saved.DXF")));
  EXPECT_TRUE(SaveDocument(s.small.sheet, kDxfDocument, true));
  std::string dxf = ReadAll(FSSpecPath(SpecOf("saved.DXF")));
  // Group code 2 carries a name in DXF. The closing line end in the pattern keeps a longer name
  // such as DXF_BLK_10 from being counted.
  EXPECT_EQ(Count(dxf, "2\r\nDXF_BLK_1\r\n"), 2u) << "the block and its insert";
}

TEST_F(DxfExportTest, AFailedWriteLeavesTheOldFile) {
  ExportSheet s;
  FSSpec spec = SpecOf("kept.dxf");
  // The temporary stream closes at once, so "old" is in the file before the export begins.
  std::ofstream(FSSpecPath(spec)) << "old";
  {
    // The inner block limits the failing writes to the export; they end before the file and the
    // messages are checked.
    testing_platform::FailingWrites failing(1);
    EXPECT_FALSE(ExportSheetDxf(s.small.sheet, &spec));
  }
  EXPECT_EQ(ReadAll(FSSpecPath(spec)), "old");
  // Comparing the whole list also proves that the failure is reported just once.
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"\"" + FSSpecPath(spec) + "\" could not be written. The disk is full."}));
}

}  // namespace
