// Reading and writing board design files: round trips, the other byte order,
// versions and upgrades.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/DesignServices.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/DataStream.h"
#include "kit/StringPool.h"
#include "platform/testing/ScriptedPresenter.h"
#include "suite/dialogs/CommonDialogs.h"
#include "tests/board/database/files/ForeignDesignFile.h"
#include "tests/board/support/DesignFileSupport.h"

namespace {

// File offsets of the stored header fields that change from one save to the next.
constexpr size_t kSaveCounterAt = kDesignBlockFileOffset + 12;
// This is the first byte of the flags. BitTst counts bits from the top of a byte, so bit 0 is 0x80
// and bit 4 is 0x08 here.
constexpr size_t kDesignFlagsAt = kDesignBlockFileOffset + 36;

// The first differing offsets, for failure messages.
std::string Differences(const std::string& a, const std::string& b) {
  std::string out;
  int shown = 0;
  // Only the common length is compared, and the list stops after 12 offsets to keep the message
  // short. A difference in length is reported separately below.
  for (size_t i = 0; i < std::min(a.size(), b.size()) && shown < 12; ++i)
    if (a[i] != b[i]) {
      out += std::to_string(i) + " ";
      ++shown;
    }
  if (a.size() != b.size()) out += "sizes " + std::to_string(a.size()) + " " + std::to_string(b.size());
  return out;
}

TEST_F(DesignFileTest, SavedReopenedAndSavedAgainGivesTheSameBytes) {
  std::string first = SaveFixture("first.QBD");
  // The file must reach past the directory, otherwise it would hold no sections and the comparison
  // would prove little.
  ASSERT_GT(first.size(), size_t(kDesignDirectoryFileOffset + kDesignDirectorySize));

  ASSERT_NE(Open("first.QBD"), nullptr);
  FSSpec second = Spec("second.QBD");
  ASSERT_TRUE(SaveDesignFile(gCurrentDesign, &second));
  std::string again = Bytes("second.QBD");

  // Each save counts itself, and a read marks the design as loaded (flag
  // bit 4); every other byte, the print trailer included, is the same.
  ASSERT_EQ(first.size(), again.size());
  EXPECT_EQ(GetLong(again, kSaveCounterAt), GetLong(first, kSaveCounterAt) + 1);
  EXPECT_EQ(uint8_t(again[kDesignFlagsAt]), uint8_t(first[kDesignFlagsAt]) | 0x08);
  // The two expected changes are checked first and then undone in the copy, so that one comparison
  // can cover all the remaining bytes.
  PutLong(again, kSaveCounterAt, GetLong(first, kSaveCounterAt));
  again[kDesignFlagsAt] = first[kDesignFlagsAt];
  // The strings are compared inside EXPECT_TRUE because EXPECT_EQ would print both files in full
  // when they differ.
  EXPECT_TRUE(again == first) << "the files differ beyond the save counter and bit 4 at " << Differences(first, again);
}

TEST_F(DesignFileTest, ReopenedDesignHoldsWhatWasSaved) {
  // The same options build the design and supply the expected counts below, so a changed default
  // does not break the test.
  design_fixture::Options options;
  SaveFixture("board.QBD", options);
  DesignRecord* g = Open("board.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(gOpenDesignWindows, 1);
  EXPECT_FALSE(BitTst(g->designFlags, 0));  // clean
  EXPECT_TRUE(BitTst(g->designFlags, 4));   // loaded
  EXPECT_EQ(PStrToString(g->fileSpec.name), "board.QBD");
  EXPECT_EQ(+(g->trackGridStep), 25);
  EXPECT_EQ(+(g->viewScale), 20);
  EXPECT_EQ(+(DrawFields(g)->currentScale), 20);
  EXPECT_EQ(NameOf(g->labelPool, g->dataLayerNames[1]), "Common Pads");

  // Objects with their elements and names.
  int objects = 0;
  // Objects are numbered from 1 in list order, so the running count gives number, name and pool
  // bit alike.
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next, ++objects) {
    auto* o = HandleAs<DesignObject>(h);
    EXPECT_EQ(+(o->number), objects + 1);
    EXPECT_EQ(NameOf(g->labelPool, o->refDes), "U" + std::to_string(objects + 1));
    ASSERT_EQ(o->elementCount, options.elementsPerObject);
    auto* e = HandleAs<DesignElement>(o->elements);
    EXPECT_EQ(e[2].pinIndex, 3);
    EXPECT_EQ(e[2].param[0], 62);
    // The number pool has one bit for each number in use: object 1 is bit 0, object 2 is bit 1.
    EXPECT_TRUE(BitTst(HandleData(g->objectNumberPool), objects));
  }
  EXPECT_EQ(objects, options.objects);

  // Nets: pins found their objects again, corners came back, holes stayed.
  auto* net = static_cast<NetRecord*>(ElementPointer(g->netStore, 1));
  EXPECT_EQ(PStrToString(net->name), "NET1");
  auto* pinTie = static_cast<TieRecord*>(ElementPointer(net->ties, 1));
  ASSERT_EQ(pinTie->kind, kTiePin);
  // The handle is an address in memory and cannot survive in a file, so opening has to find the
  // object again and attach it to the tie.
  ASSERT_TRUE(IsValidHandle(pinTie->object));
  EXPECT_EQ(HandleAs<DesignObject>(pinTie->object)->number, 1);
  EXPECT_EQ(+(pinTie->element), 1u);
  auto* link = static_cast<LinkRecord*>(ElementPointer(net->links, 1));
  ASSERT_EQ(link->cornerCount, 2);
  ASSERT_TRUE(IsValidHandle(link->corners));
  EXPECT_EQ(HandleAs<TrackCorner>(link->corners)[1].track.width, 16);
  auto* plain = static_cast<LinkRecord*>(ElementPointer(net->links, 2));
  // A link without corners holds a null handle, not an empty block.
  EXPECT_EQ(+(plain->corners), 0u);
  // Deleted elements keep their slots, because references go by index. If the hole at nets + 1
  // were closed up, AFTER_HOLE would no longer be found at nets + 2.
  EXPECT_TRUE(IsElementFree(net->ties, options.linksPerNet + 2));   // the deleted tie
  EXPECT_TRUE(IsElementFree(net->links, options.linksPerNet + 1));  // the deleted link
  EXPECT_TRUE(IsElementFree(g->netStore, options.nets + 1));        // the deleted net
  auto* after = static_cast<NetRecord*>(ElementPointer(g->netStore, options.nets + 2));
  EXPECT_EQ(PStrToString(after->name), "AFTER_HOLE");

  // Texts keep their strings and their styles.
  TextRecord* text = g->textListHead;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(TextOf(text, g->labelPool), "U1");
  ASSERT_NE(text->style, nullptr);
  EXPECT_EQ(text->style->size, 12);
  int bold = 0;
  for (TextRecord* t = g->textListHead; t; t = t->next)
    if (t->style && t->style->face == kFaceBold) ++bold;
  EXPECT_EQ(bold, 1);
  // The default style keeps its own size, apart from the 12 point style of the first text.
  EXPECT_EQ(g->defaultStyle->size, 90);

  // Master references with their pair data.
  Handle pairs = MasterReferencePairData(g->masterReferenceTable);
  ASSERT_TRUE(IsValidHandle(pairs));
  // The pair data is 32 bytes, that is eight longs, and index 7 checks the last of them.
  EXPECT_EQ(GetHandleSize(pairs), 32);
  EXPECT_EQ(HandleAs<uint32_t>(pairs)[7], 0x11110007u);
  EXPECT_EQ(CountElements(g->masterReferenceTable), 4);  // the dummy, the empty entry, two more
}

TEST_F(DesignFileTest, WithoutVisibleLayersTheLayerSetsAreRebuiltAndTheNetsChecked) {
  std::string bytes = SaveFixture("board.QBD");
  // An empty set of visible layers is what makes the open rebuild the layer sets and run the net
  // check. The set lies 1196 bytes into the stored block.
  PutLong(bytes, kDesignBlockFileOffset + 1196, 0);  // the visible-layer set
  Write("board.QBD", bytes);
  DesignRecord* g = Open("board.QBD");
  ASSERT_NE(g, nullptr);
  uint8_t expected[4];
  // The visible layers become the union of the layers used by texts, objects and nets.
  for (int i = 0; i < 4; ++i) expected[i] = g->textLayerSet[i] | g->objectLayerSet[i] | g->netLayerSet[i];
  EXPECT_EQ(std::memcmp(g->visibleLayers, expected, 4), 0);
  // Layer n is bit n - 1, so layer 2 is bit 1 and layer 20 is bit 19.
  EXPECT_TRUE(BitTst(g->visibleLayers, 1));   // the pads' layers 2 and 3
  EXPECT_TRUE(BitTst(g->visibleLayers, 19));  // a free text on layer 20
  // The net check ran: the net without pins is gone.
  int32_t index = 0;
  void* record = nullptr;
  while (NextUsedElement(g->netStore, &index, &record))
    EXPECT_NE(PStrToString(static_cast<NetRecord*>(record)->name), "AFTER_HOLE");
}

TEST_F(DesignFileTest, ObjectWithoutElementsReadsBackWithout) {
  design_fixture::Options options;
  options.objects = 2;
  options.elementsPerObject = 0;
  // Pin ties refer to elements of objects, and with no elements there is nothing for them to refer
  // to.
  options.nets = 0;
  SaveFixture("empty.QBD", options);
  DesignRecord* g = Open("empty.QBD");
  ASSERT_NE(g, nullptr);
  auto* o = HandleAs<DesignObject>(g->objectListHead);
  EXPECT_EQ(+(o->elementCount), 0);
  // The handle stays null when there are no elements, so code that walks the elements has to look
  // at the count or the handle first.
  EXPECT_EQ(+(o->elements), 0u);
}

TEST_F(DesignFileTest, FileOfTheOtherByteOrderOpensTheSame) {
  std::string little = SaveFixture("little.QBD");
  std::string big = foreign_design::ToBigEndian(little);
  ASSERT_EQ(big.substr(8, 4), "LEAD");  // a big-endian tag
  Write("big.QBD", big);

  DesignRecord* g = Open("big.QBD");
  ASSERT_NE(g, nullptr);
  // Point sizes of the other platform are converted (90 -> 68, 12 -> 10,
  // 18 -> 14); put back, the design writes the same bytes as the one read
  // from the file of this machine's order.
  EXPECT_EQ(g->defaultStyle->size, 68);
  SetTextStyleSize(g->defaultStyle, 90);
  int styles = 0;
  // The converted sizes are checked and set back in the same pass. Without the reset, the two
  // saved files would differ in their text sizes.
  for (void* node = FirstNode(g->textStyles); node; node = NextNode(g->textStyles, node)) {
    auto* style = static_cast<TextStyle*>(node);
    EXPECT_EQ(+(style->size), style->face == kFaceBold ? 14 : 10);
    SetTextStyleSize(style, style->face == kFaceBold ? 18 : 12);
    ++styles;
  }
  EXPECT_EQ(styles, 2);
  FSSpec fromBig = Spec("from-big.QBD");
  ASSERT_TRUE(SaveDesignFile(g, &fromBig));
  // The first design is disposed of before the second is opened, as the two must not be open
  // together for this comparison.
  DisposeDesign(g);

  // The file in this machine's order is also opened and saved once more. Both results then have
  // the same save counter and the same loaded flag, which a comparison with the first file would
  // not give.
  ASSERT_NE(Open("little.QBD"), nullptr);
  FSSpec fromLittle = Spec("from-little.QBD");
  ASSERT_TRUE(SaveDesignFile(gCurrentDesign, &fromLittle));
  std::string a = Bytes("from-big.QBD"), b = Bytes("from-little.QBD");
  EXPECT_TRUE(a == b) << Differences(a, b);
}

// The version is held twice, in the first word of the tag and 22 bytes into the stored block, and
// the two can be changed independently.
constexpr size_t kStoredVersionAt = kDesignBlockFileOffset + 22;

// The bytes are taken by value, so the caller's string stays as it was and can serve for several
// cases.
std::string WithVersions(std::string bytes, uint16_t tag, uint16_t stored) {
  PutWord(bytes, 0, tag);
  PutWord(bytes, kStoredVersionAt, stored);
  return bytes;
}

TEST_F(DesignFileTest, OlderVersionAsksToUpgradeAndCancelLeavesNothingOpen) {
  std::string bytes = SaveFixture("current.QBD");
  ASSERT_NE(Open("current.QBD"), nullptr);  // the program-wide pools are made by now
  DisposeDesign(gCurrentDesign);
  gDatabaseHooks.shell.confirmAlert = ConfirmAlert;  // the question as the program asks it
  // The second case has a current tag and only the stored version is old: that alone must bring up
  // the question.
  struct {
    uint16_t tag, stored;
  } cases[] = {{817, 817}, {818, 817}};
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag << ", stored " << c.stored);
    Write("old.QBD", WithVersions(bytes, c.tag, c.stored));
    {
      // The presenter lives only inside this block, so each of the two answers is played against a
      // script of its own. Item 2 is Cancel and item 1 is Upgrade.
      testing_platform::ScriptedPresenter presenter;
      presenter.ExpectDialog(kConfirmDialogId)
          .ExpectText(3, "This document is an older Format. Do you wish to upgrade it?")
          .ExpectText(1, "Upgrade")
          .ExpectText(2, "Cancel")
          .Hit(2);
      // A Footprint records the state at the moment it is made. It is taken just before the open,
      // so the comparison afterwards shows anything the cancelled open left behind.
      Footprint before;
      OSErr code = noErr;
      EXPECT_EQ(Open("old.QBD", &code), nullptr);
      EXPECT_EQ(code, kErrCancelled);
      EXPECT_EQ(Footprint(), before);
      // After a cancel the user already knows why nothing opened, so no further message may
      // follow.
      EXPECT_TRUE(presenter.Messages().empty());
      EXPECT_TRUE(presenter.Clean()) << presenter.Report();
    }
    {
      testing_platform::ScriptedPresenter presenter;
      presenter.ExpectDialog(kConfirmDialogId).Hit(1);
      DesignRecord* g = Open("old.QBD");
      ASSERT_NE(g, nullptr);
      // The design in memory carries the current version as soon as it is open. Unlike the upgrade
      // from 816, this one keeps the name of its own file.
      EXPECT_EQ(+(g->fileVersion), kDesignFileVersion);
      EXPECT_FALSE(BitTst(g->designFlags, 0));  // only 816 marks the design changed
      EXPECT_EQ(PStrToString(g->fileSpec.name), "old.QBD");
      EXPECT_TRUE(presenter.Clean()) << presenter.Report();
      DisposeDesign(g);
    }
  }
}

