// The text window: line ends converted once, files loaded up to 32000 bytes
// with the message, saves through the safe writer (a failed write leaves the
// old file whole), automatic indent on Return, and the save question on
// closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/textwindows/TextWindows.h"

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;
using testing_platform::ScriptedFiles;
using testing_platform::ScriptedPresenter;
using testing_platform::WriteWholeFile;

namespace {

// Checks the text window from its helpers upwards: first line end conversion and indent on plain
// strings, then loading and saving on scratch files, then the whole window driven by typed keys.
// Window tests work on the one global gTextWindow, and their file dialogs and save answers are set
// up before the call that needs them. SpecOf also serves paths with no file behind them, and
// expects noErr for those too.
FSSpec SpecOf(const std::string& path) {
  FSSpec spec{};
  EXPECT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
  return spec;
}

struct LineEndCase {
  const char* name;
  std::string text;
  bool crlf;
  std::string expected;
};

TEST(TextLineEnds, ConvertedOnce) {
  const std::vector<LineEndCase> cases = {
      {"carriage returns get line feeds", "a\rb\r", true, "a\r\nb\r\n"},
      {"pairs are not doubled", "a\r\nb\r\n", true, "a\r\nb\r\n"},
      {"mixed", "a\rb\r\nc", true, "a\r\nb\r\nc"},
      {"a lone line feed is left", "a\nb", true, "a\nb"},
      {"pairs lose their line feed", "a\r\nb\r\n", false, "a\rb\r"},
      {"carriage returns stay", "a\rb", false, "a\rb"},
      {"empty", "", true, ""},
  };
  for (const LineEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertTextLineEnds(c.text, c.crlf), c.expected);
    // Converting again changes nothing.
    EXPECT_EQ(ConvertTextLineEnds(c.expected, c.crlf), c.expected);
  }
}

TEST(TextLineEnds, IndentOfTheCaretsLine) {
  EXPECT_EQ(LineIndentAt("\t  abc", 6), "\t  ");
  // The caret at 8 is past "abc"; its line starts at 3, after the pair, so the indent is the space
  // and tab there.
  EXPECT_EQ(LineIndentAt("x\r\n \tabc", 8), " \t");
  EXPECT_EQ(LineIndentAt("  abc", 1), " ") << "only the blanks before the caret";
  EXPECT_EQ(LineIndentAt("abc\r", 4), "") << "a line break at the line start";
}

TEST(TextFiles, LoadedUpTo32000Bytes) {
  ScratchFolder folder;
  struct Case {
    int32_t size;
    int32_t loaded;
    bool truncated;
  };
  // A file of exactly 32000 bytes loads whole yet counts as truncated; 31999 is the largest size
  // that does not.
  for (const Case& c :
       {Case{0, 0, false}, Case{31999, 31999, false}, Case{32000, 32000, true}, Case{40000, 32000, true}}) {
    SCOPED_TRACE(c.size);
    std::string path = folder.File("t.txt");
    WriteWholeFile(path, std::string(size_t(c.size), 'x'));
    std::string text;
    bool truncated = false;
    ASSERT_EQ(LoadTextFile(SpecOf(path), &text, &truncated), noErr);
    EXPECT_EQ(int32_t(text.size()), c.loaded);
    EXPECT_EQ(truncated, c.truncated);
  }
  std::string text;
  bool truncated = false;
  EXPECT_NE(LoadTextFile(SpecOf(folder.File("missing.txt")), &text, &truncated), noErr);
}

TEST(TextFiles, SavedWholeOrNotAtAll) {
  ScratchFolder folder;
  std::string path = folder.File("notes.txt");
  WriteWholeFile(path, "old contents that are longer than the new ones\r\n");
  // The bare return gains a line feed and the existing pair is not doubled. The new text is
  // shorter than the old, so leftover bytes at the end would show.
  ASSERT_EQ(SaveTextFile(SpecOf(path), "one\rtwo\r\n"), noErr);
  EXPECT_EQ(ReadWholeFile(path), "one\r\ntwo\r\n");
  // A write that fails half-way leaves the old file as it was.
  std::string big;
  for (int i = 0; i < 200; ++i) big += "line " + std::to_string(i) + "\r";
  {
    testing_platform::FailingWrites failing(3, true);
    EXPECT_NE(SaveTextFile(SpecOf(path), big), noErr);
  }
  EXPECT_EQ(ReadWholeFile(path), "one\r\ntwo\r\n");
}

class TextWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resource program outlives a test, so the earlier one is kept and put back in TearDown.
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
    // The lambda captures nothing and reaches the title list and the answer as static members.
    // They last from test to test, hence the reset below.
    HandTextSaveQuestion([](std::string_view title) {
      gAskedTitles.push_back(std::string(title));
      return gSaveAnswer;
    });
    gAskedTitles.clear();
    gSaveAnswer = 0;
  }
  void TearDown() override {
    // Disposes directly instead of closing, so modified text raises no save question here.
    if (gTextWindow) DisposeTextWindow(gTextWindow);
    HandTextSaveQuestion(nullptr);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    SetResourceProgram(previous_);
  }
  void Type(const std::string& keys) {
    // The cast through unsigned char keeps characters above 127 from turning into negative key
    // codes.
    for (char c : keys) UserKeyDown(gTextWindow->window, int16_t(static_cast<unsigned char>(c)), 0);
  }
  static inline std::vector<std::string> gAskedTitles;
  // What the save question returns: 0 cancels the close, 1 saves first, 2 closes without saving.
  static inline int16_t gSaveAnswer = 0;
  ScriptedPresenter presenter_;
  // Takes the address of presenter_, so it must be declared after it; it is then also destroyed
  // first.
  ScriptedFiles files_{&presenter_};
  ScratchFolder folder_;
  std::string previous_;
};

