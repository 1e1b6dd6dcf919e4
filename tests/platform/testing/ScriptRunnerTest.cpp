// The script runner reads the language docs/testing.md describes: every step
// the document lists, and only those, has a row of the runner's tables, and a
// script with a step it does not know or with arguments that do not fit is
// refused as "<script>:<line>: <what>" before the program runs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/ScriptRunner.h"

namespace {

using testing_platform::ScriptRunner;
using Verbs = std::set<std::string>;

// The verbs of the document's tables of steps: the first word of each quoted
// form in a row's first cell ("`hold <key>` / `release <key>`"), those of the
// table inside a dialog block apart. `end` closes a block and is no step.
void DocumentedVerbs(Verbs* steps, Verbs* dialogSteps) {
  std::ifstream in(std::string(QUORL_SOURCE_DIR) + "/docs/testing.md");
  ASSERT_TRUE(in) << "docs/testing.md";
  std::string line;
  bool inLanguage = false, inDialog = false;
  while (std::getline(in, line)) {
    if (line.rfind("### ", 0) == 0) inLanguage = line == "### The language";
    if (!inLanguage) continue;
    if (line.rfind("Inside a `dialog` block", 0) == 0) inDialog = true;
    if (line.rfind("A dialog still open", 0) == 0) inDialog = false;
    if (line.rfind("| `", 0) != 0) continue;
    // The first cell ends at the first bar not escaped.
    size_t end = 1;
    while (end < line.size() && !(line[end] == '|' && line[end - 1] != '\\')) ++end;
    const std::string cell = line.substr(1, end - 1);
    for (size_t open = cell.find('`'); open != std::string::npos;) {
      const size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      const std::string form = cell.substr(open + 1, close - open - 1);
      const std::string verb = form.substr(0, form.find(' '));
      if (verb != "end") (inDialog ? dialogSteps : steps)->insert(verb);
      open = cell.find('`', close + 1);
    }
  }
}

TEST(ScriptRunner, EveryStepTheDocumentListsHasARowAndEveryRowIsListed) {
  Verbs documented, documentedDialog;
  DocumentedVerbs(&documented, &documentedDialog);
  ASSERT_GT(documented.size(), 30u);
  ASSERT_GT(documentedDialog.size(), 15u);
  const std::vector<std::string> steps = ScriptRunner::StepVerbs();
  const std::vector<std::string> dialogSteps = ScriptRunner::DialogStepVerbs();
  EXPECT_EQ(Verbs(steps.begin(), steps.end()), documented);
  EXPECT_EQ(Verbs(dialogSteps.begin(), dialogSteps.end()), documentedDialog);
  // One row per verb.
  EXPECT_EQ(Verbs(steps.begin(), steps.end()).size(), steps.size());
  EXPECT_EQ(Verbs(dialogSteps.begin(), dialogSteps.end()).size(), dialogSteps.size());
}

// A script using every step in the forms the document gives is valid.
TEST(ScriptRunner, ReadsEveryStepInTheFormsTheDocumentGives) {
  const char* script = R"(# every step
dialog 9001
  type 4 "42"
  paste 4 "x"
  erase 4
  hit 1
  toggle 3
  pick 5 0
  double 5 2
  key "a" shift ctrl
  key return
  return
  escape
  closebox
  command 2301
  expect-open
  expect-text 4 "10"
  expect-value 6 -3
  expect-enabled 1
  expect-disabled 2
  expect-shown 3
  expect-hidden 3
  expect-selected 4
  wait
end
answer 2
file "boards/old.qbd" filter 2 prompt "Open" name "old.qbd"
file "a.txt" "b.txt"
file-cancel
color 255 0 12
color-cancel
print "out.pdf" pages 1 2 copies 3
print-cancel
page-setup
page-setup-cancel
popup 2301
popup-cancel
hold ctrl
release button
command 9001 shift alt
choose 9003
click 9264 200 150 shift ctrl alt right middle double
drag 9264 1 2 3 4 shift
key 0 "N" ctrl
key 9264 delete
select 9264
close 0
main-window-size 600 400
idle
idle 20
expect-window 9264
expect-window 9264 2
expect-no-window 9265
expect-title 0 "Value 42"
expect-front 9264
expect-file "out.pdf"
expect-no-file "gone.pdf"
expect-item 2301 enabled
expect-item-text 2301 "Cut"
expect-no-item 2399
expect-status "Saving"
expect-message "cannot"
expect-desktop-open "QuickRef.htm"
expect-running
expect-cursor ibeam
expect-cursor 128
list-menus "menus.txt" 1300
clipboard-save "image/png" "copy.png"
audit-menus 0 "not available" skip 208 203 quiet 2301
expect-every-item-enabled
expect-every-item-enabled never 2301 9021
audit-menus 9264 "not available" quiet 2301 fresh
  close 9264
  dialog 9001
    hit 1
  end
  command 9001
end
quit
)";
  ScriptRunner runner("every.script");
  std::string error;
  EXPECT_TRUE(runner.LoadText(script, "/tmp", &error)) << error;
}