TEST_F(DesignFileTest, VersionsOutsideTheRangeAndOtherFilesAreTold) {
  // The cases are all made from one valid file, so each differs from it only in the part under
  // test.
  std::string bytes = SaveFixture("current.QBD");
  std::string otherType = bytes;
  std::memcpy(otherType.data() + 4, "LDBQ", 4);  // type QBDL in this machine's order
  const char* tooOld = "Can Not Open.. File Created under very old design version.";
  const char* tooNew = "Unable to open the file because it was created by a newer version.";
  // The two codes differ on purpose. The header reader judges the tag alone, so a bad stored
  // version such as 700 still gives noErr there and is turned down only by the full open.
  struct Case {
    const char* what;
    std::string bytes;
    OSErr header;         // ReadDesignHeaderFromStream
    OSErr open;           // OpenDesignFileChecked
    const char* message;  // shown by the open, or null
  } cases[] = {
      {"tag 815", WithVersions(bytes, 815, 818), kErrDesignTooOld, kErrCancelled, tooOld},
      {"tag 819", WithVersions(bytes, 819, 818), kErrDesignTooNew, kErrCancelled, tooNew},
      {"stored 700", WithVersions(bytes, 818, 700), noErr, kErrCancelled, tooOld},
      {"stored 900", WithVersions(bytes, 818, 900), noErr, kErrCancelled, tooNew},
      {"another type", otherType, kErrNotDesignFile, kErrNotDesignFile, nullptr},
      {"a text file", "*QUORL_LAMINA_LAYOUT\r\n", kErrNotDesignFile, kErrNotDesignFile, nullptr},
      {"an empty file", "", kErrNotDesignFile, kErrNotDesignFile, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The messages pile up across cases, so they are cleared for the count of one below to hold.
    DefaultHookInfoMessages().clear();
    Write("case.QBD", c.bytes);
    FSSpec spec = Spec("case.QBD");
    int16_t file = 0;
    // The file is opened and closed by hand for the header check, and all of that is finished
    // before the footprint is taken.
    ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &file), noErr);
    StreamRef stream = nullptr;
    ASSERT_EQ(OpenStream(kStreamFile, file, &stream), noErr);
    StoredDesignHeader header;
    EXPECT_EQ(ReadDesignHeaderFromStream(stream, &header, nullptr, nullptr), c.header);
    CloseStream(stream);
    FSClose(file);
    Footprint before;
    // Once a version message has been shown, the open returns kErrCancelled, so the caller has
    // nothing left to report. For a file of another kind nothing is shown and the real code is
    // returned.
    EXPECT_EQ(OpenDesignFileChecked(&spec), c.open);
    EXPECT_EQ(Footprint(), before);
    if (c.message) {
      ASSERT_EQ(DefaultHookInfoMessages().size(), 1u);
      EXPECT_EQ(DefaultHookInfoMessages()[0], "In \"case.QBD\": " + std::string(c.message)) << "names the file";
    } else {
      EXPECT_TRUE(DefaultHookInfoMessages().empty());
    }
  }
  // The codes are pinned as numbers because they can reach the user: FileErrorAlertTexts expects
  // kErrNotDesignFile as 536880914, which is 0x20002712.
  EXPECT_EQ(kErrDesignTooOld, 0x20002710);
  EXPECT_EQ(kErrDesignTooNew, 0x20002711);
  EXPECT_EQ(kErrNotDesignFile, 0x20002712);
}

