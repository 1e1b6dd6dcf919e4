// Board design files of the older generations: twins written in the older
// layout open into the same design as their current-format twin; refusals,
// questions, damaged records and damaged structures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/files/OlderDesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Events.h"
#include "tests/board/database/files/OlderDesignWriter.h"
#include "tests/board/support/DesignFileSupport.h"

namespace {

// Questions are recorded with their buttons and answered from a queue
// (nothing queued: the second button).
std::vector<std::string> gAsked;
std::deque<int16_t> gAnswers;

int16_t AnswerQuestion(ConstStringPtr message, ConstStringPtr first, ConstStringPtr second) {
  gAsked.push_back(PStrToString(message) + " [" + PStrToString(first) + "/" + PStrToString(second) + "]");
  if (gAnswers.empty()) return 0;
  int16_t answer = gAnswers.front();
  gAnswers.pop_front();
  return answer;
}

std::string FontOf(TextStyle* style) {
  char name[256];
  GetTextStyleFontName(style, name);
  return name;
}

template <typename T>
T BlockField(const DesignRecord* g, size_t at) {
  T v;
  std::memcpy(&v, StoredDesignBlock(g) + at, sizeof v);
  return v;
}

// What the older layout cannot carry, or a read sets on its own, within the
// stored block: the header, the flags (a converted design starts modified),
// the bytes no older field maps to, and the tail beyond the converted block.
struct Range {
  size_t from, to;  // [from, to)
  const char* why;
};
constexpr Range kNotCarried[] = {
    {0, 36, "the stored header"},
    {36, 37, "the flags' first byte (the modified bit)"},
    {149, 150, "the byte after the grid style"},
    {294, 326, "the window settings after the three copied longs"},
    {1219, 1220, "the byte after the datums shown"},
    {1380, 1382, "the two bytes before the index serial"},
    {22284, 22285, "the display flags' first byte"},
    {22318, 22322, "beyond the converted block"},
};

void ExpectSameStoredBlocks(const DesignRecord* a, const DesignRecord* b) {
  const uint8_t* x = StoredDesignBlock(a);
  const uint8_t* y = StoredDesignBlock(b);
  std::string differences;
  for (size_t i = 0; i < size_t(kStoredDesignSize); ++i) {
    bool skipped = false;
    for (const Range& r : kNotCarried) skipped = skipped || (i >= r.from && i < r.to);
    if (!skipped && x[i] != y[i] && differences.size() < 200) differences += std::to_string(i) + " ";
  }
  EXPECT_TRUE(differences.empty()) << "stored blocks differ at " << differences;
  EXPECT_EQ(x[36] & 0x7F, y[36] & 0x7F);  // all but the modified bit
}

void ExpectSamePools(Handle a, Handle b) {
  int32_t size = std::max(GetHandleSize(a), GetHandleSize(b));
  for (int32_t bit = 0; bit < size * 8; ++bit) ASSERT_EQ(BitArrayTest(a, bit), BitArrayTest(b, bit)) << "bit " << bit;
}

// The twin read from the current format (a) and the one read from the older
// layout (b) hold the same design.
void ExpectSameDesign(DesignRecord* a, DesignRecord* b) {
  ExpectSameStoredBlocks(a, b);
  ASSERT_EQ(PoolUsed(a->labelPool), PoolUsed(b->labelPool));
  EXPECT_EQ(
      std::memcmp(HandleData(a->labelPool) + kStringPoolHeaderSize, HandleData(b->labelPool) + kStringPoolHeaderSize,
                  size_t(PoolUsed(a->labelPool) - kStringPoolHeaderSize)),
      0);
  ExpectSamePools(a->objectNumberPool, b->objectNumberPool);
  ExpectSamePools(a->netNumberPool, b->netNumberPool);
  ExpectSamePools(a->linkNumberPool, b->linkNumberPool);

  Handle x = a->objectListHead, y = b->objectListHead;
  int objects = 0;
  for (; x && y; x = HandleAs<DesignObject>(x)->next, y = HandleAs<DesignObject>(y)->next) {
    SCOPED_TRACE(testing::Message() << "object " << ++objects);
    const auto* p = HandleAs<DesignObject>(x);
    const auto* q = HandleAs<DesignObject>(y);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(p) + kStoredObjectOffset,
                          reinterpret_cast<const char*>(q) + kStoredObjectOffset, kStoredObjectSize),
              0);
    ASSERT_EQ(p->elementCount, q->elementCount);
    if (p->elementCount) {
      EXPECT_EQ(std::memcmp(HandleData(p->elements), HandleData(q->elements), size_t(p->elementCount) * kElementSize),
                0);
    }
  }
  EXPECT_FALSE(x || y) << "object counts differ";

  TextRecord* s = a->textListHead;
  TextRecord* t = b->textListHead;
  int texts = 0;
  for (; s && t; s = s->next, t = t->next) {
    SCOPED_TRACE(testing::Message() << "text " << ++texts);
    StoredTextRecord p = s->stored, q = t->stored;
    p.styleNumber = q.styleNumber = 0;  // the number of the saved style list only
    EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
    EXPECT_EQ(TextOf(s, a->labelPool), TextOf(t, b->labelPool));
    TextStyle* u = TextStyleOf(s);
    TextStyle* v = TextStyleOf(t);
    EXPECT_EQ(FontOf(u), FontOf(v));
    EXPECT_EQ(u->size, v->size);
    EXPECT_EQ(u->face, v->face);
  }
  EXPECT_FALSE(s || t) << "text counts differ";

  ASSERT_EQ(CountElements(a->netStore), CountElements(b->netStore));
  int32_t index = 0;
  void* record = nullptr;
  while (NextUsedElement(a->netStore, &index, &record)) {
    SCOPED_TRACE(testing::Message() << "net " << index);
    const NetRecord n = *static_cast<NetRecord*>(record);
    ASSERT_FALSE(IsElementFree(b->netStore, index));
    const NetRecord m = *static_cast<NetRecord*>(ElementPointer(b->netStore, index));
    EXPECT_EQ(std::memcmp(&n, &m, offsetof(NetRecord, ties)), 0);
    ASSERT_EQ(CountElements(n.ties), CountElements(m.ties));
    int32_t k = 0;
    void* tp = nullptr;
    while (NextUsedElement(n.ties, &k, &tp)) {
      TieRecord p = *static_cast<TieRecord*>(tp);
      TieRecord q = *static_cast<TieRecord*>(ElementPointer(m.ties, k));
      p.tempReference = q.tempReference = 0;  // the older tie number
      // A pin's object is a handle of its own design: compared by number.
      auto number = [](const TieRecord& r) {
        return IsValidHandle(r.object) ? HandleAs<DesignObject>(r.object)->number : -1;
      };
      EXPECT_EQ(number(p), number(q)) << "tie " << k;
      p.object = q.object = 0;
      EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "tie " << k;
    }
    ASSERT_EQ(CountElements(n.links), CountElements(m.links));
    while (NextUsedElement(n.links, &k, &tp)) {
      LinkRecord p = *static_cast<LinkRecord*>(tp);
      LinkRecord q = *static_cast<LinkRecord*>(ElementPointer(m.links, k));
      ASSERT_EQ(p.cornerCount, q.cornerCount) << "link " << k;
      if (p.cornerCount > 0) {
        EXPECT_EQ(std::memcmp(HandleData(p.corners), HandleData(q.corners), size_t(p.cornerCount) * kCornerSize), 0)
            << "link " << k;
      }
      p.corners = q.corners = 0;
      EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "link " << k;
    }
  }

  ASSERT_EQ(CountElements(a->masterReferenceTable), CountElements(b->masterReferenceTable));
  Handle u = MasterReferencePairData(a->masterReferenceTable);
  Handle v = MasterReferencePairData(b->masterReferenceTable);
  ASSERT_EQ(GetHandleSize(u), GetHandleSize(v));
  EXPECT_EQ(std::memcmp(HandleData(u), HandleData(v), size_t(GetHandleSize(u))), 0);
}

