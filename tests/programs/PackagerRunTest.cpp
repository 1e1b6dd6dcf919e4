// Whole runs of the packager under scripts: a text file converted into a new
// packaging file, packages found, duplicated, cut and pasted, saved, reverted
// and written out as text again; the files it leaves are read back here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packager/document/PackageDocument.h"
#include "packager/model/StoredPackage.h"
#include "platform/testing/Testing.h"
#include "tests/support/ScriptedRun.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

const char kPartsText[] =
    "DIP14,U,HDIP,14,300\r\n\t\\VCC,14\r\n\t7400,0\r\n\t7400,2\t1,4\t2,5\r\n"
    "SO8,IC,HSMDIP\r\n\t555,0\r\n"
    "R,R,\r\n\t1,0\r\n";

std::vector<std::string> PackageNames(const std::string& path) {
  std::vector<std::string> names;
  FSSpec spec;
  FSMakeFSSpecFromPath(path, &spec);
  packager::PackageDocument* document = nullptr;
  if (packager::OpenPackageDocument(&spec, &document) != noErr) return {"(not a packaging file)"};
  for (packager::PackageListEntry* e = document->firstEntry; e; e = e->next) names.push_back(packager::EntryName(e));
  packager::DisposePackageDocument(document);
  return names;
}

TEST(PackagerRun, ConvertsFindsEditsSavesRevertsAndWritesText) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("parts.txt"), kPartsText);
  const std::string script = R"(# no window: only the File menu's own items and About
expect-no-window 101
expect-item 201 enabled
expect-item 203 disabled
expect-item 204 disabled
expect-item 205 disabled
expect-item 402 disabled
expect-item-text 501 "None"
expect-item 501 disabled
expect-item 32050 enabled
# a text file chosen to open is converted into a new packaging file
file "parts.txt" filter 2
file "parts.qpk"
choose 202
expect-window 101 1
expect-title 101 "parts.qpk"
expect-file "parts.qpk"
expect-item 204 disabled
expect-item-text 501 "parts.qpk"
expect-item 501 checked
# find SO8 by its whole name, duplicate it (SO8+) and save
dialog 1001
  expect-disabled 1
  pick 4 3
  type 5 "so8"
  hit 1
end
choose 404
expect-item 305 enabled
choose 310
expect-item 204 enabled
choose 204
expect-item 204 disabled
# everything cut, pasted twice, then the file reverted
key 0 "A" ctrl
choose 302
expect-item 204 enabled
expect-item 304 enabled
choose 304
choose 304
# Revert File asks first and then takes the file again
dialog 1007
  expect-text 3 "Do you really want to discard all changes made to \"parts.qpk\"?"
  hit 1
end
choose 210
expect-item 204 disabled
file "out.txt"
choose 205
expect-file "out.txt"
choose 306
choose 305
dialog 1005
  expect-text 4 "Save changes to \"parts.qpk\" before quitting?"
  hit 3
end
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_PACKAGER, scratch, script, {}, "pk");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(PackageNames(scratch.File("parts.qpk")), (std::vector<std::string>{"DIP14", "SO8", "R", "SO8+"}));
  EXPECT_EQ(ReadWholeFile(scratch.File("out.txt")), std::string(kPartsText) + "SO8+,IC,HSMDIP\r\n\t555,0\r\n");
}

// A text file of many packages converted into a packaging file: the index
// the new file gets is announced while it is built.
TEST(PackagerRun, ALongFileShowsUpdatingIndexWhileItsIndexIsBuilt) {
  ScratchFolder scratch;
  std::string text;
  for (int i = 0; i < 120; ++i) text += "P" + std::to_string(i) + ",U,S\r\n\t" + std::to_string(100 + i) + ",0\r\n";
  WriteWholeFile(scratch.File("many.txt"), text);
  const std::string script = R"(file "many.txt" filter 2
file "many.qpk"
choose 202
expect-status "Updating Index..."
expect-window 101 1
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_PACKAGER, scratch, script, {}, "pk");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(PackageNames(scratch.File("many.qpk")).size(), 120u);
}

// A bad text shows the last line read whole (line 1 for a text of one line
// without a line end); a UTF-16 text is refused with what is wrong with it.
// None of them makes a packaging file.
TEST(PackagerRun, ABadTextFileIsNotConvertedAndShowsWhere) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("bad.txt"), "P,U,S\r\n\t1,0\r\nQ,V\r\n\t2,0\r\n");
  WriteWholeFile(scratch.File("one.txt"), "P,U");
  WriteWholeFile(scratch.File("wide.txt"), std::string("\xff\xfe"
                                                       "P\0,\0U\0,\0S\0\r\0\n\0",
                                                       16));
  // The error dialog names the text file before its message.
  const std::string script = R"(file "bad.txt" filter 2
file "bad.qpk"
dialog 1003
  expect-text 2 "\")" + scratch.File("bad.txt") +
                             R"(\" could not be converted. Syntax."
  expect-text 3 "\x861,0"
  expect-text 4 "Error encountered on or before line 2."
  hit 1
end
choose 202
file "one.txt" filter 2
file "one.qpk"
dialog 1003
  expect-text 2 "\")" + scratch.File("one.txt") +
                             R"(\" could not be converted. Syntax."
  expect-text 3 "P,U"
  expect-text 4 "Error encountered on or before line 1."
  hit 1