TEST_F(DesignFileTest, Version816UpgradeProposesTheRenamedFileInItsFolder) {
  // The upgrade changes this program-wide index, so its value is kept here and put back at the
  // end.
  const int16_t pattern = gStandardPatternIndex;
  std::string bytes = WithVersions(SaveFixture("current.QBD"), 816, 816);
  // The question is answered with 1, the Upgrade button, without a dialog.
  gDatabaseHooks.shell.confirmAlert = [](ConstStringPtr, ConstStringPtr, ConstStringPtr) -> int16_t { return 1; };
  // The folder's name has a dot of its own. For the file NODOT, a search for the extension over
  // the whole path would stop at that dot and split the folder's name.
  std::string folder = scratch_.File("boards.v2");
  ASSERT_EQ(MakeFolder(folder), noErr);
  // The suffix goes before the extension, or at the end when there is none. A name is kept to 31
  // characters by shortening the part before the suffix: 26 letters, 5 for the suffix and 4 for
  // the extension would make 35, so four letters are dropped and 22 + 5 + 4 = 31 remain.
  struct {
    const char* name;
    const char* upgraded;
  } cases[] = {{"BOARD.QBD", "BOARD(2_5).QBD"},
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.QBD", "ABCDEFGHIJKLMNOPQRSTUV(2_5).QBD"},
               {"NODOT", "NODOT(2_5).QBD"}};
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    // The index is set again in each round, as the round before has left it at 3.
    gStandardPatternIndex = 12;
    testing_platform::WriteWholeFile(folder + "/" + c.name, bytes);
    FSSpec spec;
    FSMakeFSSpec(folder, c.name, &spec);
    ASSERT_EQ(OpenDesignFileChecked(&spec), noErr);
    DesignRecord* g = gCurrentDesign;
    // No file of its own until saved: the save dialog proposes the upgraded
    // name in the source's folder, and nothing is written beside it before.
    EXPECT_EQ(g->fileSpec.name[0], 0);
    FSSpec target{};
    ASSERT_TRUE(GetDesignSaveProposal(g, &target));
    EXPECT_EQ(std::string(target.folder), folder);
    EXPECT_EQ(PStrToString(target.name), c.upgraded);
    EXPECT_FALSE(FSpExists(&target));
    EXPECT_TRUE(BitTst(g->designFlags, 0));  // modified: the next save writes the new file
    EXPECT_EQ(gStandardPatternIndex, 3) << "the patterns of version 816 renumbered once";
    // Saving under the proposed name creates the new file, and the source must still have its old
    // bytes afterwards.
    ASSERT_TRUE(SaveDesignFile(g, &target));
    EXPECT_TRUE(FSpExists(&target));
    EXPECT_EQ(testing_platform::ReadWholeFile(folder + "/" + c.name), bytes);  // old file kept
    DisposeDesign(g);
  }
  gStandardPatternIndex = pattern;
}

