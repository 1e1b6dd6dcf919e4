// The standard open and save dialogs: the type table and its filters, the
// requests the model completes and the replies it makes, answered by the
// scripted file dialogs.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Strings.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/FileDialogs.h"

namespace {

using testing_platform::ScratchFolder;
using testing_platform::ScriptedFiles;
using testing_platform::ScriptedPresenter;
using testing_platform::WriteWholeFile;

constexpr OSType kDesignType = FourCC("QBDD");
constexpr OSType kAsciiType = FourCC("QASC");
constexpr OSType kTextType = FourCC("TEXT");
// Left out of the type table in SetUp, so that tests can reach the fallbacks for a type without an
// entry.
constexpr OSType kUnknownType = FourCC("ZZZZ");

// The type table and the standard folder belong to the process, not to the fixture, so SetUp puts
// both into a known state. Tests queue the answers first, then run the dialogs, then look at the
// recorded requests and the replies.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entries registered earlier in the process could otherwise match names that the tests expect
    // to have no type.
    ClearFileTypes();
    RegisterFileType(kDesignType, ".QBD", "Lamina Files");
    RegisterFileType(kAsciiType, "ASC", "ASCII Files");  // the dot is added
    RegisterFileType(kTextType, ".TXT", "Text Files");
    WriteWholeFile(scratch.File("board.QBD"), "x");
    WriteWholeFile(scratch.File("lower.qbd"), "x");
    WriteWholeFile(scratch.File("export.asc"), "x");
    // Serves both as a second start folder and as a path that exists without being a file.
    std::filesystem::create_directory(scratch.File("sub"));
    // The standard folder is the process's; every test starts from its own.
    SetStandardFileFolder(scratch.Path());
  }
  void TearDown() override { ClearFileTypes(); }

  // The filter index counts from 1. The folder is filled in, so a dialog made from this request
  // does not depend on where an earlier one ended.
  FileDialogRequest Request(std::vector<FileDialogFilter> filters, int16_t index = 1) {
    FileDialogRequest r;
    r.prompt = "Select Lamina document";
    r.filters = std::move(filters);
    r.filterIndex = index;
    r.folder = scratch.Path();
    return r;
  }

  // Google Test builds a new fixture object for each test, so this is constructed anew each time,
  // before SetUp writes into it.
  ScratchFolder scratch;
};

TEST_F(FileDialogs, TypesMapToExtensionsIgnoringCase) {
  EXPECT_EQ(FileTypeExtension(kDesignType), ".QBD");
  EXPECT_EQ(FileTypeExtension(kAsciiType), ".ASC");
  EXPECT_EQ(FileTypeExtension(kUnknownType), "");
  // Without an entry the extension is empty, but the description falls back to the four characters
  // of the code.
  EXPECT_EQ(FileTypeDescription(kUnknownType), "ZZZZ");

  // Type 0 means that no entry matched. The extension has to come last and needs a name before it:
  // "a.b.asc" matches by its last dot, while "board.QBD.bak" ends in something else and ".QBD" has
  // nothing in front.
  struct Case {
    const char* name;
    OSType type;
  } cases[] = {
      {"board.QBD", kDesignType},
      {"board.qbd", kDesignType},
      {"Board.QbD", kDesignType},
      {"a.b.asc", kAsciiType},
      {"notes.TXT", kTextType},
      {"board.QBD.bak", 0},
      {"QBD", 0},
      {".QBD", 0},
      {"boardQBD", 0},
      {"board.QB", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileTypeOfName(c.name), c.type) << c.name;
    // Zero stands for no type at all, so there is nothing to ask FileNameHasType about.
    if (c.type) {
      EXPECT_TRUE(FileNameHasType(c.name, c.type)) << c.name;
    }
  }
  EXPECT_FALSE(FileNameHasType("board.QBD", kAsciiType));
  // The characters of an unregistered code are not taken as its extension, even when the name ends
  // in them.
  EXPECT_FALSE(FileNameHasType("board.ZZZZ", kUnknownType));

  // A later registration of the same type replaces its entry.
  RegisterFileType(kTextType, ".LOG", "Logs");
  // The new entry drops the old extension: .TXT now has no type, rather than both extensions
  // leading to the same one.
  EXPECT_EQ(FileTypeOfName("a.txt"), 0u);
  EXPECT_EQ(FileTypeOfName("a.log"), kTextType);
}