class OlderDesignFileTest : public DesignFileTest {
 protected:
  void SetUp() override {
    DesignFileTest::SetUp();
    gAsked.clear();
    gAnswers.clear();
    gDatabaseHooks.shell.confirmAlert = AnswerQuestion;
  }
  void TearDown() override {
    UserKeyState(kVKShift, false);
    UserKeyState(kVKControl, false);
    DesignFileTest::TearDown();
  }

  // A fixture design without holes (the older stores have none), every
  // stored byte that the older layout carries scribbled over (so that a byte
  // the conversion misplaces shows), with the values a conversion sets
  // (place grids 100), its label count, and settings in the range that the
  // two readers repair alike.
  DesignRecord* BuildTwin(const design_fixture::Options& options = Twin()) {
    DesignRecord* g = BuildDesign(options);
    uint8_t* b = StoredDesignBlock(g);
    uint32_t seed = 0x2545F491;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return uint8_t(seed >> 16);
    };
    const Range carried[] = {{46, 148, ""},    {148, 149, ""},     {282, 294, ""},
                             {326, 1219, ""},  {1220, 1380, ""},   {1382, 1770, ""},
                             {1898, 2030, ""}, {21038, 21058, ""}, {22285, 22318, ""}};
    for (const Range& r : carried)
      for (size_t i = r.from; i < r.to; ++i) b[i] = next();
    for (int k = 0; k < 16 * 32; ++k)
      for (int i = 0; i < 28; ++i) b[2030 + 36 * k + i] = next();
    g->placeGridStep = 100;
    g->windowSettings.customPlaceGrid = 100;
    g->labelBytesUsed = PoolUsed(g->labelPool) - kStringPoolHeaderSize;
    g->viewScale = 20;
    g->viaStackMarker = 1;
    g->viaStackCount = 3;
    g->defaultViaLayer = 3;
    std::memset(g->visibleLayers, 0xFF, 4);
    ValidateDesignSettings(g);
    return g;
  }
  static design_fixture::Options Twin() {
    design_fixture::Options options;
    options.holes = false;
    return options;
  }
  // Writes the design as "twin.QBD" and in the older layout as the name.
  std::string WriteTwins(DesignRecord* g, const std::string& name, const older_design::Options& options = {},
                         older_design::Layout* layout = nullptr) {
    FSSpec spec = Spec("twin.QBD");
    EXPECT_TRUE(SaveDesignFile(g, &spec));
    std::string older = older_design::Write(g, options, layout);
    Write(name, older);
    return older;
  }
  // Opens a file of the older layout; the design or null.
  DesignRecord* OpenOlder(const std::string& name, OSErr* code = nullptr) {
    FSSpec spec = Spec(name);
    DesignRecord* before = gCurrentDesign;
    int16_t designs = gOpenDesignWindows;
    OSErr err = OpenOlderDesign(&spec, true);
    if (code) *code = err;
    return gOpenDesignWindows > designs && gCurrentDesign != before ? gCurrentDesign : nullptr;
  }
  // Reads the older bytes with every question answered yes.
  DesignRecord* OpenOlderBytes(const std::string& bytes, OSErr* code) {
    Write("damaged.QBD", bytes);
    gAnswers.assign(8, 1);
    return OpenOlder("damaged.QBD", code);
  }
};