TEST_F(DesignFileTest, TextWithAStyleNumberOutOfRangeTakesStyleZeroAndIsLogged) {
  std::string bytes = SaveFixture("styles.QBD");
  DesignDirectory dir = DirectoryOf(bytes);
  // The style number lies 28 bytes into a text record. With two styles the valid numbers are 0 and
  // 1, so 5 is out of range. The first text is the one changed.
  PutLong(bytes, dir.textsOffset + 28, 5);  // two numbered styles in the file
  Write("styles.QBD", bytes);
  DefaultHookLogEntries().clear();
  DesignRecord* g = Open("styles.QBD");
  ASSERT_NE(g, nullptr);
  // Both the stored number and the pointer are corrected. If only the pointer were, the record
  // would still carry the bad number.
  EXPECT_EQ(+(g->textListHead->stored.styleNumber), 0u);
  EXPECT_EQ(+(g->textListHead->style), FindTextStyleByNumber(g->textStyles, 0));
  ASSERT_EQ(DefaultHookLogEntries().size(), 1u);
  EXPECT_EQ(DefaultHookLogEntries()[0],
            "Due to an font definition error in the source file some or all text may have been "
            "reassign to the default font.");
}

TEST_F(DesignFileTest, LoadDesignFileReadsTheSettingsOnly) {
  SaveFixture("settings.QBD");
  FSSpec spec = Spec("settings.QBD");
  // The footprint is compared field by field below: a settings load must neither count as an open
  // design nor become the current one.
  Footprint before;
  DesignRecord* g = nullptr;
  ASSERT_EQ(LoadDesignFile(&spec, &g), noErr);
  EXPECT_EQ(+(g->trackGridStep), 25);
  // The label pool is loaded along with the settings, because the layer names are kept as
  // references into it.
  EXPECT_EQ(NameOf(g->labelPool, g->dataLayerNames[0]), "Top Silk");
  EXPECT_EQ(+(g->objectListHead), 0u);
  EXPECT_EQ(gOpenDesignWindows, before.designs);
  EXPECT_EQ(gCurrentDesign, before.current);
  // The caller owns what was loaded. It was never opened as a design, so its two pools are
  // released directly and not through DisposeDesign. The label pool is reached through g and
  // therefore goes first.
  DisposeStringPool(g->labelPool);
  MemPoolFree(g->pool);

  // There is no offer to upgrade on this path: an older file is turned down with a message and the
  // cancel code.
  Write("older.QBD", WithVersions(Bytes("settings.QBD"), 817, 817));
  spec = Spec("older.QBD");
  DefaultHookInfoMessages().clear();
  EXPECT_EQ(LoadDesignFile(&spec, &g), kErrCancelled);
  ASSERT_EQ(DefaultHookInfoMessages().size(), 1u);
  EXPECT_EQ(DefaultHookInfoMessages()[0],
            "You must first update this document to the current format used by this application.");
}