TEST_F(FileDialogs, FiltersShowTheirTypes) {
  FileDialogFilter design{"Lamina Files", {kDesignType}};
  // The design type is listed twice, yet its pattern must appear once in the filter text.
  FileDialogFilter both{"Boards", {kDesignType, kAsciiType, kDesignType}};
  FileDialogFilter all{"All Files", {}};
  FileDialogFilter unregistered{"Odd", {kUnknownType}};
  EXPECT_EQ(FileDialogNameFilter(design), "Lamina Files (*.QBD)");
  EXPECT_EQ(FileDialogNameFilter(both), "Boards (*.QBD *.ASC)");
  EXPECT_EQ(FileDialogNameFilter(all), "All Files (*)");
  // A filter whose types have no extensions cannot narrow anything, so it reads and behaves like
  // one without types.
  EXPECT_EQ(FileDialogNameFilter(unregistered), "Odd (*)");

  EXPECT_TRUE(FileDialogFilterShows(design, "lower.qbd"));
  EXPECT_FALSE(FileDialogFilterShows(design, "export.asc"));
  EXPECT_TRUE(FileDialogFilterShows(both, "export.ASC"));
  EXPECT_TRUE(FileDialogFilterShows(all, "anything"));
  EXPECT_TRUE(FileDialogFilterShows(unregistered, "anything"));
}

// The type list becomes a single filter covering both types, not one filter for each. The scripted
// answer then passes through the reply, which splits the path into folder and name and takes the
// type from the extension.
TEST_F(FileDialogs, StandardGetFileAsksForItsTypesAndAnswersTheChosenFile) {
  ScriptedFiles files;
  // The script is not passed to the dialog calls, so it has to exist before the first of them.
  files.OpenFile("lower.qbd").ExpectPrompt("Open which?");
  const OSType types[] = {kDesignType, kAsciiType};
  StandardFileReply reply;
  StandardGetFile("Open which?", 2, types, &reply);
  // Clean requires both that no check failed and that every queued answer was used. It is asserted
  // first, since a dialog that went wrong would make the checks below meaningless.
  ASSERT_TRUE(files.Clean()) << files.Report();

  ASSERT_EQ(files.FileDialogs().size(), 1u);
  const FileDialogRequest& asked = files.FileDialogs()[0].request;
  EXPECT_EQ(asked.kind, kOpenFileDialog);
  ASSERT_EQ(asked.filters.size(), 1u);
  // Made by joining the descriptions in the type table, in the order of the list passed in.
  EXPECT_EQ(asked.filters[0].description, "Lamina Files, ASCII Files");
  EXPECT_EQ(asked.filters[0].types, (std::vector<OSType>{kDesignType, kAsciiType}));

  EXPECT_TRUE(reply.sfGood);
  EXPECT_FALSE(reply.sfReplacing);
  EXPECT_EQ(reply.sfType, kDesignType);
  EXPECT_EQ(reply.sfFilterIndex, 1);
  // The answer was a bare name, so it was looked up in the folder where the dialog opened.
  EXPECT_EQ(std::string(reply.sfFile.folder), scratch.Path());
  EXPECT_EQ(FSSpecName(reply.sfFile), "lower.qbd");
  // The next dialog without a folder of its own opens where this one chose.
  EXPECT_EQ(GetStandardFileFolder(), scratch.Path());
}

