// One library file, one directory: while the Device Mover holds a library in
// a list or the Device Sorter has it open, the other tool does not open it and
// no conversion writes over it, whichever road the file comes by (a second
// start handing it over, a drop on the main frame, the File commands, the
// Mover's own Open... and New...). Each refusal is told and leaves the file as
// it was; another file goes ahead.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "schematic/database/library/SymbolLibrary.h"
#include "symbolutility/ascii/AsciiLibraryWriter.h"
#include "symbolutility/mover/DeviceMover.h"
#include "symbolutility/mover/DeviceSorter.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/symbolutility/AsciiLibraryFixtures.h"
#include "tests/symbolutility/app/StartedUtility.h"
#include "tests/symbolutility/updaters/OldLibraryFixtures.h"
#include "tests/symbolutility/updaters/OldSheetFixtures.h"

namespace {

class LibraryInUse : public StartedUtility {
 protected:
  void SetUp() override {
    StartedUtility::SetUp();
    ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Parts.SLB"), {"NAND", "NOR", "INV"}));
    ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Other.SLB"), {"RES", "CAP"}));
    partsBytes_ = testing_platform::ReadWholeFile(scratch_.File("Parts.SLB"));
  }
  void TearDown() override {
    EXPECT_TRUE(CloseUtilityWindows());
    StartedUtility::TearDown();
  }

  FSSpec Spec(const std::string& name) {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File(name), &spec), noErr);
    return spec;
  }
  // The idle moments that follow a hand-over or a drop, until it is handled.
  void Settle() {
    for (int i = 0; i < 8; ++i) RunNullEvent();
    EXPECT_TRUE(GetDocumentQueue().empty());
  }
  void HandOver(const std::string& name) {
    QueueCommandLine({name}, scratch_.Path(), true);  // a second start
    Settle();
  }
  void Drop(const std::string& name) {
    EXPECT_TRUE(UserDropFiles(kMainFrameWindow, {scratch_.File(name)}));
    Settle();
  }
  // File > "Device Mover...", its left list opened on Parts.SLB and left open.
  void MoverHoldsParts() {
    files_.OpenFile(scratch_.File("Parts.SLB"));
    presenter_.ExpectDialog(kDeviceMoverDialogId).Hit(4).ExpectText(2, "Parts");
    SendCommand(nullptr, kDeviceMoverCommand, 0);
    RunNullEvent();
    ASSERT_TRUE(DeviceMoverDialog());
    FSSpec parts = Spec("Parts.SLB");
    ASSERT_TRUE(DeviceMoverHolds(&parts));
  }
  // Parts.SLB handed over by a second start: the Sorter has it open.
  void SorterHoldsParts() {
    HandOver("Parts.SLB");
    ASSERT_TRUE(DeviceSorterWindow());
    FSSpec parts = Spec("Parts.SLB");
    ASSERT_TRUE(DeviceSorterHolds(&parts));
  }
  // The messages shown since the count `from`.
  std::vector<std::string> MessagesSince(size_t from) const {
    std::vector<std::string> texts;
    for (size_t i = from; i < presenter_.Messages().size(); ++i) texts.push_back(presenter_.Messages()[i].request.text);
    return texts;
  }
  bool PartsUnchanged() const { return testing_platform::ReadWholeFile(scratch_.File("Parts.SLB")) == partsBytes_; }

  std::string partsBytes_;
};

// The Sorter's two roads: a library handed over (a second start) and the
// File command's road (the command the menu carries).
TEST_F(LibraryInUse, TheSorterRefusesALibraryTheMoverHolds) {
  const struct {
    const char* road;
    std::function<void(const std::string&)> open;
  } roads[] = {
      {"second start", [this](const std::string& name) { HandOver(name); }},
      {"File > Device Sorter...",
       [this](const std::string& name) {
         files_.OpenFile(scratch_.File(name)).ExpectPrompt("Open Library");
         MenuCommandRecord command{};
         command.kind = kMenuCommandKind;
         command.command = kDeviceSorterCommand;
         EXPECT_EQ(DispatchUtilityCommand(nullptr, &command), 1);
       }},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    MoverHoldsParts();
    const size_t before = presenter_.Messages().size();
    r.open("Parts.SLB");
    EXPECT_FALSE(DeviceSorterWindow());
    EXPECT_EQ(MessagesSince(before), (std::vector<std::string>{kLibraryInMoverMessage}));
    EXPECT_TRUE(PartsUnchanged());
    // The Mover keeps its list, and another library opens in the Sorter.
    EXPECT_EQ(GetDialogItemText(DeviceMoverDialog(), 2), "Parts");
    r.open("Other.SLB");
    ASSERT_TRUE(DeviceSorterWindow());
    EXPECT_EQ(GetWTitle(DeviceSorterWindow()), "Other.SLB");
    EXPECT_EQ(presenter_.Messages().size(), before + 1);
    EXPECT_TRUE(CloseUtilityWindows());
  }
}