// The file system's codes say what went wrong, whatever the older table of
// file errors held under the same numbers; the file's name follows.
TEST_F(DesignFileTest, FileErrorAlertTexts) {
  // The name is added as " -- name --", and an empty context leaves it out. Success and cancel
  // show nothing. Code 7 yields the name alone, while a code without any entry is shown as # and
  // its decimal value.
  struct {
    OSErr code;
    const char* context;
    const char* shown;  // null: nothing
  } cases[] = {
      {noErr, "board.QBD", nullptr},
      {kErrCancelled, "board.QBD", nullptr},
      {kErrEndOfFile, "board.QBD", "The file ends too early: it is truncated or damaged. -- board.QBD --"},
      {kErrEndOfFile, "", "The file ends too early: it is truncated or damaged."},
      {kErrFileNotFound, "board.QBD", "The file was not found. -- board.QBD --"},
      {kErrFileTooLarge, "", "The file is too large (2 GB or more)."},
      {kErrNotRegularFile, "pipe.QBD", "It is not a regular file (a folder, a pipe or a device). -- pipe.QBD --"},
      {7, "board.QBD", " -- board.QBD --"},
      {33, "", "-33- Directory full"},
      {kErrNotDesignFile, "", "# 536880914"},
      {kErrNotDesignFile, "board.QBD", "# 536880914 -- board.QBD --"},
  };
  for (auto c : cases) {
    // Cleared in each round, so that an alert left from the case before cannot pass for this one.
    DefaultHookAlerts().clear();
    ShowFileErrorAlert(c.code, c.context);
    if (!c.shown) {
      EXPECT_TRUE(DefaultHookAlerts().empty());
    } else {
      ASSERT_EQ(DefaultHookAlerts().size(), 1u);
      EXPECT_EQ(DefaultHookAlerts()[0], c.shown);
    }
  }
}