TEST_F(FileDialogs, NoTypesShowEveryFile) {
  ScriptedFiles files;
  files.OpenFile(scratch.File("export.asc"));
  StandardFileReply reply;
  // A count of -1 with no list asks for every file.
  StandardGetFile("Any", -1, nullptr, &reply);
  ASSERT_TRUE(files.Clean()) << files.Report();
  ASSERT_EQ(files.FileDialogs()[0].request.filters.size(), 1u);
  EXPECT_EQ(files.FileDialogs()[0].request.filters[0].description, kAllFilesDescription);
  EXPECT_TRUE(files.FileDialogs()[0].request.filters[0].types.empty());
  EXPECT_TRUE(reply.sfGood);
  // The filter names no types, so this can only come from the file's extension.
  EXPECT_EQ(reply.sfType, kAsciiType);
}

// Answers are used up in the order they were queued, one for each dialog: the first makes the
// filter change by itself, the second names its filter, the third cancels.
TEST_F(FileDialogs, OpenWithFiltersRecordsTheRequestAndTheFilterChosen) {
  ScriptedFiles files;
  files.OpenFile("export.asc")
      .ExpectFilters({"Lamina Files", "ASCII Files", "All Files"})
      .ExpectFilterIndex(1)
      .ExpectFolder(scratch.Path());
  // The first filter shows this file too, so the 3 in the reply can come only from the explicit
  // choice.
  files.OpenFile("board.QBD").Filter(3);
  files.CancelFileDialog();
  FileDialogRequest request =
      Request({{"Lamina Files", {kDesignType}}, {"ASCII Files", {kAsciiType}}, {"All Files", {}}});

  StandardFileReply first, second, third;
  CustomGetFile(request, &first);
  CustomGetFile(request, &second);
  CustomGetFile(request, &third);
  ASSERT_TRUE(files.Clean()) << files.Report();

  // The ASCII file is not shown by the design filter: the person switched to
  // the first filter that shows it.
  EXPECT_TRUE(first.sfGood);
  EXPECT_EQ(first.sfFilterIndex, 2);
  EXPECT_EQ(first.sfType, kAsciiType);
  EXPECT_TRUE(second.sfGood);
  EXPECT_EQ(second.sfFilterIndex, 3);
  EXPECT_EQ(second.sfType, kDesignType);
  EXPECT_FALSE(third.sfGood);
  // A cancelled reply names no file: the first byte of its name is zero.
  EXPECT_EQ(third.sfFile.name[0], 0);
  EXPECT_FALSE(files.FileDialogs()[2].answer.good);
}

// CustomGetFiles returns one reply for each chosen file, in the order chosen, and an empty list on
// cancel.
TEST_F(FileDialogs, SeveralFilesAreChosenInOneOpenAndOneFileDialogsStayOneFile) {
  ScriptedFiles files;
  files.OpenFiles({"lower.qbd", "export.asc", "board.QBD"});
  files.CancelFileDialog();
  FileDialogRequest request = Request({{"Lamina Files", {kDesignType}}, {"All Files", {}}});
  request.prompt = "Add Sheets";
  const std::vector<StandardFileReply> chosen = CustomGetFiles(request);
  const std::vector<StandardFileReply> cancelled = CustomGetFiles(request);
  ASSERT_TRUE(files.Clean()) << files.Report();
  // The request left this unset; CustomGetFiles turns it on itself.
  EXPECT_TRUE(files.FileDialogs()[0].request.multiple);
  std::vector<std::string> names;
  for (const StandardFileReply& r : chosen) {
    EXPECT_TRUE(r.sfGood);
    EXPECT_EQ(std::string(r.sfFile.folder), scratch.Path());
    names.push_back(FSSpecName(r.sfFile));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"lower.qbd", "export.asc", "board.QBD"}));
  // Each reply gets its own type from its own name, so one answer can mix types.
  EXPECT_EQ(chosen[1].sfType, kAsciiType);
  EXPECT_TRUE(cancelled.empty());

  // A one-file dialog refuses several answers; a missing file refuses the lot.
  struct Case {
    bool multiple;
    std::vector<std::string> paths;
  };
  for (const Case& c : {Case{false, {"lower.qbd", "board.QBD"}}, Case{true, {"lower.qbd", "gone.qbd"}}}) {
    // Each case has its own script, so the failures of one are not counted in the other or in the
    // outer script, which was checked above.
    ScriptedFiles script;
    script.OpenFiles(c.paths);
    size_t replies = 0;
    if (c.multiple) {
      replies = CustomGetFiles(request).size();
    } else {
      StandardFileReply one;
      CustomGetFile(request, &one);
      replies = one.sfGood ? 1 : 0;
    }
    EXPECT_EQ(replies, 0u) << c.paths[1];
    // One failure for the whole answer, not one for each path in it.
    EXPECT_EQ(script.Failures().size(), 1u) << script.Report();
  }
}