// What a script says wrong is told with its line, and the script is refused.
TEST(ScriptRunner, RefusesAStepWithoutARowOrWithArgumentsThatDoNotFitNamingItsLine) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"idle\n\nfrobnicate 1\nquit\n", "t.script:3: unknown step \"frobnicate\""},
      {"click 9264 10\n", "t.script:1: click takes a window kind, x, y and modifiers"},
      {"idle\nclick 9264 10 20 triple\n", "t.script:2: click takes a window kind, x, y and modifiers (not triple)"},
      {"choose 9003 \"shift\"\n", "t.script:1: choose takes a command id, then shift or alt (not \"shift\")"},
      {"answer 40\n", "t.script:1: answer takes a button number"},
      {"quit now\n", "t.script:1: quit takes nothing"},
      {"release meta\n", "t.script:1: release takes ctrl, shift, alt, escape or button"},
      {"expect-item 2301 on\n",
       "t.script:1: expect-item takes a command id and enabled, disabled, checked or unchecked"},
      {"idle 0\n", "t.script:1: idle takes a count"},
      {"main-window-size 600\n", "t.script:1: main-window-size takes a width and a height, each 1 to 32767"},
      {"main-window-size 0 400\n", "t.script:1: main-window-size takes a width and a height, each 1 to 32767"},
      {"audit-menus 0 \"x\" 208\n",
       "t.script:1: audit-menus takes a window kind, a quoted text, and: skip <id> ..., "
       "quiet <id> ..., fresh"},
      {"audit-menus 0 \"x\" fresh quiet 2301\n",
       "t.script:1: audit-menus takes a window kind, a quoted text, and: skip <id> ..., "
       "quiet <id> ..., fresh"},
      {"expect-every-item-enabled 9021\n",
       "t.script:1: expect-every-item-enabled takes nothing, or never and command ids"},
      {"expect-every-item-enabled never\n",
       "t.script:1: expect-every-item-enabled takes nothing, or never and command ids"},
      {"\"quit\"\n", "t.script:1: a step starts with a word"},
      {"dialog 9001\n  hit 1\n  bogus 2\nend\n", "t.script:3: unknown dialog step \"bogus\""},
      {"dialog 9001\n  type 4\nend\n", "t.script:2: type takes an item and a text"},
      {"dialog 9001\n  key \"a\" hyper\nend\n", "t.script:2: key takes a key and modifiers"},
      {"dialog 9001\n  choose 2301\nend\n", "t.script:2: unknown dialog step \"choose\""},
      {"dialog 9001\n  hit 1\nend now\n", "t.script:3: end takes nothing"},
      {"idle\ndialog 9001\n  hit 1\n", "t.script:2: dialog without its end"},
      {"end\n", "t.script:1: end without dialog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptRunner runner("t.script");
    std::string error;
    EXPECT_FALSE(runner.LoadText(c.script, "/tmp", &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