TEST_F(DesignFileTest, AnElementPastTheLastLayerIsMovedToLayer32AndCountedInItsObject) {
  DesignRecord* g = BuildDesign();
  Handle object = g->objectListHead;
  DesignElement* elements = HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements);
  // One element lies above the range of layers and one below it, at 0. Both must end on layer 32,
  // while the third keeps its layer as a control.
  elements[0].layer = 40;
  elements[1].layer = 0;
  const int16_t thirdLayer = elements[2].layer;
  const uint32_t before = LoadLayerSet(HandleAs<DesignObject>(object)->layers);
  // If the object already used layer 32, the checks after reopening could not show that the bit
  // was added.
  ASSERT_EQ(before & LayerBit(32), 0u);
  FSSpec spec = Spec("stray.QBD");
  ASSERT_TRUE(SaveDesignFile(g, &spec));
  DisposeDesign(g);

  g = Open("stray.QBD");
  ASSERT_NE(g, nullptr);
  const DesignObject* o = HandleAs<DesignObject>(g->objectListHead);
  const DesignElement* read = HandleAs<DesignElement>(o->elements);
  EXPECT_EQ(read[0].layer, 32);
  EXPECT_EQ(read[1].layer, 32);
  EXPECT_EQ(read[2].layer, thirdLayer) << "elements on their layers stay there";
  // Layer 32 is added to the object's set and the layers already in it stay, even those the moved
  // elements may have left.
  EXPECT_EQ(LoadLayerSet(o->layers), before | LayerBit(32));
  // The layer set of the whole design has to follow, since the visible layers can be rebuilt from
  // it.
  EXPECT_NE(LoadLayerSet(g->objectLayerSet) & LayerBit(32), 0u);
  // The other objects keep the layer sets they were saved with.
  const DesignObject* second = HandleAs<DesignObject>(o->next);
  EXPECT_EQ(LoadLayerSet(second->layers) & LayerBit(32), 0u);
}

}  // namespace

