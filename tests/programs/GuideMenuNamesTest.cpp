// The menu items the guides name are items the menus show. The guides mark
// each name they give: the quick references as <span class="menu">...</span>,
// examples/README.md in emphasis (*...*); a name is an item ("Close Library")
// or a path of menus to it ("File > Import > Netlist...", "Attributes >
// Footprint Labels..."). The five programs run under scripts through the
// states the guides describe and write their menus as the menu-adjust pass
// leaves them (list-menus); every marked name must be among the menus of the
// program the text around it speaks of, so that a renamed item fails here,
// not in a reader's hands, and so does an item named as another program
// shows it (Utilities > Verify Current Design is the photoplotter's; the
// board editor's design window reads Validate Design Database there).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/Testing.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/ScriptedRun.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;

// One guide's marked names, whitespace (line breaks) made single spaces.
std::string OneSpaced(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Unescaped(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&gt;", ">"}, {"&lt;", "<"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities)
    for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; at += std::string(plain).size())
      text.replace(at, std::string(entity).size(), plain);
  return text;
}

std::vector<std::string> MarkedInPage(const std::string& page) {
  std::vector<std::string> names;
  const std::string open = "<span class=\"menu\">", close = "</span>";
  for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    at += open.size();
    const size_t end = page.find(close, at);
    if (end == std::string::npos) break;
    names.push_back(OneSpaced(Unescaped(page.substr(at, end - at))));
  }
  return names;
}

// Emphasis of single asterisks; a guide of this kind uses no other.
std::vector<std::string> MarkedInText(const std::string& text) {
  std::vector<std::string> names;
  for (size_t at = text.find('*'); at != std::string::npos; at = text.find('*', at)) {
    const size_t end = text.find('*', at + 1);
    if (end == std::string::npos) {
      names.push_back("(an emphasis that does not end: " + text.substr(at, 40) + ")");
      break;
    }
    names.push_back(OneSpaced(text.substr(at + 1, end - at - 1)));
    at = end + 1;
  }
  return names;
}

// The names the menus a program showed answer to, from its listing of one
// path a line ("File > Export > ECO...", menu titles alone): each path whole
// and each of its tails after a " > " ("Export > ECO...", "ECO..."). Spaces
// are read as a person reads them: an item ending in a space ("Copy ") or
// holding two in a row is named with one.
std::set<std::string> Names(const std::string& listing) {
  std::set<std::string> names;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string path = OneSpaced(listing.substr(start, end - start));
    for (size_t at = 0; at != std::string::npos && !path.empty();) {
      names.insert(path.substr(at));
      at = path.find(" > ", at);
      if (at != std::string::npos) at += 3;
    }
    start = end + 1;
  }
  return names;
}

class GuideMenuNames : public ::testing::Test {
 protected:
  // The program's run; its menus end up in menus-<tag>.txt.
  void Run(const char* program, const char* tag, const std::string& script, const QStringList& arguments = {}) {
    auto [code, errors] = scripted_run::RunProgramScript(program, scratch_, script, arguments, tag);
    ASSERT_EQ(code, 0) << tag << ": " << errors;
  }
  std::set<std::string> Menus(const char* tag) { return Names(ReadWholeFile(scratch_.File(Listing(tag)))); }
  static std::string Listing(const char* tag) { return std::string("menus-") + tag + ".txt"; }
  // The step that lists the menus of the bar, and the pop-up menus named.
  static std::string List(const char* tag, const std::string& popUps = "") {
    return "list-menus \"" + Listing(tag) + "\"" + popUps + "\n";
  }
  static std::string Source(const char* path) { return ReadWholeFile(std::string(QUORL_SOURCE_DIR "/") + path); }

  ScratchFolder scratch_;
};