TEST_F(OlderDesignFileTest, EachReadVersionOpensIntoTheSameDesignAsItsCurrentTwin) {
  struct Case {
    uint16_t version;
    uint32_t storedSize;  // a block longer than 17150 bytes is passed over
    bool asks;            // 802..817 are converted after a question
    const char* name;
  } cases[] = {
      {802, 17150, true, "2.0"}, {810, 17150, true, "2.x"}, {817, 17200, true, "2.x"}, {818, 17150, false, "2.x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    DesignRecord* g = BuildTwin();
    older_design::Options options;
    options.version = c.version;
    options.storedSize = c.storedSize;
    WriteTwins(g, "older.QBD", options);
    DisposeDesign(g);

    DesignRecord* twin = Open("twin.QBD");
    ASSERT_NE(twin, nullptr);
    gAsked.clear();
    DefaultHookAlerts().clear();
    gAnswers = {1};
    OSErr code = -1;
    DesignRecord* older = OpenOlder("older.QBD", &code);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(code, noErr);
    EXPECT_EQ(PStrToString(older->name), "older.QBD");
    if (c.asks) {
      ASSERT_EQ(gAsked.size(), 1u);
      EXPECT_EQ(gAsked[0], std::string("Do you wish to convert this version (") + c.name +
                               ") design file to the current version? [Convert/NO]");
      ASSERT_EQ(DefaultHookAlerts().size(), 1u);
      EXPECT_EQ(DefaultHookAlerts()[0],
                "Run Full *VERIFY DESIGN DATABASE* (Utilities Menu) immediately after this "
                "design conversion. Then save it under a new file name.");
    } else {
      EXPECT_TRUE(gAsked.empty());
      EXPECT_TRUE(DefaultHookAlerts().empty());
    }
    EXPECT_TRUE(DefaultHookReports().empty());
    EXPECT_TRUE(DefaultHookErrorCodes().empty());
    ExpectSameDesign(twin, older);
    // A converted design has no file yet (its save asks for a name) and
    // starts modified; the place grids are 100 and the block is 22318 bytes.
    EXPECT_EQ(older->fileSpec.name[0], 0);
    EXPECT_TRUE(BitTst(older->designFlags, 0));
    EXPECT_TRUE(BitTst(older->designFlags, 4));
    EXPECT_EQ(+(older->storedSize), uint32_t(kConvertedStoredSize));
    EXPECT_EQ(+(older->placeGridStep), 100);
    EXPECT_EQ(NameOf(older->labelPool, older->dataLayerNames[1]), "Common Pads");
    EXPECT_EQ(NameOf(older->labelPool, HandleAs<DesignObject>(older->objectListHead)->refDes), "U1");
    DisposeDesign(older);
    DisposeDesign(twin);
  }
}

TEST_F(OlderDesignFileTest, ConvertedDesignSavesAndReopensInTheCurrentFormat) {
  DesignRecord* g = BuildTwin();
  WriteTwins(g, "older.QBD");
  DisposeDesign(g);
  DesignRecord* older = OpenOlder("older.QBD");
  ASSERT_NE(older, nullptr);
  FSSpec spec = Spec("converted.QBD");
  ASSERT_TRUE(SaveDesignFile(older, &spec));
  DisposeDesign(older);
  DesignRecord* twin = Open("twin.QBD");
  DesignRecord* reopened = Open("converted.QBD");
  ASSERT_NE(twin, nullptr);
  ASSERT_NE(reopened, nullptr);
  ExpectSameDesign(twin, reopened);
  DisposeDesign(reopened);
  DisposeDesign(twin);
}

TEST_F(OlderDesignFileTest, StoredBlockMapsItsFieldsIntoTheCurrentLayout) {
  DesignRecord* g = BuildTwin();
  std::string bytes = WriteTwins(g, "older.QBD");
  DisposeDesign(g);
  // The frame is stored as top, left, height, width; the layer type is the
  // lowest bit of a 6-byte set (bits past 31 do not count); the window
  // settings words are widened with their sign.
  older_design::Be16(bytes, 30, 40);
  older_design::Be16(bytes, 32, 60);
  older_design::Be16(bytes, 34, 300);
  older_design::Be16(bytes, 36, 500);
  std::memset(bytes.data() + 1666 + 6 * 4, 0, 6);
  bytes[1666 + 6 * 4 + 2] = char(0x24);  // bits 18 and 21
  std::memset(bytes.data() + 1666 + 6 * 5, 0, 6);
  bytes[1666 + 6 * 5 + 4] = char(0x80);          // bit 32 only: none
  older_design::Be16(bytes, 142 + 2 * 26, 500);  // the custom scale
  older_design::Be32(bytes, 12, 0);              // no serial: a new one is given
  Write("older.QBD", bytes);
  DesignRecord* older = OpenOlder("older.QBD");
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->windowFrame.top, 40);
  EXPECT_EQ(older->windowFrame.left, 60);
  EXPECT_EQ(older->windowFrame.bottom, 340);
  EXPECT_EQ(older->windowFrame.right, 560);
  EXPECT_EQ(older->layerAttributes[4], 18);
  EXPECT_EQ(older->layerAttributes[5], 0);
  EXPECT_EQ(+(older->windowSettings.customScale), 100);
  EXPECT_NE(+(older->designSerial), 0u);
}