// An element stored at another size than a record's: longer (the bytes after
// the record are skipped) or shorter (the record's missing bytes are 0), in
// either byte order. The rest of the file reads as it would have.
TEST_F(DesignFileTest, AnElementStoredAtAnotherSizeIsReadToARecordsSize) {
  const std::string little = SaveFixture("sizes.QBD");
  const DesignDirectory dir = DirectoryOf(little);
  // The first object's first element: its length word, then its record.
  const size_t word = dir.objectsOffset + dir.objectHeaderSize + 4;
  // The long before the length word is the object's element count, which must not be 0 for a first
  // element to exist.
  ASSERT_GT(GetLong(little, word - 4), 0u);
  ASSERT_EQ(GetLong(little, word), uint32_t(kElementSize));
  // One past the last byte of the first element's record: filler is inserted here, and a shorter
  // record loses the bytes just before it.
  const size_t end = word + 4 + kElementSize;
  // What a design read from the file writes again.
  auto savedAgain = [&](const std::string& bytes) {
    // A full round trip turns any misreading into a difference in the saved bytes, including one
    // that only disturbs the sections after the element.
    Write("in.QBD", bytes);
    DesignRecord* g = Open("in.QBD");
    EXPECT_NE(g, nullptr);
    if (!g) return std::string();
    FSSpec out = Spec("out.QBD");
    EXPECT_TRUE(SaveDesignFile(g, &out));
    DisposeDesign(g);
    return Bytes("out.QBD");
  };
  for (bool big : {false, true}) {
    const std::string file = big ? foreign_design::ToBigEndian(little) : little;
    // The result for the unchanged file is the yardstick. It is made separately for each byte
    // order, because a foreign file has its text sizes converted when opened.
    const std::string expected = savedAgain(file);
    // Four bytes longer, one byte longer and four bytes shorter. The odd length also puts
    // everything that follows at an unaligned offset.
    for (int32_t stored : {kElementSize + 4, kElementSize + 1, kElementSize - 4}) {
      SCOPED_TRACE(testing::Message() << (big ? "big-endian, " : "") << "stored at " << stored);
      std::string bytes = file;
      // Both helpers work in the byte order of the file at hand, so the edits below are written
      // once for both.
      auto get = [&](size_t at) { return big ? FromBigEndian32(GetLong(bytes, at)) : GetLong(bytes, at); };
      auto put = [&](size_t at, uint32_t v) { PutLong(bytes, at, big ? ToBigEndian32(v) : v); };
      const int32_t shift = stored - kElementSize;
      // The sections after the element move, and so does the print trailer.
      for (size_t field : {0, 12, 22, 36, 44, 52}) {
        const size_t at = kDesignDirectoryFileOffset + field;
        // Offsets that lie before the element stay as they are. A negative shift works through
        // unsigned wrap-around: adding uint32_t(-4) takes 4 away.
        if (get(at) > word) put(at, get(at) + uint32_t(shift));
      }
      // The print trailer's offset is kept in the stored block, not in the directory, so the loop
      // above does not reach it.
      put(kDesignBlockFileOffset + 4, get(kDesignBlockFileOffset + 4) + uint32_t(shift));
      put(word, uint32_t(stored));
      // The filler is not zero, so it would show in the result if it were read as data. In the
      // short case the last 4 bytes of the record are cut, from end - 4 to end.
      if (shift > 0)
        bytes.insert(end, std::string(size_t(shift), '\x5A'));
      else
        bytes.erase(end + shift, size_t(-shift));
      // The element has the same place in the saved file as in the source, since nothing ahead of
      // it changes size and it is written again at the full record size. That is why word can be
      // used as an offset into want. The 8 bytes cleared are the net and the tie.
      std::string want = expected;
      // Stored 4 bytes short, the element has lost its tie (0), and with it
      // its net: a pin names both or neither.
      if (shift < 0) std::memset(want.data() + word + 4 + offsetof(DesignElement, net), 0, 8);
      const std::string got = savedAgain(bytes);
      EXPECT_TRUE(got == want) << Differences(want, got);
    }
  }
}