// Both dialogs are cancelled because only the recorded requests matter here: they show what the
// presenter receives once the gaps are filled.
TEST_F(FileDialogs, RequestsAreCompletedBeforeTheyAreShown) {
  ScriptedFiles files;
  files.CancelFileDialog();
  files.CancelFileDialog();
  // Differs from the folder set in SetUp, so that falling back to the standard folder can be told
  // apart from simply keeping the scratch folder.
  SetStandardFileFolder(scratch.File("sub"));

  // A remembered folder that is gone, no filters, an index out of range.
  FileDialogRequest gone;
  gone.folder = scratch.File("no-such-folder");
  // With no filters given, the request gets the one for all files. An index of 7 then points past
  // the end and is reset to 1.
  gone.filterIndex = 7;
  StandardFileReply reply;
  CustomGetFile(gone, &reply);
  // A folder path is cleaned.
  FileDialogRequest unclean;
  // Cleaning resolves the ".." and drops the slash at the end, which leaves the plain path of
  // "sub".
  unclean.folder = scratch.Path() + "/sub/../sub/";
  CustomPutFile(unclean, &reply);
  ASSERT_TRUE(files.Clean()) << files.Report();

  const FileDialogRequest& a = files.FileDialogs()[0].request;
  EXPECT_EQ(a.folder, scratch.File("sub"));
  ASSERT_EQ(a.filters.size(), 1u);
  EXPECT_EQ(a.filters[0].description, kAllFilesDescription);
  EXPECT_EQ(a.filterIndex, 1);
  EXPECT_EQ(files.FileDialogs()[1].request.folder, scratch.File("sub"));
  EXPECT_EQ(files.FileDialogs()[1].request.kind, kSaveFileDialog);
}

TEST_F(FileDialogs, SaveAddsTheFiltersExtensionAndSaysWhenItReplaces) {
  ScriptedFiles files;
  FileDialogRequest request = Request({{"Lamina Files", {kDesignType}}, {"PCB ASCII Files", {kAsciiType}}});
  request.prompt = "Save as:";
  request.name = "Untitled";

  // A filter of 0 means the script picks none, so the request's first filter decides and
  // "Untitled" gets .QBD. Whether a file is replaced is judged after the extension is added:
  // "board" does not exist, but "board.QBD" does.
  struct Case {
    const char* answer;
    int16_t filter;
    const char* saved;
    bool replacing;
    OSType type;
  } cases[] = {
      {"Untitled", 0, "Untitled.QBD", false, kDesignType},  // the extension added
      {"Untitled", 2, "Untitled.ASC", false, kAsciiType},   // the chosen filter's
      {"board", 0, "board.QBD", true, kDesignType},         // it exists
      {"lower.qbd", 0, "lower.qbd", true, kDesignType},     // any case
      {"notes.v2", 0, "notes.v2", false, 0},                // a dot: left alone
      {"sub/inner", 0, "sub/inner.QBD", false, kDesignType},
  };
  // Everything is queued up front, in the order in which the next loop uses it.
  for (const auto& c : cases) files.SaveFile(c.answer).Filter(c.filter).ExpectName("Untitled");
  // The dialogs only answer with a name and write nothing, so no case creates a file that a later
  // one would replace. The request has its own folder, so each case starts in the scratch folder.
  for (const auto& c : cases) {
    StandardFileReply reply;
    CustomPutFile(request, &reply);
    ASSERT_TRUE(reply.sfGood) << c.answer;
    EXPECT_EQ(FSSpecPath(reply.sfFile), scratch.File(c.saved)) << c.answer;
    // Converted first, so that any nonzero value counts as true.
    EXPECT_EQ(bool(reply.sfReplacing), c.replacing) << c.answer;
    EXPECT_EQ(reply.sfType, c.type) << c.answer;
  }
  EXPECT_TRUE(files.Clean()) << files.Report();
  EXPECT_EQ(files.FileDialogs()[0].request.prompt, "Save as:");
}