TEST_F(GuideMenuNames, EveryItemTheGuidesNameIsShownByTheMenus) {
  const std::string fixtures = QUORL_SOURCE_DIR "/tests/fixtures/reports/";
  testing_platform::WriteWholeFile(scratch_.File("DEMO.PRT"), ReadWholeFile(fixtures + "DEMO.PRT"));
  testing_platform::WriteWholeFile(scratch_.File("DEMO.NET"), ReadWholeFile(fixtures + "DEMO.NET"));
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Parts.SLB"), {"BASE"}));

  // The board editor: the design window's first page (and the library
  // book's pop-up, Libs), its trace tools with nothing, everything and one
  // part (found) selected, a new footprint library (library mode) and the
  // footprint editor on its first footprint, and no window open.
  Run(QUORL_BOARDEDITOR, "board",
      List("board", " 6600") +
          "dialog 605\n  hit 7\n  hit 2\nend\n"
          "file \"DEMO.PRT\"\n"
          "choose 2255\n"
          "file \"DEMO.NET\"\n"
          "dialog 606\n  hit 1\nend\n"
          "choose 2256\n"
          "click 264 13 72\n"
          "click 264 24 37\n" +
          List("board") + "choose 2307\n" + List("board") +
          "click 264 37 11\n"
          "dialog 137\n  hit 4\n  paste 7 \"R1\"\n  hit 1\nend\n"
          "choose 3701\n"
          "click 264 13 72\n"
          "click 264 24 37\n" +
          List("board") +
          "click 264 37 11\n"
          "file \"B.QBD\"\n"
          "choose 2205\n"
          "popup 6601\n"
          "file \"LIB.PLB\"\n"
          "click 264 100 12\n" +
          List("board") + "choose 2201\n" + "expect-window 265 1\n" + List("board") +
          "close 265\n"
          "choose 2203\n"
          "close 264\n"
          "expect-no-window 0\n" +
          List("board") + "quit\n");
  // The photoplotter on that design, with its Gerber items read both ways
  // (one aperture chosen in the options, the code format switched), and a
  // part found and moved with an arrow key (Undo Move).
  Run(QUORL_PHOTOPLOTTER, "films",
      List("films") +
          "dialog 431\n  hit 5\n  hit 1\nend\n"
          "choose 5204\n"
          "choose 5203\n" +
          List("films") +
          "dialog 137\n  hit 4\n  paste 7 \"R1\"\n  hit 1\nend\n"
          "choose 3701\n"
          "key 264 right\n" +
          List("films") +
          "dialog 260\n  hit 2\nend\n"
          "choose 2203\n"
          "quit\n",
      {"B.QBD"});
  // The schematic editor: a sheet (and the tool strip's pop-up, Libs), the
  // symbol editor, a project and a sheet of it (the sheet it starts with,
  // saved), out of the library view the preview's click put it in.
  Run(QUORL_CIRCUITEDITOR, "sheet",
      List("sheet", " 1300") +
          "file \"One.SCM\"\n"
          "choose 205\n"
          "file \"Parts.SLB\"\n"
          "command 1302\n"
          "click 101 25 136 double\n"
          "expect-window 102 1\n" +
          List("sheet") +
          "close 102\n"
          "file \"Board.SPR\"\n"
          "choose 401\n"
          "expect-front 103\n" +
          List("sheet") +
          "close 101\n"
          "file \"One.SCM\"\n"
          "choose 408\n"
          "click 103 60 21 double\n"
          "expect-front 101\n"
          "key 101 escape\n" +
          List("sheet") + "quit\n");
  // The packager and the symbol utility as they start.
  Run(QUORL_PACKAGER, "packages", List("packages") + "quit\n");
  Run(QUORL_SYMBOLUTILITY, "symbols", "dialog 1040\n  hit 1\nend\nidle\n" + List("symbols") + "quit\n");

  std::set<std::string> all;
  for (const char* tag : {"board", "films", "sheet", "packages", "symbols"}) {
    const std::set<std::string> one = Menus(tag);
    EXPECT_GT(one.size(), 10u) << tag;
    all.insert(one.begin(), one.end());
  }
  const std::set<std::string> board = Menus("board"), films = Menus("films"), sheet = Menus("sheet"),
                              packages = Menus("packages"), symbols = Menus("symbols");
  std::set<std::string> boardAndSheet = board;
  boardAndSheet.insert(sheet.begin(), sheet.end());
  // A guide in parts, each from the first place its text is found on (in
  // order) and naming the items of the program or programs it speaks of.
  struct Part {
    const char* from;
    const std::set<std::string>* menus;
  };
  struct Guide {
    const char* path;
    std::vector<Part> parts;  // the first from the guide's start
    bool page;
    size_t least;  // a guide that lost its marks must not pass for having none
  } guides[] = {
      {"boardeditor/Help/W_LAQuickRef.html", {{"", &board}}, true, 40},
      {"photoplotter/Help/W_LAQuickRef.html", {{"", &films}}, true, 15},
      {"circuiteditor/Help/QuickRef.htm",
       {{"", &sheet},
        {"<b>Bring them to the board.</b>", &board},
        {"<b>Keep both in step.</b>", &boardAndSheet},
        {"<h2>File</h2>", &sheet}},
       true,
       30},
      {"examples/README.md",
       {{"", &all},
        {"## 1. Packaging file", &packages},
        {"## 2. Symbol library", &symbols},
        {"## 3. Sheet", &sheet},
        {"## 6. Board", &board},
        {"## 9. Photoplots", &films},
        {"## 10. Changes both ways", &boardAndSheet},
        {"## 11. A footprint library", &board},
        {"*Help > Dozuvevara Quick Reference...* in the schematic editor", &sheet}},
       false,
       40},
  };
  for (const Guide& g : guides) {
    SCOPED_TRACE(g.path);
    const std::string text = Source(g.path);
    size_t marked = 0, at = 0;
    for (size_t i = 0; i < g.parts.size(); ++i) {
      SCOPED_TRACE(std::string("the part from \"") + g.parts[i].from + "\"");
      at = text.find(g.parts[i].from, at);
      ASSERT_NE(at, std::string::npos) << "not found after the part before";
      const size_t end = i + 1 < g.parts.size() ? text.find(g.parts[i + 1].from, at) : text.size();
      ASSERT_NE(end, std::string::npos) << "the next part's beginning is not found after it";
      const std::string part = text.substr(at, end - at);
      const std::vector<std::string> names = g.page ? MarkedInPage(part) : MarkedInText(part);
      marked += names.size();
      for (const std::string& name : names) EXPECT_EQ(g.parts[i].menus->count(name), 1u) << "\"" << name << "\"";
    }
    EXPECT_GE(marked, g.least);
  }
}

}  // namespace