TEST_F(OlderDesignFileTest, VersionsThatCannotBeConvertedAreRefusedBeforeAnyReading) {
  DesignRecord* g = BuildTwin();
  std::string bytes = WriteTwins(g, "older.QBD");
  DisposeDesign(g);
  struct Case {
    uint16_t version;
    OSErr result;
    const char* message;
  } cases[] = {
      {0x0320, noErr,
       "This document must first be upgraded to 2.0 format on an appropriate Macintosh Design "
       "system : 1.2 thru 1.2d ."},
      {801, noErr,
       "This document must first be upgraded to 2.0 format on an appropriate Macintosh Design "
       "system : 1.2e thru 1.2k ."},
      {768, noErr,
       "This document must first be upgraded to 2.0 format on an appropriate Macintosh Design "
       "system : 1.0 thru 1.04 ."},
      {785, noErr,
       "This document must first be upgraded to 2.0 format on an appropriate Macintosh Design "
       "system : 1.1 thru 1.1s ."},
      {0x0334, kErrOlderDesignUnknown, "Can Not Open..Design File Created under newer design version : 212 ."},
      {700, kErrOlderDesignUnknown, "Can Not Open..Design File Created under Unknown design version : BC ."},
      {767, kErrOlderDesignUnknown, "Can Not Open..Design File Created under Unknown design version : FF ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    older_design::Be16(bytes, 0, c.version);
    Write("refused.QBD", bytes);
    DefaultHookAlerts().clear();
    gAsked.clear();
    Footprint before;
    OSErr code = -1;
    EXPECT_EQ(OpenOlder("refused.QBD", &code), nullptr);
    EXPECT_EQ(code, c.result);
    EXPECT_EQ(Footprint(), before);
    EXPECT_TRUE(gAsked.empty());
    ASSERT_EQ(DefaultHookAlerts().size(), 1u);
    EXPECT_EQ(DefaultHookAlerts()[0], "In \"refused.QBD\": " + std::string(c.message)) << "names the file";
  }
  EXPECT_EQ(kErrOlderDesignUnknown, 0x2712);

  // Only the version word is needed for a refusal; a version that is read
  // needs its header, and a file too short for it is told so.
  Write("tiny.QBD", std::string("\x03\x20", 2));
  DefaultHookAlerts().clear();
  OSErr code = -1;
  EXPECT_EQ(OpenOlder("tiny.QBD", &code), nullptr);
  EXPECT_EQ(code, noErr);
  EXPECT_EQ(DefaultHookAlerts().size(), 1u);
  Write("tiny.QBD", std::string("\x03\x32\x00\x00\x43", 5));
  Footprint before;
  EXPECT_EQ(OpenOlder("tiny.QBD", &code), nullptr);
  EXPECT_EQ(code, kErrOlderReadEnded);
  EXPECT_EQ(Footprint(), before);
  EXPECT_EQ(DefaultHookErrorCodes(), std::vector<std::string>{"# 38"});
}

// A file without a valid tag that cannot be a design of any generation is
// told for what it is before the older reader would call its first bytes a
// version; one that may be an older design is left to that reader.
TEST_F(OlderDesignFileTest, AFileThatIsNoDesignOfAnyGenerationIsToldForWhatItIs) {
  DesignRecord* g = BuildTwin();
  const std::string older = WriteTwins(g, "older.QBD");
  DisposeDesign(g);
  const std::string current = testing_platform::ReadWholeFile(scratch_.File("twin.QBD"));
  std::string retagged = current;
  retagged[9] = char(retagged[9] ^ 0x20);  // the tag's own mark
  struct Row {
    const char* name;
    std::string bytes;
    const char* cause;  // "" when the older reader is to have it
  } rows[] = {
      {"eight.QBD", current.substr(0, 8), "It ends after 8 bytes, inside the head of a board design: it is truncated."},
      {"three.QBD", current.substr(0, 3), "It is not a board design."},
      {"retagged.QBD", retagged, "It begins as a board design does, but its head is damaged."},
      {"ascii head.QBD", std::string("*QUORL_LAMIN\x00\x01\xfe\xff", 16), "ASCII board database does"},
      {"random.QBD", std::string("\x5a\xc3\x11\x00\x9e\x44\x21\xb0\x07\x66", 10), "It is not a board design."},
      {"short older.QBD", older.substr(0, 12), "12 bytes long, shorter than the head of a board design"},
      {"older.QBD", older, ""},
      {"newer older.QBD", "\x03\xff" + older.substr(2), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Write(row.name, row.bytes);
    const FSSpec spec = Spec(row.name);
    const std::string cause = UnreadableDesignHeadCause(&spec);
    if (!*row.cause) {
      EXPECT_EQ(cause, "");
    } else {
      EXPECT_NE(cause.find(row.cause), std::string::npos) << cause;
    }
  }
}

// Opening for writing fails for a file marked immutable, even for root.
class Immutable {
 public:
  explicit Immutable(const std::string& path) : path_(path) {
    made_ = std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
  }
  ~Immutable() {
    if (made_) (void)std::system(("chattr -i '" + path_ + "'").c_str());
  }
  bool made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
};

TEST_F(OlderDesignFileTest, LockedFileIsOpenedOnlyWhenTheUserAgrees) {
  DesignRecord* g = BuildTwin();
  WriteTwins(g, "locked.QBD");
  DisposeDesign(g);
  Immutable locked(scratch_.File("locked.QBD"));
  if (!locked.made()) GTEST_SKIP() << "files cannot be locked here";
  const std::string question = "This File is Locked and can not be altered. Do you wish to open it? [Yes/No]";
  Footprint before;
  OSErr code = -1;
  EXPECT_EQ(OpenOlder("locked.QBD", &code), nullptr);
  EXPECT_EQ(code, kErrOlderReadEnded);
  EXPECT_EQ(Footprint(), before);
  EXPECT_EQ(gAsked, std::vector<std::string>{question});
  gAsked.clear();
  gAnswers = {1};
  DesignRecord* older = OpenOlder("locked.QBD", &code);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(code, noErr);
  EXPECT_EQ(gAsked, std::vector<std::string>{question});
}

TEST_F(OlderDesignFileTest, DecliningTheConversionOpensNothing) {
  DesignRecord* g = BuildTwin();
  older_design::Options options;
  options.version = 805;
  WriteTwins(g, "older.QBD", options);
  DisposeDesign(g);
  Footprint before;
  OSErr code = -1;
  EXPECT_EQ(OpenOlder("older.QBD", &code), nullptr);
  EXPECT_EQ(code, noErr);
  EXPECT_EQ(Footprint(), before);
  ASSERT_EQ(gAsked.size(), 1u);
  EXPECT_TRUE(DefaultHookAlerts().empty());  // no conversion notice
}

TEST_F(OlderDesignFileTest, FileThatCannotBeOpenedShowsTheOpensOwnError) {
  FSSpec spec = Spec("missing.QBD");
  Footprint before;
  OSErr code = OpenOlderDesign(&spec, true);
  EXPECT_NE(code, noErr);
  EXPECT_EQ(Footprint(), before);
  ASSERT_EQ(DefaultHookErrorCodes().size(), 1u);
  EXPECT_EQ(DefaultHookErrorCodes()[0], "# " + std::to_string(code));
}

TEST_F(OlderDesignFileTest, TieOfAnUnknownKindEndsItsNetsTiesAndEveryLaterNetsLinks) {
  design_fixture::Options options = Twin();
  options.nets = 2;
  options.linksPerNet = 2;  // ties: pin, via, pin
  DesignRecord* g = BuildTwin(options);
  // The first net loses its links, so that the tie after the damaged one is
  // its link count.
  auto* first = static_cast<NetRecord*>(ElementPointer(g->netStore, 1));
  for (int32_t l = 1; l <= 2; ++l) {
    DisposeHandle(static_cast<LinkRecord*>(ElementPointer(first->links, l))->corners);
    DeleteElement(first->links, l);
  }
  older_design::Layout layout;
  std::string bytes = WriteTwins(g, "older.QBD", {}, &layout);
  DisposeDesign(g);
  size_t damaged = layout.firstTie + 2 * kLegacyTieSize;  // the first net's last tie
  older_design::Be16(bytes, damaged, 7);
  older_design::Be16(bytes, damaged + 4, 33);  // its point as stored: v 33, h 44
  older_design::Be16(bytes, damaged + 6, 44);
  Write("older.QBD", bytes);

  OSErr code = -1;
  DesignRecord* older = OpenOlder("older.QBD", &code);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(code, noErr);
  auto* net1 = static_cast<NetRecord*>(ElementPointer(older->netStore, 1));
  ASSERT_EQ(CountElements(net1->ties), 4);  // the dummy, two good ties and the damaged one
  auto* bad = static_cast<TieRecord*>(ElementPointer(net1->ties, 3));
  EXPECT_EQ(bad->kind, 7);
  EXPECT_EQ(bad->point.v, 33);
  auto* net2 = static_cast<NetRecord*>(ElementPointer(older->netStore, 2));
  EXPECT_EQ(CountElements(net2->ties), 4);   // still read
  EXPECT_EQ(CountElements(net2->links), 1);  // only the dummy: links are not read
  ASSERT_EQ(DefaultHookReports().size(), 1u);
  EXPECT_EQ(DefaultHookReports()[0], "This Data File has some damaged records. Some of the information may be missing");
  std::vector<std::string> expected = {"Tie data kind is out of range for tie at :",
                                       "H: 44 V: 33",
                                       "In Net : ",
                                       "NET1",
                                       "BAD TIEDATA in file",
                                       "BAD TIEDATA in file"};
  EXPECT_EQ(DefaultHookLogEntries(), expected);
}

TEST_F(OlderDesignFileTest, LinksWithManyCorners) {
  struct Case {
    const char* what;
    int16_t corners;   // of the last link of the last net, in the design
    int16_t patched;   // the count the file gives it (0: as written)
    int16_t expected;  // what the link keeps
    bool reported;
  } cases[] = {
      // Over 500 but within the labels: read as they are.
      {"501 corners", 501, 0, 501, false},
      // Over 500 running past the labels: not read, and the link keeps no
      // count without corners.
      {"600 claimed", 0, 600, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DefaultHookReports().clear();
    DesignRecord* g = BuildTwin();
    auto* net = static_cast<NetRecord*>(ElementPointer(g->netStore, 2));
    auto* link = static_cast<LinkRecord*>(ElementPointer(net->links, 3));
    DisposeHandle(link->corners);
    link->cornerCount = c.corners;
    link->corners = c.corners ? NewHandleInZone(gApplicationZone, c.corners * kCornerSize, true) : 0;
    for (int16_t k = 0; k < c.corners; ++k)
      HandleAs<TrackCorner>(link->corners)[k] = TrackCorner{Point{int16_t(k), int16_t(2 * k)}, TrackEnd{12, 3, 0}};
    older_design::Layout layout;
    std::string bytes = WriteTwins(g, "older.QBD", {}, &layout);
    DisposeDesign(g);
    if (c.patched) {
      // The link is the last record before the labels; its count is its last word.
      older_design::Be16(bytes, layout.labels - kLegacyLinkSize + 42, uint16_t(c.patched));
      Write("older.QBD", bytes);
    }
    OSErr code = -1;
    DesignRecord* older = OpenOlder("older.QBD", &code);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(code, noErr);
    auto* read = static_cast<NetRecord*>(ElementPointer(older->netStore, 2));
    auto* last = static_cast<LinkRecord*>(ElementPointer(read->links, 3));
    EXPECT_EQ(last->cornerCount, c.expected);
    EXPECT_EQ(last->corners != 0, c.expected > 0);
    if (c.expected) {
      EXPECT_EQ(GetHandleSize(last->corners), c.expected * kCornerSize);
    }
    if (c.reported) {
      ASSERT_EQ(DefaultHookReports().size(), 1u);
      EXPECT_EQ(DefaultHookReports()[0], "Data File I/O error: Too many corners in  Link segment from Net: NET2");
    } else {
      EXPECT_TRUE(DefaultHookReports().empty());
    }
    // The labels after the nets were read all the same.
    EXPECT_EQ(NameOf(older->labelPool, older->dataLayerNames[0]), "Top Silk");
    DisposeDesign(older);
  }
}

TEST_F(OlderDesignFileTest, LinkEndsAndPinsThatNameNothingAreLeftUnconnected) {
  DesignRecord* g = BuildTwin();
  older_design::Layout layout;
  std::string bytes = WriteTwins(g, "older.QBD", {}, &layout);
  DisposeDesign(g);
  older_design::Be32(bytes, layout.firstLink + 4, 9);  // above the net's four ties
  older_design::Be32(bytes, layout.firstLink + 18, 70);
  older_design::Be16(bytes, layout.firstTie, uint16_t(-40));  // element 40 of a 4-element object
  Write("older.QBD", bytes);

  DesignRecord* older = OpenOlder("older.QBD");
  ASSERT_NE(older, nullptr);
  auto* net = static_cast<NetRecord*>(ElementPointer(older->netStore, 1));
  auto* link = static_cast<LinkRecord*>(ElementPointer(net->links, 1));
  EXPECT_EQ(+(link->startTie), 0u);
  EXPECT_EQ(+(link->endTie), 0u);
  auto* pin = static_cast<TieRecord*>(ElementPointer(net->ties, 1));
  EXPECT_EQ(pin->kind, kTiePin);
  EXPECT_EQ(+(pin->object), 0u);
  std::vector<std::string> expected = {
      "A pin at location H: 20 V: 1 is not connected properly. After loading this file be "
      "sure to reconnect it!",
      "Tie1/Link Reference is damaged. The integrity of this file is questionable!",
      "Tie2/Link Reference is damaged. The integrity of this file may be questionable!"};
  EXPECT_EQ(DefaultHookReports(), expected);
  // The other pins found their objects and their elements name them back.
  auto* other = static_cast<TieRecord*>(ElementPointer(net->ties, 4));
  ASSERT_EQ(other->kind, kTiePin);
  ASSERT_TRUE(IsValidHandle(other->object));
  auto* element = HandleAs<DesignElement>(HandleAs<DesignObject>(other->object)->elements) + (other->element - 1);
  EXPECT_EQ(element->net, 1);
  EXPECT_EQ(element->tie, 4);
}

TEST_F(OlderDesignFileTest, ShiftAndControlHeldStopTheObjectsAtTheTexts) {
  DesignRecord* g = BuildTwin();
  older_design::Layout layout;
  std::string bytes = WriteTwins(g, "older.QBD", {}, &layout);
  DisposeDesign(g);
  // A texts offset inside the second object's elements.
  size_t objectBytes = kLegacyObjectSize + 2 + 4 * kLegacyElementSize;
  older_design::Be32(bytes, layout.directory + 6, uint32_t(layout.objects + objectBytes + 60));
  older_design::Be16(bytes, layout.directory + 10, 0);
  Write("older.QBD", bytes);
  UserKeyState(kVKShift, true);
  UserKeyState(kVKControl, true);
  DesignRecord* older = OpenOlder("older.QBD");
  ASSERT_NE(older, nullptr);
  int objects = 0;
  int16_t lastCount = 0;
  for (Handle h = older->objectListHead; h; h = HandleAs<DesignObject>(h)->next, ++objects)
    lastCount = HandleAs<DesignObject>(h)->elementCount;
  EXPECT_EQ(objects, 2);
  EXPECT_EQ(lastCount, 1);  // 42 + 2 + 28 bytes pass the 60
  ASSERT_EQ(DefaultHookAlerts().size(), 1u);
  EXPECT_EQ(DefaultHookAlerts()[0],
            "This Input data file has some damaged records. Some design elements may be missing.");
}

TEST_F(OlderDesignFileTest, ReadingIntoTheCurrentDesignMovesNamesBehindItsLabels) {
  DesignRecord* g = BuildTwin();
  WriteTwins(g, "older.QBD");
  DisposeDesign(g);
  Str255 name;
  CToPStr("Host", name);
  DesignRecord* host = NewDesignRecord(name, nullptr, nullptr, nullptr);
  NameEntry entry;
  design_fixture::Intern(host, "ALREADY HERE", &entry);
  int32_t base = PoolUsed(host->labelPool);
  FSSpec spec = Spec("older.QBD");
  int16_t designs = gOpenDesignWindows;
  EXPECT_EQ(ReadLegacyDesign(&spec, false, false, kMasterReferenceGeneration), noErr);
  EXPECT_EQ(gCurrentDesign, host);
  EXPECT_EQ(gOpenDesignWindows, designs);  // no new design
  EXPECT_EQ(NameOf(host->labelPool, entry), "ALREADY HERE");
  auto* o = HandleAs<DesignObject>(host->objectListHead);
  EXPECT_GE(o->refDes.offset, base);
  EXPECT_EQ(NameOf(host->labelPool, o->refDes), "U1");
  EXPECT_EQ(NameOf(host->labelPool, host->dataLayerNames[0]), "Top Silk");
  EXPECT_EQ(TextOf(host->textListHead, host->labelPool), "U1");
}

// ---- Damaged files ----------------------------------------------------------------

TEST_F(OlderDesignFileTest, TruncatedFileEndsTheReadOrRecoversWithWhatWasRead) {
  DesignRecord* g = BuildTwin();
  older_design::Layout layout;
  std::string bytes = WriteTwins(g, "older.QBD", {}, &layout);
  DisposeDesign(g);
  // Inside the second net's ties: the first net is whole.
  std::string cut = bytes.substr(0, layout.netStarts[1] + kLegacyNetSize + 2 + 20);
  Write("cut.QBD", cut);
  const std::string question = "Do you wish to proceed with recovery if possible? [YES/NO]";
  for (int16_t recover : {0, 1}) {
    SCOPED_TRACE(recover ? "recovery" : "no recovery");
    gAsked.clear();
    gAnswers = {recover};
    DefaultHookErrorCodes().clear();
    OSErr code = -1;
    DesignRecord* older = OpenOlder("cut.QBD", &code);
    ASSERT_NE(older, nullptr);  // the design keeps what was read
    EXPECT_EQ(code, recover ? noErr : kErrOlderReadEnded);
    EXPECT_EQ(gAsked, std::vector<std::string>{question});  // asked once
    EXPECT_EQ(DefaultHookErrorCodes(), std::vector<std::string>{"# 38"});
    int objects = 0;
    for (Handle h = older->objectListHead; h; h = HandleAs<DesignObject>(h)->next) ++objects;
    EXPECT_EQ(objects, 3);
    EXPECT_NE(older->textListHead, nullptr);
    auto* net = static_cast<NetRecord*>(ElementPointer(older->netStore, 1));
    EXPECT_EQ(PStrToString(net->name), "NET1");
    EXPECT_EQ(CountElements(net->links), 4);
    ASSERT_FALSE(IsElementFree(older->netStore, 2));
    net = static_cast<NetRecord*>(ElementPointer(older->netStore, 2));
    EXPECT_EQ(PStrToString(net->name), "NET2");
    // Consistent enough to be saved and read again.
    FSSpec spec = Spec("saved.QBD");
    ASSERT_TRUE(SaveDesignFile(older, &spec));
    DisposeDesign(older);
    ASSERT_NE(Open("saved.QBD"), nullptr);
    DisposeDesign(gCurrentDesign);
  }
}

// Name references beyond the file's labels (found by the fuzz target: an
// offset near the top of the 32-bit range overflowed when the label base was
// added) name nothing after the read; the names within the labels are kept.
TEST_F(OlderDesignFileTest, NamesOutsideTheLabelsAreDropped) {
  DesignRecord* g = BuildTwin();
  older_design::Layout layout;
  std::string bytes = WriteTwins(g, "older.QBD", {}, &layout);
  DisposeDesign(g);
  older_design::Be32(bytes, kLegacyNameTablesAt, 0x7FFFFFFF);      // data layer 1's name
  older_design::Be32(bytes, kLegacyNameTablesAt + 6, 0xFFFFFFF0);  // layer 2's: negative
  older_design::Be32(bytes, layout.objects + 28, 0x7FFFFFF0);      // the first object's refDes
  older_design::Be32(bytes, layout.texts, 0xFFFFFFF0);             // the first text's label
  Write("names.QBD", bytes);
  OSErr code = -1;
  DesignRecord* older = OpenOlder("names.QBD", &code);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(code, noErr);
  const NameEntry none{0, 0};
  EXPECT_EQ(std::memcmp(&older->dataLayerNames[0], &none, sizeof none), 0);
  EXPECT_EQ(std::memcmp(&older->dataLayerNames[1], &none, sizeof none), 0);
  EXPECT_EQ(NameOf(older->labelPool, older->fabToolNames[2]), "Top Copper");
  auto* o = HandleAs<DesignObject>(older->objectListHead);
  EXPECT_EQ(o->refDes.length, 0);
  EXPECT_EQ(o->refDes.offset, 0);
  EXPECT_EQ(NameOf(older->labelPool, o->footprint), "DIP14");
  EXPECT_EQ(older->textListHead->stored.token, 0u);
  DisposeDesign(older);
}

TEST_F(OlderDesignFileTest, DamagedSizesCountsAndOffsetsAreRefused) {
  DesignRecord* g = BuildTwin();
  older_design::Layout layout;
  std::string good = WriteTwins(g, "older.QBD", {}, &layout);
  DisposeDesign(g);
  using Patch = std::function<void(std::string&)>;
  size_t d = layout.directory;
  size_t pools = 17150;
  struct Case {
    const char* what;
    Patch patch;
    const char* shown;  // the error code shown, or null for none
    OSErr result;
  } cases[] = {
      {"stored size below the header", [](std::string& b) { older_design::Be32(b, 2, 10); }, "# 87",
       kErrOlderReadEnded},
      {"stored size beyond the file", [](std::string& b) { older_design::Be32(b, 2, 0x7FFFFFF0); }, "# 38",
       kErrOlderReadEnded},
      {"number pool of a negative length", [&](std::string& b) { older_design::Be32(b, pools, 0xFFFFFFF0); }, "# 87",
       kErrOlderReadEnded},
      {"number pool longer than the file", [&](std::string& b) { older_design::Be32(b, pools, 0x00FFFFFF); }, "# 38",
       kErrOlderReadEnded},
      {"objects beyond the file", [&](std::string& b) { older_design::Be32(b, d, 0x7FFFFFFF); }, "# 38",
       kErrOlderReadEnded},
      {"more objects than fit", [&](std::string& b) { older_design::Be16(b, d + 4, 40000); }, nullptr,
       kErrOlderReadEnded},
      {"element count past the elements", [&](std::string& b) { older_design::Be16(b, layout.objects + 42, 30000); },
       "# 38", kErrOlderReadEnded},
      {"element count beyond any object", [&](std::string& b) { older_design::Be16(b, layout.objects + 42, 40000); },
       "# 87", kErrOlderReadEnded},
      {"texts past the end", [&](std::string& b) { older_design::Be16(b, d + 10, 65535); }, "# 38", kErrOlderReadEnded},
      {"nets past the end", [&](std::string& b) { older_design::Be16(b, d + 16, 65535); }, "# 38", kErrOlderReadEnded},
      {"tie count past the end", [&](std::string& b) { older_design::Be16(b, layout.nets + kLegacyNetSize, 65535); },
       "# 38", kErrOlderReadEnded},
      {"labels beyond the file", [&](std::string& b) { older_design::Be32(b, d + 18, 0x7FFFFFFF); }, "# 38",
       kErrOlderReadEnded},
      {"label count past the end", [&](std::string& b) { older_design::Be32(b, 66, 0x7FFFFFFF); }, "# 38",
       kErrOlderReadEnded},
      {"master references damaged", [&](std::string& b) { older_design::Be32(b, layout.masterReferences + 8, 0x10); },
       "# 87", kErrOlderReadEnded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.patch(bytes);
    Write("damaged.QBD", bytes);
    gAsked.clear();
    DefaultHookErrorCodes().clear();
    DefaultHookInfoMessages().clear();
    OSErr code = -1;
    DesignRecord* older = OpenOlder("damaged.QBD", &code);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(code, c.result);
    if (c.shown) {
      EXPECT_EQ(DefaultHookErrorCodes(), std::vector<std::string>{c.shown});
    } else {
      EXPECT_TRUE(DefaultHookErrorCodes().empty());
      EXPECT_EQ(DefaultHookInfoMessages(),
                std::vector<std::string>{"The file size exceeds the maximum database capacity of this software."});
    }
    // The design left open is sound: it saves and reads back.
    FSSpec spec = Spec("saved.QBD");
    EXPECT_TRUE(SaveDesignFile(older, &spec));
    DisposeDesign(older);
    ASSERT_NE(Open("saved.QBD"), nullptr);
    DisposeDesign(gCurrentDesign);
  }
}

}  // namespace