TEST_F(FileDialogs, StandardPutFileOffersTheName) {
  ScriptedFiles files;
  // The offered name and the answer differ on purpose: the reply must carry the answer, not the
  // suggestion.
  files.SaveFile(scratch.File("copy.QBD")).ExpectName("board.QBD");
  StandardFileReply reply;
  StandardPutFile("Duplicate stationery as:", "board.QBD", &reply);
  ASSERT_TRUE(files.Clean()) << files.Report();
  EXPECT_EQ(files.FileDialogs()[0].request.prompt, "Duplicate stationery as:");
  EXPECT_TRUE(reply.sfGood);
  EXPECT_FALSE(reply.sfReplacing);
  EXPECT_EQ(FSSpecName(reply.sfFile), "copy.QBD");
}

TEST_F(FileDialogs, UnexpectedDialogsAndImpossibleAnswersCancelAndFail) {
  // Declared outside the block because the script holds a pointer to it and because its failures
  // are read after the script is gone.
  ScriptedPresenter presenter;
  {
    ScriptedFiles files(&presenter);
    files.OpenFile("missing.QBD");                           // no such file
    files.SaveFile(scratch.File("no-folder/new.QBD"));       // no such folder
    files.SaveFile("x.QBD").ExpectPrompt("Something else");  // saves, but a failed check
    StandardFileReply reply;
    const OSType types[] = {kDesignType};
    StandardGetFile("Open", 1, types, &reply);
    EXPECT_FALSE(reply.sfGood);
    StandardPutFile("Save", "x", &reply);
    EXPECT_FALSE(reply.sfGood);
    StandardPutFile("Save", "x", &reply);
    // A failed expectation is recorded but does not alter the answer, so the save still goes
    // through.
    EXPECT_TRUE(reply.sfGood);
    StandardGetFile("Open again", 1, types, &reply);  // nothing queued
    EXPECT_FALSE(reply.sfGood);

    // The dialog that found nothing queued is recorded as well, which makes four.
    ASSERT_EQ(files.FileDialogs().size(), 4u);
    // An answer was waiting for this dialog, so it is not unexpected even though its prompt check
    // failed.
    EXPECT_FALSE(files.FileDialogs()[2].unexpected);
    EXPECT_TRUE(files.FileDialogs()[3].unexpected);
    EXPECT_EQ(files.FileDialogs()[3].request.prompt, "Open again");
    // One each for the missing file, the missing folder, the wrong prompt and the dialog without
    // an answer.
    EXPECT_EQ(files.Failures().size(), 4u);
    EXPECT_FALSE(files.Clean());
  }
  // The failures went to the dialogs' presenter as well.
  EXPECT_EQ(presenter.Failures().size(), 4u);
  EXPECT_FALSE(presenter.Clean());
}

TEST_F(FileDialogs, UnusedAnswersAreReported) {
  ScriptedFiles files;
  files.CancelFileDialog();
  // An answer still waiting counts against the script, so a dialog that never appeared cannot go
  // unnoticed. The same script becomes clean once a dialog uses it up.
  EXPECT_FALSE(files.Clean());
  EXPECT_NE(files.Report().find("cancel"), std::string::npos);
  StandardFileReply reply;
  StandardPutFile("Save", "x", &reply);
  EXPECT_TRUE(files.Clean());
}

TEST_F(FileDialogs, WithoutAPresenterEveryFileDialogIsCancelled) {
  // With no script in place there is still a presenter to call, never null, and it cancels.
  ASSERT_NE(GetFileDialogPresenter(), nullptr);
  StandardFileReply reply;
  // Set beforehand, so that a false value afterwards proves the call wrote to the reply.
  reply.sfGood = 1;
  StandardPutFile("Save", "x", &reply);
  EXPECT_FALSE(reply.sfGood);
}