TEST_F(TextWindow, TypedTextIsIndentedAndSavedWithPairs) {
  ASSERT_TRUE(NewTextWindow("", nullptr, true, true));
  ASSERT_NE(gTextWindow, nullptr);
  EXPECT_EQ(GetWindowKind(gTextWindow->window), kTextWindowKind);
  EXPECT_EQ(GetWTitle(gTextWindow->window), "Untitled Text");
  Type("\t  abc\rdef");
  // Return copies the tab and two spaces of the line it leaves. In the window lines end with a
  // bare return; the line feeds appear only in the saved file.
  EXPECT_EQ(TEGetText(gTextWindow->te), "\t  abc\r\t  def");
  EXPECT_TRUE(gTextWindow->modified);
  std::string path = folder_.File("typed.txt");
  // The dialog is scripted before the save that opens it, and the name it offers is the window's
  // title.
  files_.SaveFile(path).ExpectPrompt("Save as:").ExpectName("Untitled Text");
  ASSERT_TRUE(SaveTextWindow(false));
  EXPECT_EQ(ReadWholeFile(path), "\t  abc\r\n\t  def");
  EXPECT_FALSE(gTextWindow->modified);
  EXPECT_EQ(GetWTitle(gTextWindow->window), "typed.txt");
  // A second save writes to the same file without asking.
  Type("\r");
  ASSERT_TRUE(SaveTextWindow(false));
  // The Return typed after "def" brings its indent along, so the file now ends in a pair, a tab
  // and two spaces.
  EXPECT_EQ(ReadWholeFile(path), "\t  abc\r\n\t  def\r\n\t  ");
}

TEST_F(TextWindow, ALargeFileIsTruncatedWithItsMessageAndSaveAsksForAName) {
  std::string path = folder_.File("large.txt");
  WriteWholeFile(path, std::string(40000, 'y'));
  ASSERT_TRUE(NewTextWindow("", nullptr, true, true));
  LoadTextIntoWindow(SpecOf(path));
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kTextTooLargeMessage);
  EXPECT_EQ(TEGetTextLength(gTextWindow->te), 32000);
  // Marked modified although nothing was typed, since the window holds only part of the file.
  EXPECT_TRUE(gTextWindow->modified);
  files_.CancelFileDialog();
  EXPECT_FALSE(SaveTextWindow(false)) << "the window forgot the file";
  // Saving into the loaded file would have cost it the last 8000 bytes, so the full size shows it
  // was not touched.
  EXPECT_EQ(ReadWholeFile(path).size(), 40000u);
}

TEST_F(TextWindow, AFailedSaveKeepsTheTextModifiedAndTheOldFile) {
  std::string path = folder_.File("kept.txt");
  WriteWholeFile(path, "before\r\n");
  ASSERT_TRUE(NewTextWindow("", nullptr, true, true));
  LoadTextIntoWindow(SpecOf(path));
  EXPECT_FALSE(gTextWindow->modified);
  Type(std::string(300, 'z'));
  {
    testing_platform::FailingWrites failing(0, true);
    // The window remembers kept.txt from the load, so no dialog is scripted and the failure comes
    // from the write itself.
    EXPECT_FALSE(SaveTextWindow(false));
  }
  EXPECT_EQ(presenter_.Messages().size(), 1u) << "the error is reported";
  // Still modified, so the 300 typed characters are not taken for saved.
  EXPECT_TRUE(gTextWindow->modified);
  EXPECT_EQ(ReadWholeFile(path), "before\r\n");
}

TEST_F(TextWindow, ClosingAModifiedTextAsksAndCancelKeepsIt) {
  ASSERT_TRUE(NewTextWindow("", nullptr, true, true));
  Type("x");
  gSaveAnswer = 0;
  EXPECT_FALSE(CloseTextWindow(gTextWindow));
  ASSERT_NE(gTextWindow, nullptr);
  ASSERT_EQ(gAskedTitles.size(), 1u);
  EXPECT_EQ(gAskedTitles[0], "Untitled Text");
  // With 2 the text is dropped: no file dialog is scripted, and the window goes.
  gSaveAnswer = 2;
  EXPECT_TRUE(CloseTextWindow(gTextWindow));
  EXPECT_EQ(gTextWindow, nullptr);
  // Save chosen, then the save dialog cancelled: the window stays.
  ASSERT_TRUE(NewTextWindow("", nullptr, true, true));
  Type("y");
  gSaveAnswer = 1;
  // This text has no file yet, so saving must ask for a name; cancelling there makes the save
  // fail, and the close with it.
  files_.CancelFileDialog();
  EXPECT_FALSE(CloseTextWindow(gTextWindow));
  EXPECT_NE(gTextWindow, nullptr);
}

}  // namespace
