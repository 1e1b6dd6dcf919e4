// Older footprint libraries: both older layouts upgrade into a current
// library with the same footprints, from a copy (the old file is never
// written); the new file's name; the entry limit; the schematic editor's
// symbol libraries, which share the extension, are left alone.
#include <sys/stat.h>

#include "tests/board/support/LibraryFixture.h"

namespace {

using namespace library_test;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

// Asked once an older version has been found. Only a yes leads on to the second question below.
constexpr const char* kUpgrade =
    "This Library version is older and may be incompatible with this application. Do you wish "
    "to Upgrade it?";
constexpr const char* kProceed =
    "Once Updated this library will not work with older versions of Lamina. Do you wish to "
    "proceed?";
constexpr const char* kNotRecognised =
    "The selected file is not a recognizable footprint library. It may need to be updated.";

// The tests write an older library as bytes, open it through the channel with the answers
// prepared, and then look at what the channel holds: the converted library if the upgrade went
// through, otherwise nothing.
class OldLibraries : public LibraryTest {
 protected:
  std::vector<OldFootprint> Sample() {
    // The three texts each meet a different rule of the conversion: one is marked as an attribute,
    // one is only blanks and is dropped, and one is plain. Two of them are left in the new
    // library.
    OldFootprint dip{
        "DIP14", 4, {{"U1", kTextRefDes, 0x10}, {"   ", kTextFreeDrawing, 0}, {"DIP-14", kTextFreeDrawing, 0}}};
    OldFootprint sip{"SIP8", 2, {{"J", kTextFreeDrawing, 0}}};
    return {dip, sip};
  }
  // Opens the file through the channel, answering the questions.
  bool Upgrade(const std::string& path, bool yes = true) {
    // The answers are given in the order the questions come up, and before OpenOn, which asks
    // them. After a no to the upgrade the last question is not expected.
    Answer(kNotRecognised, true);
    Answer(kUpgrade, yes);
    if (yes) Answer(kProceed, true);
    return OpenOn(kChannelExternal1, path);
  }
  static int64_t ModifiedTime(const std::string& path) {
    struct stat st;
    ::stat(path.c_str(), &st);
    // Seconds and nanoseconds are joined into one number, so that even a quick rewrite of the file
    // changes it.
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  // The texts of the current channel's footprint n.
  std::vector<std::string> Texts(int16_t n) {
    SelectChannelFootprint(n, false);
    LoadedSymbol s{};
    std::vector<std::string> out;
    // A footprint that cannot be loaded gives an empty list, which then fails the caller's
    // comparison.
    if (!LoadLibrarySymbol(Channel()->selectedEntry, &s)) return out;
    for (TextRecord* t = s.textHead; t; t = t->next) {
      Str255 text;
      GetTextString(t, s.stringPool, text);
      out.push_back(PStrToString(text));
    }
    FreeLoadedSymbol(&s, true);
    return out;
  }
  // Reads the symbol that the selection itself loaded. It belongs to the channel and is not freed
  // here. Without one the result is -1, which no real count can equal.
  int32_t Elements(int16_t n) {
    SelectChannelFootprint(n, false);
    return Channel()->loadedSymbol ? Channel()->loadedSymbol->elementCount : -1;
  }
};

TEST_F(OldLibraries, BothOlderLayoutsUpgradeWithTheSameFootprints) {
  for (uint16_t version : {uint16_t(769), uint16_t(816)}) {
    SCOPED_TRACE(version);
    std::string path = scratch_.File("Parts" + std::to_string(version) + ".SLB");
    const std::string image = OldLibraryImage(version, Sample());
    WriteWholeFile(path, image);
    int64_t stamp = ModifiedTime(path);
    ASSERT_TRUE(Upgrade(path));
    // The old extension is dropped and the new ending added: Parts769.SLB becomes Parts769(23).plb
    // in the same folder.
    std::string converted = scratch_.File("Parts" + std::to_string(version) + "(23).plb");
    EXPECT_TRUE(FSpExists(&Channel()->fileSpec));
    // The channel has to be on the new file now, not on the one it was asked to open.
    EXPECT_EQ(FSSpecPath(Channel()->fileSpec), converted);
    EXPECT_EQ(Channel()->header.version, 817);
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"DIP14", "SIP8"}));
    EXPECT_EQ(Elements(1), 4);
    EXPECT_EQ(Elements(2), 2);
    // Texts of blanks only are gone; a reference text marked as an attribute
    // is a pin text now; the others stand longest first, as a save leaves them.
    EXPECT_EQ(Texts(1), (std::vector<std::string>{"DIP-14", "U1"}));
    EXPECT_EQ(Texts(2), std::vector<std::string>{"J"});
    const StoredPlbEntry& e = Channel()->directoryHead->stored;
    EXPECT_EQ(+e.classId, 30);
    EXPECT_TRUE(BitTst(e.layerSet, 1));  // layer 2
    EXPECT_TRUE(BitTst(e.flags, kEntryLittleEndian));
    // The window frame, grid step and layer settings are compared for version 816 only, while the
    // values outside this condition have to come through from both layouts.
    if (version == 816) {
      EXPECT_EQ(e.windowFrame.top, 40);
      EXPECT_EQ(e.windowFrame.left, 60);
      EXPECT_EQ(e.windowFrame.bottom, 240);
      EXPECT_EQ(e.windowFrame.right, 360);
      EXPECT_EQ(+e.gridStep, 50);
      EXPECT_EQ(e.layerTable[0], 1);
      EXPECT_EQ(e.layerTable[31], 32);
      EXPECT_EQ(e.visibleLayers[0], 0xC0);  // kept as the bytes they are
      EXPECT_EQ(e.visibleLayerWord, 0x1234);
    }
    EXPECT_EQ(+e.lineWidth, 20);
    EXPECT_EQ(+e.traceGridStep, 100);
    // The old file is as it was.
    EXPECT_EQ(ReadWholeFile(path), image);
    // Equal bytes alone would not reveal a file that was rewritten with the same contents, but its
    // time would.
    EXPECT_EQ(ModifiedTime(path), stamp);
    CloseLibraryChannel();
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(OldLibraries, TheNewNameGetsUnderscoresWhileItIsTaken) {
  std::string old = scratch_.File("Parts.SLB");
  WriteWholeFile(old, OldLibraryImage(816, Sample()));
  for (const char* taken : {"Parts(23).plb", "Parts(23)_.plb"}) {
    // Nothing is taken in the first round, so the plain name comes back. Writing a file of that
    // name makes the next round add one underscore, and the check after the loop expects two. The
    // file's contents do not matter.
    FSSpec spec = ConvertedLibrarySpec(SpecOf(old));
    EXPECT_EQ(FSSpecName(spec), taken);
    WriteWholeFile(scratch_.File(taken), "taken");
  }
  EXPECT_EQ(FSSpecName(ConvertedLibrarySpec(SpecOf(old))), "Parts(23)__.plb");
}

TEST_F(OldLibraries, ALibraryOf128EntriesIsRefusedAnd127Convert) {
  std::vector<OldFootprint> many;
  // P0 to P126 are 127 footprints of one element and no text, the most a library takes.
  for (int i = 0; i < 127; ++i) many.push_back(OldFootprint{"P" + std::to_string(i), 1, {}});
  std::string path = scratch_.File("Big.SLB");
  WriteWholeFile(path, OldLibraryImage(816, many));
  ASSERT_TRUE(Upgrade(path));
  EXPECT_EQ(DirectoryNames().size(), 127u);
  CloseLibraryChannel();

  std::string over = scratch_.File("Over.SLB");
  // No footprints are given, only the count of 128, so the refusal has to come from the number of
  // entries.
  WriteWholeFile(over, OldLibraryImage(816, {}, 128));
  EXPECT_FALSE(Upgrade(over));
  EXPECT_TRUE(
      WasShown("Over.SLB   This library has more than 63 entries. To preserve this library "
               "it must be sent to TELK for conversion!."));
  EXPECT_TRUE(
      WasShown("Library file was not openned or Library Header may be damaged. The "
               "Library was not upgraded."));
  EXPECT_TRUE(WasShown("The selected file could not be upgraded. The document version may be too old."));
  EXPECT_FALSE(FSpExists(&Channel()->fileSpec));
  EXPECT_FALSE(ChannelHasLibrary(Channel()));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(OldLibraries, NoToAQuestionLeavesTheChannelClosedAndWritesNothing) {
  std::string path = scratch_.File("Keep.SLB");
  // Version 790 lies between the two versions converted above and is offered the same upgrade.
  WriteWholeFile(path, OldLibraryImage(790, Sample()));
  EXPECT_FALSE(Upgrade(path, false));
  EXPECT_FALSE(ChannelHasLibrary(Channel()));
  // The first byte of a Pascal string is its length, so 0 means that the channel shows no name.
  EXPECT_EQ(Channel()->libraryName[0], 0);
  FSSpec converted = SpecOf(scratch_.File("Keep(23).plb"));
  EXPECT_FALSE(FSpExists(&converted));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(OldLibraries, SchematicSymbolLibrariesAreRecognisedByTheirContents) {
  for (bool bigEndian : {true, false}) {
    SCOPED_TRACE(bigEndian);
    std::string bytes(7714, '\0');
    // The header is laid out like a footprint library's, with the length at 2, the end offset at
    // 12 and the tag at 18. The version and tag differ, and they have to be told apart in both
    // byte orders.
    uint16_t version = 864;
    uint32_t length = 22, end = 7714;
    std::memcpy(bytes.data(), &version, 2);
    std::memcpy(bytes.data() + 2, &length, 4);
    std::memcpy(bytes.data() + 12, &end, 4);
    std::memcpy(bytes.data() + 18, "LECQ", 4);
    if (bigEndian) {
      // The template covers the 22 header bytes: a word, two longs, a word, a long, a word and a
      // long, or 2 + 8 + 2 + 4 + 2 + 4.
      SwapByTemplate(bytes.data(), "WL2WLWL");
    }
    std::string path = scratch_.File("Symbols.SLB");
    WriteWholeFile(path, bytes);
    std::vector<uint8_t> image(bytes.begin(), bytes.end());
    EXPECT_EQ(ClassifyOldLibrary(image), OldLibraryKind::kSymbolLibrary);
    Answer(kNotRecognised, true);
    EXPECT_FALSE(OpenOn(kChannelExternal1, path));
    EXPECT_EQ(Shown().back(), "The selected file could not be upgraded. The document version may be too old.");
    EXPECT_EQ(ReadWholeFile(path), bytes);
    // Recovery would leave a file of this name, so its absence shows that none was tried on a
    // symbol library.
    FSSpec recovered = SpecOf(scratch_.File("Symbols.SLB.PLB"));
    EXPECT_FALSE(FSpExists(&recovered));
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(OldLibraries, DamagedBlocksAreLeftOutOfTheConversion) {
  std::vector<OldFootprint> footprints = Sample();
  std::string image = OldLibraryImage(816, footprints);
  // The second footprint's block offset points past the end of the file.
  PutBig32(image, size_t(1024 + 2 * 64 + 30), uint32_t(image.size() + 10));
  std::string path = scratch_.File("Half.SLB");
  WriteWholeFile(path, image);
  // One bad block does not stop the upgrade: DIP14 is converted, and SIP8 is reported by name and
  // left out.
  ASSERT_TRUE(Upgrade(path));
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"DIP14"});
  EXPECT_TRUE(WasShown("SIP8 is defective and cannot be loaded."));
}

// An older library too short for its header is told by its name and the
// cause in words, and nothing is made.
TEST_F(OldLibraries, AFileTooShortForAnOlderLibraryNamesTheFile) {
  const std::string path = scratch_.File("Stub.SLB");
  WriteWholeFile(path, std::string(10, '\x01'));
  Answer(kNotRecognised, true);
  EXPECT_FALSE(OpenOn(kChannelExternal1, path));
  // The cause first, then that the upgrade did not happen.
  const std::vector<std::string> shown = Shown();
  // Stops the test unless there are exactly two messages, since both are indexed below.
  ASSERT_EQ(shown.size(), 2u);
  // rfind with position 0 matches only at the start, so the message has to open with the quoted
  // path.
  EXPECT_EQ(shown[0].rfind("\"" + path + "\" could not be read. ", 0), 0u) << shown[0];
  EXPECT_EQ(shown[0].find("error code"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[1], "The selected file could not be upgraded. The document version may be too old.");
  EXPECT_EQ(ReadWholeFile(path), std::string(10, '\x01'));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(OldLibraries, OtherVersionsAreOfferedRecovery) {
  std::string image = OldLibraryImage(816, Sample());
  // Replaces the version at the start of the image with 700, below the older versions converted
  // above. The rest stays a valid 816 library, so the version alone leads to the offer of recovery
  // instead of an upgrade.
  PutBig16(image, 0, 700);
  std::string path = scratch_.File("Ancient.SLB");
  WriteWholeFile(path, image);
  Answer(kNotRecognised, true);
  Answer("This Library has a damaged directory. Do you wish to attempt recovery?", false);
  EXPECT_FALSE(OpenOn(kChannelExternal1, path));
  EXPECT_EQ(ReadWholeFile(path), image);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