end
choose 202
file "wide.txt" filter 2
file "wide.qpk"
choose 202
expect-message "wide.txt\" could not be read. It is UTF-16 text"
expect-no-window 101
expect-no-file "bad.qpk"
expect-no-file "one.qpk"
expect-no-file "wide.qpk"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_PACKAGER, scratch, script, {}, "pk");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

TEST(PackagerRun, EditsAPackageInItsWindow) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("parts.txt"), kPartsText);
  const std::string script = R"(file "parts.txt" filter 2
file "parts.qpk"
choose 202
dialog 1001
  type 5 "DIP14"
  hit 1
end
choose 404
choose 402
expect-window 102 1
expect-title 102 "DIP14"
expect-item-text 401 "Create New Section"
expect-item 403 disabled
# the shape field, then round its six fields back to it with its text selected
click 102 200 59
key 102 tab
key 102 tab
key 102 tab
key 102 tab
key 102 tab
key 102 tab
key 102 "v"
key 102 "d"
key 102 "i"
key 102 "p"
key 102 ","
expect-item 403 enabled
close 102
expect-no-window 102
expect-item 204 enabled
choose 204
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_PACKAGER, scratch, script, {}, "pk");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch.File("parts.qpk"), &spec);
  packager::PackageDocument* document = nullptr;
  ASSERT_EQ(packager::OpenPackageDocument(&spec, &document), noErr);
  Handle stored = packager::GetEntryRecord(document->firstEntry);
  ASSERT_TRUE(stored);
  EXPECT_EQ(packager::StoredTextFields(stored), "DIP14\tU\tVDIP\t14\t300");
  packager::DisposePackageDocument(document);
}

// A package of 26 sections takes no other: Create New Section, and a paste
// or a duplicate of its sections, say why and leave the package as it is,
// so that closing its window and the program asks nothing.
TEST(PackagerRun, APackageOf26SectionsSaysItTakesNoMoreAndStaysUnchanged) {
  ScratchFolder scratch;
  std::string text = "BIG,U,HDIP,14,300\r\n";
  for (int i = 0; i < 26; ++i) text += "\t" + std::to_string(100 + i) + ",0\r\n";
  WriteWholeFile(scratch.File("big.txt"), text);
  const std::string script = R"(file "big.txt" filter 2
file "big.qpk"
choose 202
expect-item 204 disabled
dialog 1001
  type 5 "BIG"
  hit 1
end
choose 404
choose 402
expect-window 102 1
expect-item-text 401 "Create New Section"
choose 401
expect-message "A package cannot have more than 26 component sections."
expect-no-window 103
choose 306
choose 303
choose 304
expect-message "A package cannot have more than 26 component sections. 26 pasted sections were not added."
choose 306
choose 310
expect-message "A package cannot have more than 26 component sections. 26 pasted sections were not added."
close 102
expect-no-window 102
expect-item 204 disabled
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_PACKAGER, scratch, script, {}, "pk");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

// The items no state of the packager enables, and why.
const std::vector<scripted_run::NeverEnabledItem> kNeverEnabledInThePackager = {
    {301, "Undo: the packager keeps no undo of its own; no handler takes it"},
};

// The menu audits of the whole program: with the list window of a file, a
// package's window, a section's row window in front in turn, then with no
// window open, every item the menus show enabled is chosen (what it asks
// cancelled); none answers that it is not available in this version, and
// each shows what it did. Close and Exit are left out: they end the window
// audited (and New and Open with no window: they open one).
TEST(PackagerRun, EveryEnabledItemOfItsWindowsActs) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("parts.txt"), kPartsText);
  using scripted_run::AuditMenusStep;
  const std::string script =
      R"(file "parts.txt" filter 2
file "parts.qpk"
choose 202
expect-window 101 1
)" + AuditMenusStep(101, {203, 208}) +
      R"(dialog 1001
  type 5 "DIP14"
  hit 1
end
choose 404
choose 402
expect-window 102 1
)" + AuditMenusStep(102, {203, 208}) +
      R"(choose 401
expect-front 103
)" + AuditMenusStep(103, {203, 208}) +
      R"(# rows copied in the list: Paste has a clipboard to paste
select 101
choose 306
choose 303
expect-item 304 enabled
# what the audits changed is not kept: the rows, the sections they opened and the package
dialog 1006
  hit 3
end
dialog 1006
  hit 3
end
dialog 1006
  hit 3
end
close 102
close 101
expect-no-window 0
)" + AuditMenusStep(0, {208}) +
      scripted_run::EveryItemEnabledStep(kNeverEnabledInThePackager) + "quit\n";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_PACKAGER, scratch, script, {}, "pk");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors.find("run.script:"), std::string::npos) << errors;
}

}  // namespace

// A file handed over on the command line that is no packaging file is named
// with what it is not, instead of nothing; a text's lines ending with LF
// alone are told when it is converted.
TEST(PackagerRun, NamesAFileOfItsCommandLineThatIsNoPackagingFile) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("parts.txt"), kPartsText);
  std::string lineFeeds = kPartsText;
  for (size_t at; (at = lineFeeds.find('\r')) != std::string::npos;) lineFeeds.erase(at, 1);
  WriteWholeFile(scratch.File("unix.txt"), lineFeeds);
  const std::string script = R"(expect-message "parts.txt\" could not be opened. It is not a packaging file"
expect-no-window 101
file "unix.txt" filter 2
file "unix.qpk"
choose 202
expect-message "unix.txt\" could not be read. Its lines end with LF alone"
expect-no-window 101
expect-no-file "unix.qpk"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_PACKAGER, scratch, script, {"parts.txt"}, "pk");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}