// Calls MakeStandardFileReply directly, because the scripted dialogs refuse impossible answers
// themselves and would hide whether the reply checks them too.
TEST_F(FileDialogs, RepliesNeverNameWhatCannotBeOpenedOrSaved) {
  FileDialogRequest open = CompleteFileDialogRequest(Request({}));
  open.kind = kOpenFileDialog;
  FileDialogRequest save = open;
  save.kind = kSaveFileDialog;
  std::string longName(300, 'a');
  struct Case {
    const FileDialogRequest* request;
    std::string path;
  } cases[] = {
      {&open, "sub"},          // a folder
      {&save, "sub"},          // a folder
      {&open, "missing.QBD"},  // not there
      {&save, longName},       // a name the specification cannot hold
      {&save, ""},             //
  };
  for (const auto& c : cases) {
    // The answer claims to be accepted and has a valid filter index, so a refusal can only come
    // from the path.
    StandardFileReply reply = MakeStandardFileReply(*c.request, {true, c.path, 1});
    EXPECT_FALSE(reply.sfGood) << c.path;
  }
}

// The reply describes the chosen folder as a name inside its parent, while the standard folder
// becomes the chosen folder itself. The next dialog therefore opens inside it.
TEST_F(FileDialogs, TheFolderChooserAnswersAFolderAndLooksInsideItNext) {
  ScriptedPresenter presenter;
  ScriptedFiles files(&presenter);
  std::filesystem::create_directory(scratch.File("sub/libs"));
  files.ChooseFolder("libs").ExpectPrompt("Select Library Directory").ExpectFolder(scratch.File("sub"));
  StandardFileReply reply;
  StandardGetFolder("Select Library Directory", scratch.File("sub"), &reply);
  ASSERT_TRUE(reply.sfGood);
  EXPECT_EQ(reply.sfType, kFolderType);
  EXPECT_EQ(std::string(reply.sfFile.folder), scratch.File("sub"));
  EXPECT_EQ(FSSpecName(reply.sfFile), "libs");
  EXPECT_EQ(FSSpecPath(reply.sfFile), scratch.File("sub/libs"));
  EXPECT_EQ(GetStandardFileFolder(), scratch.File("sub/libs"));
  // A start folder that is not there: where file dialogs start.
  files.ChooseFolder(scratch.Path()).ExpectFolder(scratch.File("sub/libs"));
  // The fallback is "sub/libs", which the first choice left as the standard folder.
  StandardGetFolder("Select Library Directory", scratch.File("gone"), &reply);
  EXPECT_TRUE(reply.sfGood);
  // Both are checked at this point because the last part of the test causes failures on purpose.
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();

  // A file, a folder that is not there, or the root is never the answer.
  FileDialogRequest request = CompleteFileDialogRequest(Request({}));
  request.kind = kFolderDialog;
  // The root exists and is a folder, but it has no parent and no name of its own to put in a
  // reply.
  for (const char* path : {"board.QBD", "missing", "/"}) {
    EXPECT_FALSE(MakeStandardFileReply(request, {true, path, 0}).sfGood) << path;
  }
  // A person cannot choose a folder that is not there; an open dialog's
  // answer does not fit a folder chooser.
  files.ChooseFolder("missing");
  // The path is a real folder, so only the kind of the answer can be the reason for refusing it.
  files.OpenFile(scratch.File("sub"));
  StandardGetFolder("Select Library Directory", "", &reply);
  EXPECT_FALSE(reply.sfGood);
  StandardGetFolder("Select Library Directory", "", &reply);
  ASSERT_EQ(files.Failures().size(), 2u);
  // Failures are kept in the order of the dialogs, so the missing folder comes before the answer
  // of the wrong kind.
  EXPECT_NE(files.Failures()[0].find("there is no folder"), std::string::npos);
  EXPECT_NE(files.Failures()[1].find("folder dialog"), std::string::npos);
}

}  // namespace