// Open... and New... of either list, on the library the Sorter has open, are
// refused before anything is read or made; the Sorter keeps it whole.
TEST_F(LibraryInUse, TheMoverRefusesALibraryTheSorterHolds) {
  SorterHoldsParts();
  files_.OpenFile(scratch_.File("Parts.SLB"));
  files_.SaveFile(scratch_.File("Parts.SLB")).ExpectPrompt("Create Library:");
  files_.OpenFile(scratch_.File("Parts.SLB"));
  files_.OpenFile(scratch_.File("Other.SLB"));
  presenter_.ExpectDialog(kDeviceMoverDialogId)
      .Hit(4)
      .ExpectText(2, "")
      .Hit(10)
      .ExpectText(7, "")
      .Hit(9)
      .ExpectText(7, "")
      .Hit(9)
      .ExpectText(7, "Other")
      .Hit(13);
  const size_t before = presenter_.Messages().size();
  SendCommand(nullptr, kDeviceMoverCommand, 0);
  for (int i = 0; i < 4 && DeviceMoverDialog(); ++i) RunNullEvent();
  EXPECT_FALSE(DeviceMoverDialog()) << "closed by its Close button";
  EXPECT_EQ(MessagesSince(before), std::vector<std::string>(3, kLibraryInSorterMessage));
  EXPECT_TRUE(PartsUnchanged()) << "New... made nothing over it";
  ASSERT_TRUE(DeviceSorterWindow());
  EXPECT_EQ(GetWTitle(DeviceSorterWindow()), "Parts.SLB");
}

// The conversions' new files: an old library dropped or handed over, an old
// sheet and an ASCII library handed over, a library converted to ASCII, each
// told to take the place of a library the Mover or the Sorter holds. A file
// nobody holds is written.
TEST_F(LibraryInUse, ConversionsDoNotWriteOverALibraryAToolHolds) {
  const std::vector<uint8_t> oldLibrary = old_library::LibraryBytes(848, {old_library::TwoPinItem("A", 1, false)});
  const std::vector<uint8_t> oldSheet = old_sheet::SheetBytes(old_sheet::SmallSheet(848));
  testing_platform::WriteWholeFile(scratch_.File("Old.SLB"), std::string(oldLibrary.begin(), oldLibrary.end()));
  testing_platform::WriteWholeFile(scratch_.File("Old.SCM"), std::string(oldSheet.begin(), oldSheet.end()));
  testing_platform::WriteWholeFile(scratch_.File("parts.ASC"), ascii_library_fixture::LibraryText(kAsciiVersion36, 1));
  enum Holder { kMover, kSorter };
  enum Road { kDropped, kHandedOver, kToAscii };  // kToAscii: File > "Convert Library to ASCII..." of the input
  const struct {
    const char* what;
    Holder holder;
    const char* input;
    Road road;
    const char* target;
    const char* refusal;  // nullptr: the target is written
  } cases[] = {
      {"old library dropped", kMover, "Old.SLB", kDropped, "Parts.SLB", kLibraryInMoverMessage},
      {"old library handed over", kMover, "Old.SLB", kHandedOver, "Parts.SLB", kLibraryInMoverMessage},
      {"old sheet handed over", kMover, "Old.SCM", kHandedOver, "Parts.SLB", kLibraryInMoverMessage},
      {"ASCII library handed over", kMover, "parts.ASC", kHandedOver, "Parts.SLB", kLibraryInMoverMessage},
      {"library to ASCII", kMover, "Other.SLB", kToAscii, "Parts.SLB", kLibraryInMoverMessage},
      {"old library dropped, Sorter", kSorter, "Old.SLB", kDropped, "Parts.SLB", kLibraryInSorterMessage},
      {"ASCII library handed over, Sorter", kSorter, "parts.ASC", kHandedOver, "Parts.SLB", kLibraryInSorterMessage},
      {"old library dropped, another file", kMover, "Old.SLB", kDropped, "Fresh.SLB", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.holder == kMover)
      MoverHoldsParts();
    else
      SorterHoldsParts();
    if (c.road == kToAscii) {
      files_.OpenFile(scratch_.File(c.input));
      presenter_.ExpectDialog(kAsciiOutputOptionsDialogId).Hit(1);
    }
    files_.SaveFile(scratch_.File(c.target));
    const size_t before = presenter_.Messages().size();
    if (c.road == kDropped) {
      Drop(c.input);
    } else if (c.road == kHandedOver) {
      HandOver(c.input);
    } else {
      MenuCommandRecord command{};  // the command's road: its menu item rests while the Mover is in front
      command.kind = kMenuCommandKind;
      command.command = kLibraryToAsciiCommand;
      EXPECT_EQ(DispatchUtilityCommand(nullptr, &command), 1);
    }
    EXPECT_TRUE(PartsUnchanged());
    FSSpec parts = Spec("Parts.SLB");
    EXPECT_TRUE(c.holder == kMover ? DeviceMoverHolds(&parts) : DeviceSorterHolds(&parts)) << "still held";
    if (c.refusal) {
      EXPECT_EQ(MessagesSince(before), (std::vector<std::string>{c.refusal}));
    } else {
      EXPECT_TRUE(MessagesSince(before).empty());
      PlbHeader header{};
      std::vector<SymbolLibraryEntry> entries;
      FSSpec made = Spec(c.target);
      EXPECT_EQ(ReadSymbolLibraryFile(&made, &header, &entries), noErr) << LibraryDamageReason();
      EXPECT_EQ(entries.size(), 1u);
    }
    EXPECT_TRUE(CloseUtilityWindows());
  }
}

}  // namespace
