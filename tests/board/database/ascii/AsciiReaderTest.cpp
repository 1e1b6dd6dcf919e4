// The reader of the ASCII board database: its tokens, the values it keeps
// within their ranges, the records it refuses, and what a file it cannot
// read leaves behind (nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Testing.h"
#include "tests/board/database/ascii/AsciiTestSupport.h"
#include "tests/board/support/ConnectivityCheck.h"

namespace {

// Counts only the designs made through the newDesignRecord hook. Those that tests or Parse make
// directly with MakeBareDesign are left out, so the two counters compare what an import opened
// with what it gave up itself.
int gDesignsMade = 0;
int gDesignsDisposed = 0;
int32_t gFailAfter = -1;  // arms a failing allocation once the design is made

// Two ways into the reader share this fixture. Import runs the whole import, which makes its
// design through the hooks below and, on success, leaves it in gCurrentDesign. Parse fills a
// design the fixture made and never touches gCurrentDesign.
class AsciiReader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are reset first and the bare-design hooks installed next; the two lambdas below
    // come last, so they stand in place of whatever was set before. They capture nothing, which is
    // why the counters and gFailAfter are globals.
    ResetShellHooks();
    ResetConnectivityHooks();
    InitTextRecordPool();
    InitTextStyles();
    ascii_test::InstallBareDesignHooks();
    gDatabaseHooks.shell.newDesignRecord = [](ConstStringPtr) {
      DesignRecord* g = design_fixture::MakeBareDesign();
      ++gDesignsMade;
      // The hook makes the new design current, so a failed import has to undo this as well as
      // dispose of the design.
      gCurrentDesign = g;
      // Armed only after MakeBareDesign has returned, so the failure strikes the import's own work
      // and not the making of the fixture's design. A negative gFailAfter arms nothing.
      if (gFailAfter >= 0) platform_testing_hooks::SetFailingAllocation(gFailAfter, true);
      return g;
    };
    gDatabaseHooks.shell.disposeDesign = [](DesignRecord* g) {
      // The failing allocation is disarmed before anything is freed, so the cleanup of a failed
      // import and the fixture's own helpers run with memory working again.
      platform_testing_hooks::SetFailingAllocation(-1, false);
      ++gDesignsDisposed;
      design_fixture::FreeBareDesign(g);
    };
    gDesignsMade = gDesignsDisposed = 0;
    gFailAfter = -1;
    gCurrentDesign = nullptr;
    // Layer 20 is the default that NumbersOutsideTheirRangeGetDefaults expects for a trace end
    // whose layer is out of range.
    gRatsNestLayer = 20;
  }
  // The loop on gCurrentDesign ends only because FreeBareDesign moves that global off the design
  // it frees. The designs in bare_ are freed after it, so a test that makes one of them current
  // must clear gCurrentDesign before it ends, or the same design would be freed twice.
  void TearDown() override {
    platform_testing_hooks::SetFailingAllocation(-1, false);
    while (gCurrentDesign) design_fixture::FreeBareDesign(gCurrentDesign);
    for (DesignRecord* g : bare_) design_fixture::FreeBareDesign(g);
    ResetShellHooks();
  }

  // A design imported successfully belongs to the test: it is freed there, or by TearDown if it is
  // still current.
  OSErr Import(const std::string& text) { return ImportBoardAsciiBytes(text.data(), int32_t(text.size()), nullptr); }

  // Parses into a bare design without the validation of an import, so that
  // the values stand as the records left them.
  DesignRecord* Parse(const std::string& text, bool* ok = nullptr) {
    DesignRecord* g = design_fixture::MakeBareDesign();
    // Recorded before the parse, so TearDown frees the design even when a fatal assertion ends the
    // test early. Tests must not free what Parse returns.
    bare_.push_back(g);
    bool parsed = ParseBoardAsciiBytes(text.data(), int32_t(text.size()), nullptr, g);
    if (ok) *ok = parsed;
    EXPECT_EQ(gCurrentDesign, nullptr) << "the parse leaves the current design as it was";
    return g;
  }

  static std::string File(const std::string& body) { return "*QUORL_LAMINA_LAYOUT\r\n" + body + "\r\n*END\r\n"; }

  std::vector<DesignRecord*> bare_;
  testing_platform::ScratchFolder scratch_;
};

// Labels are numbered from 1 in the file and stored from 0, so label 32 is read from
// dataLayerNames[31].
std::string Label(DesignRecord* g, int n) { return ascii_test::Name(g->dataLayerNames[n - 1], g->labelPool); }

// ---- Syntax errors ------------------------------------------------------------------------------

TEST_F(AsciiReader, ASyntaxErrorReportsItsLineAndLeavesNoDesign) {
  struct Case {
    const char* name;
    std::string text;
    std::string report;
  };
  // The first three cases differ only in their line ends, and each must report just the offending
  // line, without its neighbours. In the others the error lies at the edge of the grammar: a file
  // that stops without *END, one that goes on after it, and a point with one coordinate where two
  // are needed.
  const Case cases[] = {
      {"CR LF", "*QUORL_LAMINA_LAYOUT\r\n*DOCVERSION 1\r\n*DOCSERNUM [ 1 , 2 ]\r\n*END\r\n",
       "syntax error:  *DOCSERNUM [ 1 , 2 ]"},
      {"LF", "*QUORL_LAMINA_LAYOUT\n*DOCVERSION 1\n*DOCSERNUM [ 1 , 2 ]\n*END\n",
       "syntax error:  *DOCSERNUM [ 1 , 2 ]"},
      {"CR", "*QUORL_LAMINA_LAYOUT\r*DOCVERSION 1\r*DOCSERNUM [ 1 , 2 ]\r*END\r",
       "syntax error:  *DOCSERNUM [ 1 , 2 ]"},
      {"first line", "*DOCVERSION YES\r\n*END\r\n", "syntax error:  *DOCVERSION YES"},
      {"a keyword no rule takes", "*QUORL_LAMINA_LAYOUT\r\nBOX 1\r\n*END\r\n", "syntax error:  BOX 1"},
      {"no *END", "*QUORL_LAMINA_LAYOUT\r\n*DOCVERSION 1", "syntax error:  *DOCVERSION 1"},
      {"nothing before *END", "*END\r\n", "syntax error:  *END"},
      {"after *END", "*START\r\n*END\r\n*START\r\n", "syntax error:  *START"},
      {"half a component", "*START\r\n*COMP 1 OBJINDX= 1\r\nEDEF: XYPT= [ 1 ]\r\n*END",
       "syntax error:  EDEF: XYPT= [ 1 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The default hooks gather their reports across imports, so they are cleared for each case;
    // otherwise the size check below would count those of earlier cases.
    DefaultHookReports().clear();
    DefaultHookLogEntries().clear();
    // Baselines are taken for each case because the counters run on through the loop. The
    // differences must be 1 and 1: the design is made even for a file that fails on its first
    // line, and is disposed of again.
    int made = gDesignsMade, disposed = gDesignsDisposed;
    int32_t texts = gTextRecordCount;
    EXPECT_EQ(Import(c.text), kErrCancelled);
    EXPECT_EQ(gCurrentDesign, nullptr);
    EXPECT_EQ(gDesignsMade - made, 1);
    EXPECT_EQ(gDesignsDisposed - disposed, 1) << "nothing half-read stays open";
    EXPECT_EQ(gTextRecordCount, texts);
    // Fatal, because the next line indexes the first report.
    ASSERT_EQ(DefaultHookReports().size(), 1u);
    EXPECT_EQ(DefaultHookReports()[0], c.report);
    EXPECT_EQ(DefaultHookLogEntries().back(), "Parse Failure... unable to decode the selected file.");
  }
}

TEST_F(AsciiReader, AFailedImportLeavesTheCurrentDesignAsItWas) {
  DesignRecord* current = design_fixture::MakeBareDesign();
  bare_.push_back(current);
  gCurrentDesign = current;
  // The error comes last, after a component, a label and a text record have been read, so the
  // import has real work to throw away while another design is current.
  std::string text = File("*COMP 1 OBJINDX= 1 OBJNAME= \"A\" *TEXTREC \"t\" TEXTLAYER 2 *NET 1 [");
  EXPECT_EQ(Import(text), kErrCancelled);
  EXPECT_EQ(gCurrentDesign, current);
  // The design is also in bare_, so it must not stay current: TearDown would free it through
  // gCurrentDesign and then again through the list.
  gCurrentDesign = nullptr;
}

// A design file numbers its objects in 16 bits: a database of more
// components is refused at the import, where it used to import and then never
// save. As many as fit import, each with its master reference.
TEST_F(AsciiReader, MoreComponentsThanADesignFileHoldsAreRefused) {
  std::string components;
  // 32767 is the largest signed 16-bit number, so this is the fullest design that may import. The
  // second import below adds a single component to the same text.
  for (int i = 1; i <= 32767; ++i) components += "*COMP " + std::to_string(i) + " CLIPREF 0\r\n";
  EXPECT_EQ(Import(File(components)), noErr) << (DefaultHookReports().empty() ? "" : DefaultHookReports()[0])
                                             << (DefaultHookErrorCodes().empty() ? "" : DefaultHookErrorCodes()[0]);
  ASSERT_NE(gCurrentDesign, nullptr);
  int objects = 0;
  int32_t lastIndex = 0;
  for (Handle h = gCurrentDesign->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
    ++objects;
    lastIndex = HandleAs<DesignObject>(h)->serialIndex;
  }
  EXPECT_EQ(objects, 32767);
  Handle pairs = MasterReferencePairData(gCurrentDesign->masterReferenceTable);
  // Each component has one pair of 8 bytes, so 32767 of them take 262136 bytes. The last pair then
  // starts at 32766 * 8 = 262128, the offset checked below.
  EXPECT_EQ(GetHandleSize(pairs), 32767 * 8);
  // A component's serialIndex is its place in the master reference table, so the index kept from
  // the end of the walk finds the entry of the last component.
  auto* last = static_cast<MasterReference*>(ElementPointer(gCurrentDesign->masterReferenceTable, lastIndex));
  EXPECT_EQ(last->offset, uint32_t(32766 * 8));
  // Freed directly and not through the dispose hook, so it never counts in gDesignsDisposed. That
  // is why the check at the end expects one more design made than disposed: two made, and only the
  // refused one disposed of.
  design_fixture::FreeBareDesign(gCurrentDesign);

  EXPECT_EQ(Import(File(components + "*COMP 32768 CLIPREF 0\r\n")), kErrCancelled);
  EXPECT_EQ(gCurrentDesign, nullptr);
  EXPECT_EQ(gDesignsMade, gDesignsDisposed + 1);
  // The refusal is told as an information message and not as a syntax error, since the text itself
  // is well formed.
  EXPECT_EQ(DefaultHookInfoMessages(), std::vector<std::string>{"The file size exceeds the maximum database capacity "
                                                                "of this software."});
}

TEST_F(AsciiReader, ManyNamedComponentsAreReadWithoutSearchingTheLabelPoolForEach) {
  // Every component's name, reference and footprint is interned in the label
  // pool; a search of the pool's bytes for each would grow with the square of
  // the board. The names stay those of the file.
  std::string components;
  // The names and references are all different, while the footprints repeat: DIP14 for odd numbers
  // and SO0 to SO6 for even ones, 8 in all. Both adding a new label and finding one already held
  // must therefore work without a search.
  const int count = 3000;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    components += "*COMP " + n + " OBJNAME= \"VAL" + n + "\" OBJREFDES= \"U" + n + "\" OBJFTPRNT= \"" +
                  (i % 2 ? "DIP14" : "SO" + std::to_string(i % 7)) + "\"\r\n";
  }
  // The counter belongs to the whole process, so only its change matters. It must not move at all:
  // a single byte searched during the parse fails the test.
  const uint64_t before = PoolBytesSearched();
  DesignRecord* g = Parse(File(components));
  EXPECT_EQ(PoolBytesSearched(), before);
  int seen = 0;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    // seen rises before use, so the first component in the list is number 1, as in the file. This
    // also shows that the object list keeps the order of the file.
    const std::string n = std::to_string(++seen);
    ASSERT_EQ(ascii_test::Name(o->refDes, g->labelPool), "U" + n);
    ASSERT_EQ(ascii_test::Name(o->name, g->labelPool), "VAL" + n);
    ASSERT_EQ(ascii_test::Name(o->footprint, g->labelPool), seen % 2 ? "DIP14" : "SO" + std::to_string(seen % 7));
  }
  EXPECT_EQ(seen, count);
}

TEST_F(AsciiReader, NoMemoryAnywhereInTheImportLeavesNothing) {
  std::string text = testing_platform::ReadWholeFile(testing_platform::FixturePath("ascii/full.ASC"));
  ASSERT_FALSE(text.empty());
  int failures = 0;
  // The loop variable is the global that the newDesignRecord hook reads, so each round arms the
  // failure three steps later than the last. The rounds go on until an import gets through, and
  // 400 is only a stop for a loop that never does.
  for (gFailAfter = 0; gFailAfter < 400; gFailAfter += 3) {
    int32_t texts = gTextRecordCount;
    OSErr err = Import(text);
    // Disarmed here too, because an import that succeeds never reaches the dispose hook, which
    // would otherwise have done it.
    platform_testing_hooks::SetFailingAllocation(-1, false);
    if (err == noErr) {
      design_fixture::FreeBareDesign(gCurrentDesign);
      break;
    }
    ++failures;
    EXPECT_EQ(gCurrentDesign, nullptr) << gFailAfter;
    EXPECT_EQ(gTextRecordCount, texts) << gFailAfter;
  }
  // Guards against a test that passes for nothing: if the armed failure never struck, the first
  // import would succeed and no cleanup would have been tried.
  EXPECT_GT(failures, 10);
  // Holds only if the last import succeeded, as its design is freed directly and not through the
  // hook. If every round had failed, both counters would be equal and this line would fail.
  EXPECT_EQ(gDesignsMade, gDesignsDisposed + 1);
  gFailAfter = -1;
}

TEST_F(AsciiReader, AFileThatCannotBeOpenedIsToldAndLogged) {
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("missing.ASC"), &spec);
  EXPECT_EQ(ImportBoardAscii(&spec), kErrCancelled);
  EXPECT_EQ(DefaultHookErrorCodes(), std::vector<std::string>{"# 2"});
  EXPECT_EQ(DefaultHookLogEntries().back(), "Parse Failure... unable to decode the selected file.");
  // The file is opened before a design is asked for, so there is nothing to dispose of.
  EXPECT_EQ(gDesignsMade, 0);
}

// ---- Tokens -------------------------------------------------------------------------------------

TEST_F(AsciiReader, NumbersSignsAndSeparators) {
  struct Case {
    std::string body;
    int32_t docVersion;
  };
  // A sign with no digits reads as 0 and is no error. The ampersand, vertical tab, form feed and
  // tab all separate tokens, and keywords match in any case. For 70000 the 16-bit field keeps
  // 70000 - 65536 = 4464.
  const Case cases[] = {
      {"*DOCVERSION 12", 12},      {"*DOCVERSION -12", -12}, {"*DOCVERSION +12", 12}, {"*DOCVERSION -", 0},
      {"*DOCVERSION +", 0},        {"&*DOCVERSION &7&", 7},  {"*DOCVERSION\v7\f", 7}, {"*docVersion\t\t9", 9},
      {"*DOCVERSION 70000", 4464},  // a 16-bit field keeps the low bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    bool ok = false;
    DesignRecord* g = Parse(File(c.body), &ok);
    ASSERT_TRUE(ok);
    // The unary plus passes the assertion a plain promoted value in place of the record's field
    // itself, as it does throughout these tests.
    EXPECT_EQ(+(g->docVersion), c.docVersion);
  }
  bool ok = false;
  DesignRecord* g = Parse(File("*DOCSERNUM 4294967295 *INDEXSERNUM -2147483648"), &ok);
  ASSERT_TRUE(ok);
  // The reader takes unsigned and negative spellings alike and keeps their 32 bits: 4294967295
  // fills them all, and -2147483648 leaves only the top bit set.
  EXPECT_EQ(+(g->designSerial), 0xFFFFFFFFu);
  EXPECT_EQ(+(g->masterReferenceSerial), 0x80000000u);
  // Digits past 32 bits keep the low bits; they do not stop at the largest value.
  g = Parse(File("*DOCSERNUM 4294967297"), &ok);
  ASSERT_TRUE(ok);
  // 4294967297 is 2^32 + 1, so 1 is left. A reader that stopped at the largest value would give
  // 4294967295.
  EXPECT_EQ(+(g->designSerial), 1u);
}

TEST_F(AsciiReader, WordsAndStrings) {
  struct Case {
    std::string body;
    std::string label;
  };
  // Within quotes a backslash lets a quote or a backslash stand for itself, a CR LF pair is kept
  // as a single CR, and *END is plain text. Quoted strings and bare words are both cut to 255
  // characters, and the parse still succeeds. In the Name= case the equals sign belongs to the
  // word, and the 2 after it starts the next label.
  const Case cases[] = {
      {"*LAYERLABELS 1 \"two words\"", "two words"},
      {"*LAYERLABELS 1 \"a\\\"b\\\\c\"", "a\"b\\c"},
      {"*LAYERLABELS 1 \"ends with \\\"\"", "ends with \""},
      {"*LAYERLABELS 1 \"line\r\nend\"", "line\rend"},
      {"*LAYERLABELS 1 \"*END\"", "*END"},
      {"*LAYERLABELS 1 \"a\xff"
       "b\"",
       "a\xff"
       "b"},                            // a byte 0xFF is a character like any
      {"*LAYERLABELS 1 *end", "*end"},  // after a label number: a word, its case kept
      {"*LAYERLABELS 1 Mixed_Case-1/2", "Mixed_Case-1/2"},
      {"*LAYERLABELS 1 Name= 2 Other:", "Name="},
      {"*LAYERLABELS 1 \"" + std::string(300, 'x') + "\"", std::string(255, 'x')},
      {"*LAYERLABELS 1 " + std::string(300, 'y'), std::string(255, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    bool ok = false;
    DesignRecord* g = Parse(File(c.body), &ok);
    ASSERT_TRUE(ok) << (DefaultHookReports().empty() ? "" : DefaultHookReports().back());
    EXPECT_EQ(Label(g, 1), c.label);
  }
  // A word after "*CREATED:" may spell a keyword; anywhere else it is one.
  bool ok = false;
  Parse(File("*CREATED: *END *START"), &ok);
  EXPECT_TRUE(ok);
  Parse(File("*COMMENT *END *START"), &ok);
  EXPECT_FALSE(ok);
  // "*END" in any case ends the file.
  Parse("*START\r\n*eNd", &ok);
  EXPECT_TRUE(ok);
}

TEST_F(AsciiReader, TheStatisticsThatTheWriterWritesWithCommasAreRead) {
  bool ok = false;
  // The *DOCVERSION after the statistics matters: the record must end where it should, or the
  // keyword following it would not parse.
  Parse(File("*STATS 1\r\n2\r\n3,7,9\r\n4 [ 0 , 0 ] [ 1 , 1 ] \"source\"\r\n*DOCVERSION 5"), &ok);
  EXPECT_TRUE(ok);
}

// ---- Values kept within range and records refused -----------------------------------------------

TEST_F(AsciiReader, NumbersOutsideTheirRangeGetDefaults) {
  // Most fields are given once just outside their range and once on its edge or well inside it.
  // Via stack references run to 15, so 16 becomes 0; element layers run 1 to 32, so 40 and 0
  // become 2; widths run 1 to 1000, so 0 and 1001 become 5 for traces and 10 for text.
  std::string text = File(
      "*COMP 1 OBJINDX= 4 EDEF: LAYER= 40 TYPEINDEX= 1 EDEF: LAYER= 0 EDEF: LAYER= 32\r\n"
      "*NET 1 NETNAME= \"A\" *CONN 1 VIACONN VIAREF= 1 VSTACKREF= 16 *CONN 2 VIAREF= 2 "
      "VSTACKREF= 15\r\n"
      "*WIRE VS: 1 VE: 2 ENDPT [ 0 , 0 ] W: 0 L: 40 F: 3 LNKSPT [ 9 , 9 ] W: 1001 L: 0 "
      "*PTS [ 1 , 1 ] , W: 0 L: 33 [ 2 , 2 ] , W: 7 L: 7 F: 1 [ 3 , 3 ]\r\n"
      "*TEXTREC \"t\" TEXTLAYER 0 TEXTVCTRLINEW 0 TEXTPINNODE -4 TEXTOBJINDEX -3 ROT=\r\n"
      "*TEXTREC \"u\" TEXTLAYER 33 TEXTVCTRLINEW 1001 TEXTFLAGS ROT= 45\r\n"
      "*TEXTREC \"v\" TEXTLAYER 32 TEXTVCTRLINEW 1000 TEXTFLAGS ROT= 180");
  // ROT= outside TEXTFLAGS is a syntax error; take it out first.
  text.replace(text.find(" ROT=\r\n"), 7, "\r\n");
  bool ok = false;
  DesignRecord* g = Parse(text, &ok);
  ASSERT_TRUE(ok) << (DefaultHookReports().empty() ? "" : DefaultHookReports().back());
  auto* o = HandleAs<DesignObject>(g->objectListHead);
  ASSERT_EQ(+(o->elementCount), 3);
  const DesignElement* e = HandleAs<DesignElement>(o->elements);
  EXPECT_EQ(+(e[0].layer), 2);
  EXPECT_EQ(+(e[1].layer), 2);
  EXPECT_EQ(+(e[2].layer), 32);
  NetRecord* net = GetNet(g->netStore, 1);
  EXPECT_EQ(+(GetNetTie(1, net)->viaStack), 0);
  EXPECT_EQ(+(GetNetTie(2, net)->viaStack), 15);
  LinkRecord* link = GetNetLink(1, net);
  // ENDPT fills the end of the link and LNKSPT its start, so the end gets its values from W: 0 L:
  // 40 F: 3 and the start from W: 1001 L: 0.
  EXPECT_EQ(+(link->end.width), 5);
  EXPECT_EQ(+(link->end.layer), 20) << "the rat's-nest layer";
  EXPECT_EQ(+(link->end.flags), 3);
  EXPECT_EQ(+(link->start.width), 5);
  EXPECT_EQ(+(link->start.layer), 20);
  ASSERT_EQ(+(link->cornerCount), 3);
  const TrackCorner* c = HandleAs<TrackCorner>(link->corners);
  // Corners start from the end's width, layer and flags (each forced into range).
  EXPECT_EQ(+(c[0].track.width), 5);
  EXPECT_EQ(+(c[0].track.layer), 20);
  EXPECT_EQ(+(c[0].track.flags), 3);
  EXPECT_EQ(+(c[1].track.width), 5);
  EXPECT_EQ(+(c[1].track.layer), 20);
  // Width, layer and flags are written before the point they apply to: W: 7 L: 7 F: 1 stands ahead
  // of [ 3 , 3 ] and so belongs to the third corner, while W: 0 L: 33 belongs to the second and is
  // replaced by 5 and 20.
  EXPECT_EQ(+(c[2].track.width), 7);
  EXPECT_EQ(+(c[2].track.layer), 7);
  EXPECT_EQ(+(c[2].track.flags), 1);
  EXPECT_EQ(+(c[2].point.h), 3);
  TextRecord* t = g->textListHead;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(+(t->stored.layer), 1);
  EXPECT_EQ(+(t->stored.vectorLineWidth), 10);
  EXPECT_EQ(+(t->stored.pinNode), 0) << "a negative pin node is no pin";
  EXPECT_EQ(+(t->stored.objectIndex), 0);
  // The list holds the text records in the order of the file: "t", "u", then "v".
  t = t->next;
  EXPECT_EQ(+(t->stored.layer), 1);
  EXPECT_EQ(+(t->stored.vectorLineWidth), 10);
  EXPECT_EQ(TextRotation(t), 0) << "other angles change nothing";
  t = t->next;
  EXPECT_EQ(+(t->stored.layer), 32);
  EXPECT_EQ(+(t->stored.vectorLineWidth), 1000);
  EXPECT_EQ(TextRotation(t), 180);
}

TEST_F(AsciiReader, IndicesOutsideTheTablesAreRefusedAndReported) {
  // Each report names the line its record stands on, also where the record
  // ends a line and is only known to have ended from the next line's token.
  std::string text = File(
      "*VIASTACKS 1 STACKSINUSE 20\r\n\n\n"
      "VIASTACKDEF 17 [ 0 , 0 ] [ 1 , 1 ] 2 TYPEINDEX= 1\r\n"
      "VIASTACKDEF 0 [ 0 , 0 ] [ 1 , 1 ]\r\n"
      "VIASTACKDEF 1 [ 0 , 0 ] [ 1 , 1 ] 2 TYPEINDEX= 5 LAYER= 2 33 TYPEINDEX= 1\r\n"
      "0 TYPEINDEX= 1\r\n\r\n"
      "*LAYERLABELS 0 \"zero\" 33 \"big\" 32 \"last\" -1 \"minus\"\r\n"
      "*FABTOOLS ON 31 \"tool 31\" 1 ON 33 \"x\" 1,2 ON 32 \"tool 32\" 32 OFF -1 \"y\"\r\n"
      "*CHKLABELS 40 \"z\" *FABLABELS 2 \"two\"\r\n"
      "*COLORPREFS DRAWMODE= 1 *BWMODE 33 PATTERN= 4 , 0 PATTERN= 6 , -1 PATTERN= 9 , 32 PATTERN= "
      "8");
  gRatsNestLayer = 20;
  bool ok = false;
  DesignRecord* g = Parse(text, &ok);
  // A refused record does not fail the parse: it is reported and skipped, and the reader goes on
  // with the next one.
  ASSERT_TRUE(ok);
  const std::vector<std::string> expected = {
      "Record ignored: via stack count 20 is outside 1..16 (line 2).",
      "Record ignored: via stack 17 is outside 1..16 (line 5).",
      "Record ignored: via stack 0 is outside 1..16 (line 6).",
      "Record ignored: via stack slot 33 is outside 1..32 (line 7).",
      "Record ignored: via stack slot 0 is outside 1..32 (line 8).",
      "Record ignored: layer label 0 is outside 1..32 (line 10).",
      "Record ignored: layer label 33 is outside 1..32 (line 10).",
      "Record ignored: layer label -1 is outside 1..32 (line 10).",
      "Record ignored: fabrication tool 33 is outside 1..32 (line 11).",
      "Record ignored: fabrication tool -1 is outside 1..32 (line 11).",
      "Record ignored: check tool label 40 is outside 1..32 (line 12).",
      "Record ignored: colour layer 33 is outside 0..32 (line 13).",
      "Record ignored: colour layer -1 is outside 0..32 (line 13).",
  };
  EXPECT_EQ(DefaultHookReports(), expected);
  // The refused count of 20 leaves the design at one via stack. Below, slot 2 of stack 1 is kept
  // although slots 33 and 0 of the same record are refused, so a refusal costs only the slot and
  // not the stack.
  EXPECT_EQ(+(g->viaStackCount), 1);
  EXPECT_EQ(+(g->viaStacks[0][1].kind), 5);
  EXPECT_EQ(+(g->viaStacks[0][1].layer), 2);
  EXPECT_EQ(Label(g, 32), "last");
  EXPECT_EQ(ascii_test::Name(g->fabToolNames[30], g->labelPool), "tool 31");
  // Tool 31 is stored at index 30. In the bit string, bit 0 is set beside the bits of the listed
  // layers, here layer 1. The 33 bits are bit 0 and layers 1 to 32.
  EXPECT_EQ(ascii_test::Bits(g->fabTools[30].bits, 33), "0.1.");
  EXPECT_EQ(ascii_test::Bits(g->fabTools[31].bits, 33), "0.32.");
  EXPECT_EQ(ascii_test::Name(g->fabToolNames[1], g->labelPool), "two");
  // Colour entries are indexed by the layer itself, 0 to 32, with no shift. Each pattern goes to
  // the layer written before it, so 6 lands on layer 0 and 8 on layer 32, while 4 and 9 fall to
  // the refused layers 33 and -1.
  EXPECT_EQ(+(g->layerDisplayTable.entries[0].modes[0].pattern), 6);
  EXPECT_EQ(+(g->layerDisplayTable.entries[32].modes[0].pattern), 8);
}

TEST_F(AsciiReader, AToolLineWithoutASetChangesOnlyTheName) {
  DesignRecord* g = design_fixture::MakeBareDesign();
  bare_.push_back(g);
  // The tools need layers from before the parse, to show which ones a line leaves alone. Parse
  // always starts from a fresh design, so this test calls the reader directly.
  BitSet(g->fabTools[0].bits, 0);
  BitSet(g->fabTools[0].bits, 5);
  BitSet(g->fabTools[2].bits, 7);
  // Tool 1 has no set after its name and keeps bits 0 and 5. Tool 2 gets layers 3 and 4. Tool 3
  // has the set 0, which takes away its layer 7 and leaves bit 0 alone.
  std::string text = File("*FABTOOLS OFF 1 \"renamed\" ON 2 \"made\" 3,4 ON 3 \"emptied\" 0");
  ASSERT_TRUE(ParseBoardAsciiBytes(text.data(), int32_t(text.size()), nullptr, g));
  EXPECT_EQ(ascii_test::Bits(g->fabTools[0].bits, 33), "0.5.");
  EXPECT_EQ(ascii_test::Name(g->fabToolNames[0], g->labelPool), "renamed");
  EXPECT_EQ(ascii_test::Bits(g->fabTools[1].bits, 33), "0.3.4.");
  EXPECT_EQ(ascii_test::Bits(g->fabTools[2].bits, 33), "0.") << "the empty set clears the layers";
}

TEST_F(AsciiReader, APinWhoseElementIsNotFoundIsReportedAndDetached) {
  // A connection finds its pin by component, PINWIREINDEX and position. The first, number 2 at 7,8
  // on component 3, matches the second element. The second points at 5,6, but no pin has index 9,
  // and the third names component 44, which does not exist; both lose their object and are
  // reported.
  std::string text = File(
      "*COMP 1 OBJINDX= 3 EDEF: TYPEINDEX= 1 XYPT= [ 5 , 6 ] PINNETREF= 1 PINWIREINDEX= 1\r\n"
      "EDEF: TYPEINDEX= 1 XYPT= [ 7 , 8 ] PINNETREF= 1 PINWIREINDEX= 2\r\n"
      "*NET 1 NETNAME= \"A\" NETINDX= 1\r\n"
      "*CONN 1 PINCONN VIAREF= 2 VIAXYPT= [ 7 , 8 ] OBJINDXREF= 3\r\n"
      "*CONN 2 PINCONN VIAREF= 9 VIAXYPT= [ 5 , 6 ] OBJINDXREF= 3\r\n"
      "*CONN 3 PINCONN VIAREF= 3 VIAXYPT= [ 1 , 1 ] OBJINDXREF= 44\r\n"
      "*WIRE VS: 2 VE: 9 ENDPT [ 5 , 6 ] LNKSPT [ 7 , 8 ]\r\n"
      "*WIRE VS: 3 VE: 77 ENDPT [ 0 , 0 ] LNKSPT [ 1 , 1 ]");
  bool ok = false;
  DesignRecord* g = Parse(text, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(DefaultHookReports(),
            (std::vector<std::string>{"Unable to assign Connection to device pin at : H: 5 V: 6",
                                      "Unable to assign Connection to device pin at : H: 1 V: 1"}));
  NetRecord* net = GetNet(g->netStore, 1);
  Handle object = g->objectListHead;
  EXPECT_EQ(+(GetNetTie(1, net)->object), object);
  EXPECT_EQ(+(GetNetTie(1, net)->element), 2u);
  EXPECT_EQ(+(GetNetTie(2, net)->object), 0u);
  EXPECT_EQ(+(GetNetTie(3, net)->object), 0u);
  const DesignElement* e = HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements);
  EXPECT_EQ(+(e[1].net), 1);
  // The tie is the slot in the net and not the number in the file: the connection with VIAREF= 2
  // was read first, so its pin now refers to tie 1.
  EXPECT_EQ(+(e[1].tie), 1);
  EXPECT_EQ(+(e[0].net), 0) << "a pin reference no tie took leads nowhere";
  EXPECT_EQ(+(e[0].tie), 0);
  // Link ends follow their ties to the new slots; an end naming no tie is free.
  EXPECT_EQ(+(GetNetLink(1, net)->startTie), 1u);
  EXPECT_EQ(+(GetNetLink(1, net)->endTie), 2u);
  EXPECT_EQ(+(GetNetLink(2, net)->startTie), 3u);
  EXPECT_EQ(+(GetNetLink(2, net)->endTie), 0u);
}

TEST_F(AsciiReader, AComponentKeepsAtMost32767Elements) {
  std::string body = "*COMP 1 OBJINDX= 1\r\n";
  // Two elements more than fit, so that the single report below also shows that the surplus is
  // reported once and not for each element.
  for (int i = 0; i < 32769; ++i) body += "EDEF: TYPEINDEX= 1\r\n";
  bool ok = false;
  DesignRecord* g = Parse(File(body), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(+(HandleAs<DesignObject>(g->objectListHead)->elementCount), 32767);
  ASSERT_EQ(DefaultHookReports().size(), 1u);
  // Searching only at position 0 tests the start of the report and leaves the rest of its text
  // open.
  EXPECT_EQ(DefaultHookReports()[0].rfind("Record ignored: element 32768", 0), 0u);
}

TEST_F(AsciiReader, TheLabelBytesAreSkippedWhateverTheyHold) {
  std::string bytes = "\r\n*END [ \"\r\x00\n";
  bytes.push_back('\0');
  // The count is taken from the string itself, so it agrees with the bytes that follow. The reader
  // must skip by that count: the *END and the open quote among them would otherwise end the file
  // or start a string.
  std::string text = "*QUORL_LAMINA_LAYOUT *LABELBUF " + std::to_string(bytes.size()) + "  \r\n" + bytes +
                     "\r\n*DOCVERSION 3\r\n*END\r\n";
  bool ok = false;
  DesignRecord* g = Parse(text, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(+(g->docVersion), 3);
}

TEST_F(AsciiReader, LineEndsAmongTheLabelBytesCountInLaterReports) {
  // Each kind of line end among the bytes counts as one line, a CR LF pair too: header on 1,
  // *LABELBUF on 2, the bytes on 3 and 4, and the refused label on 5 in all three cases.
  for (const std::string bytes : {"ab\ncd", "ab\rcd", "ab\r\ncd"}) {
    SCOPED_TRACE(bytes.size());
    DefaultHookReports().clear();
    bool ok = false;
    Parse("*QUORL_LAMINA_LAYOUT\r\n*LABELBUF " + std::to_string(bytes.size()) + "\r\n" + bytes +
              "\r\n*LAYERLABELS 0 \"x\"\r\n*END\r\n",
          &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(DefaultHookReports().size(), 1u);
    EXPECT_EQ(DefaultHookReports()[0], "Record ignored: layer label 0 is outside 1..32 (line 5).");
  }
}

// ---- The import's check --------------------------------------------------------------------

TEST_F(AsciiReader, CornersOnATracesOwnEndsGoOnImport) {
  // The file gives no net bounds (a writer of another program may give stale
  // ones): the import's check still reaches every trace and brings it into
  // its canonical form.
  struct Case {
    const char* corners;
    const char* why;
  };
  // The trace runs from 0,0 to 300,100, and every list comes down to the one bend at 0,100. In the
  // last case 0,50 lies on the straight line from the start to that bend and so adds nothing.
  const Case cases[] = {
      {"[ 0 , 100 ] , [ 300 , 100 ]", "a corner on the end point"},
      {"[ 0 , 0 ] , [ 0 , 100 ]", "a corner on the start point"},
      {"[ 0 , 100 ] , [ 0 , 100 ] , [ 300 , 100 ] , [ 300 , 100 ]", "corners twice, on the end"},
      {"[ 0 , 50 ] , [ 0 , 100 ]", "a corner in the middle of a straight run"},
  };
  for (const Case& c : cases) {
    std::string text = File(
        "*COMP 1 OBJINDX= 1 EDEF: PARAM1= 60 TYPEINDEX= 1 LAYER= 2 XYPT= [ 0 , 0 ] "
        "BOUNDS= [ -30 , -30 ] [ 30 , 30 ] PINNETREF= 1 PINWIREINDEX= 1\r\n"
        "*COMP 2 OBJINDX= 2 EDEF: PARAM1= 60 TYPEINDEX= 1 LAYER= 2 XYPT= [ 300 , 100 ] "
        "BOUNDS= [ 270 , 70 ] [ 330 , 130 ] PINNETREF= 1 PINWIREINDEX= 2\r\n"
        "*NET 1 NETNAME= \"A\" NETINDX= 1\r\n"
        "*CONN 1 PINCONN VIAREF= 1 VIAXYPT= [ 0 , 0 ] OBJINDXREF= 1 ELMTREF= 1\r\n"
        "*CONN 2 PINCONN VIAREF= 2 VIAXYPT= [ 300 , 100 ] OBJINDXREF= 2 ELMTREF= 1\r\n"
        "*WIRE VS: 1 VE: 2 ENDPT [ 300 , 100 ] W: 10 L: 2 LNKSPT [ 0 , 0 ] W: 10 L: 2 *PTS " +
        std::string(c.corners));
    ASSERT_EQ(Import(text), noErr) << c.why;
    NetRecord* net = GetNet(gCurrentDesign->netStore, 1);
    ASSERT_NE(net, nullptr) << c.why;
    const LinkRecord* link = GetNetLink(1, net);
    ASSERT_NE(link, nullptr) << c.why;
    ASSERT_EQ(+(link->cornerCount), 1) << c.why;
    const TrackCorner* corner = HandleAs<TrackCorner>(link->corners);
    EXPECT_EQ(+(corner->point.h), 0) << c.why;  // "[ h , v ]": the bend at h 0, v 100
    EXPECT_EQ(+(corner->point.v), 100) << c.why;
    // Freed in each round, because the next import puts its own design in gCurrentDesign and this
    // one would be lost.
    design_fixture::FreeBareDesign(gCurrentDesign);
  }
}

// The traces' numbers (LNKREF) are taken in the design's pool: a trace drawn
// after the import takes a number no imported trace holds. A file written
// without numbers leaves its traces without one; a number given twice (the
// first trace keeps it) or out of range, as in a damaged or hand-edited
// file, is replaced by a free one.
TEST_F(AsciiReader, ImportedTraceNumbersStayTakenAndUnique) {
  struct Case {
    const char* numbers[5];  // LNKREF of each trace, or none
    int16_t expected[5];
    const char* why;
  };
  // Replacements are the lowest free numbers. In the second case the first trace keeps 2, so the
  // others get 1, 3, 4 and 5 in turn. 70000 is replaced too and not cut to its low 16 bits. In the
  // first case 32767 is still in range, and the trace without a number stays at 0.
  const Case cases[] = {
      {{"3", "1", "7", nullptr, "32767"}, {3, 1, 7, 0, 32767}, "numbers as saved"},
      {{"2", "2", "-4", "40000", "70000"}, {2, 1, 3, 4, 5}, "a number twice and numbers out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string body;
    // Six one-pin components stand 300 apart, at height 100 for odd numbers and 0 for even ones.
    // The five traces made below each join two neighbours, so trace k runs from pin k to pin k +
    // 1.
    for (int k = 1; k <= 6; ++k) {
      const std::string at = "[ " + std::to_string(300 * k) + " , " + std::to_string(k % 2 * 100) + " ]";
      body += "*COMP " + std::to_string(k) + " OBJINDX= " + std::to_string(k) +
              " EDEF: PARAM1= 60 TYPEINDEX= 1 LAYER= 2 XYPT= " + at +
              " PINNETREF= 1 PINWIREINDEX= " + std::to_string(k) + "\r\n";
    }
    body += "*NET 1 NETNAME= \"A\" NETINDX= 1\r\n";
    for (int k = 1; k <= 6; ++k)
      body += "*CONN " + std::to_string(k) + " PINCONN VIAREF= " + std::to_string(k) + " VIAXYPT= [ " +
              std::to_string(300 * k) + " , " + std::to_string(k % 2 * 100) + " ] OBJINDXREF= " + std::to_string(k) +
              " ELMTREF= 1\r\n";
    for (int k = 1; k <= 5; ++k) {
      body += "*WIRE VS: " + std::to_string(k) + " VE: " + std::to_string(k + 1);
      if (c.numbers[k - 1]) body += std::string(" LNKREF ") + c.numbers[k - 1];
      body += " ENDPT [ " + std::to_string(300 * (k + 1)) + " , " + std::to_string((k + 1) % 2 * 100) +
              " ] W: 10 L: 2 LNKSPT [ " + std::to_string(300 * k) + " , " + std::to_string(k % 2 * 100) +
              " ] W: 10 L: 2\r\n";
    }
    ASSERT_EQ(Import(File(body)), noErr);
    DesignRecord* g = gCurrentDesign;
    NetRecord* net = GetNet(g->netStore, 1);
    ASSERT_NE(net, nullptr);
    for (int k = 1; k <= 5; ++k) {
      const LinkRecord* link = GetNetLink(k, net);
      ASSERT_NE(link, nullptr) << "trace " << k;
      EXPECT_EQ(link->reference, c.expected[k - 1]) << "trace " << k;
    }
    EXPECT_EQ(connectivity_check::TraceNumbers(g).Problems(), "");
    // A trace drawn next, from the first pin to the third.
    const int32_t drawn = AddNewLink(g->netStore, 1, 1, 3, 10, 2);
    // AddNewLink gives 0 when it draws nothing; otherwise its result is the new trace's index in
    // the net, which the message below uses to look it up.
    ASSERT_NE(drawn, 0);
    EXPECT_EQ(connectivity_check::TraceNumbers(g).Problems(), "")
        << "the trace drawn next took number " << GetNetLink(drawn, GetNet(g->netStore, 1))->reference;
    design_fixture::FreeBareDesign(g);
  }
}

// The components' numbers (OBJINDX) are taken in the design's pool, each
// once: a number another component took first, or one outside 1..32767 (a
// hand-edited or foreign file), is replaced by a free one once every number
// is marked, and the import says so once. The pins' connections follow the
// component whose pin claims them (PINNETREF, PINWIREINDEX), whichever of two
// components sharing a number they name, and keep their nets through a save
// as a design file.
TEST_F(AsciiReader, RepeatedObjectNumbersAreReplacedAndPinsKeepTheirNets) {
  struct Case {
    const char* numbers[3];     // OBJINDX of R1, R2, R3, or none
    const char* references[3];  // OBJINDXREF of the connections of their pins
    int16_t expected[3];
    int renumbered;
    const char* why;
  };
  // In the second case R2's connections name component 2, a number no component has in the file,
  // and in the third they name 1, which R1 holds as well; both must still find R2. In the fourth,
  // R1 keeps 5 and the others take the lowest free numbers, 1 and 2. In the fifth, -4 is read as 4
  // and kept, so only two components are renumbered.
  const Case cases[] = {
      {{"1", "2", "3"}, {"1", "2", "3"}, {1, 2, 3}, 0, "numbers as saved"},
      {{"1", "1", "3"}, {"1", "2", "3"}, {1, 2, 3}, 1, "R2 given R1's number"},
      {{"1", "1", "3"}, {"1", "1", "3"}, {1, 2, 3}, 1, "R2 given R1's number, its connections too"},
      {{"5", "5", "5"}, {"5", "5", "5"}, {5, 1, 2}, 2, "one number for all"},
      {{"0", "-4", "40000"}, {"0", "-4", "40000"}, {1, 4, 2}, 2, "numbers out of range (a negative one stands for 4)"},
      {{nullptr, "2", nullptr}, {"0", "2", "0"}, {1, 2, 3}, 2, "components without a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DefaultHookReports().clear();
    // Component k stands in column k with one pin in each row. The row is also the number of the
    // pin's net and of its element, which the checks below rely on.
    auto at = [](int k, int row) { return "[ " + std::to_string(300 * k) + " , " + std::to_string(100 * row) + " ]"; };
    std::string body;
    for (int k = 1; k <= 3; ++k) {
      body += "*COMP " + std::to_string(k);
      if (c.numbers[k - 1]) body += std::string(" OBJINDX= ") + c.numbers[k - 1];
      body += " OBJREFDES= \"R" + std::to_string(k) + "\"\r\n";
      for (int row = 1; row <= 2; ++row)
        body += "EDEF: PARAM1= 60 TYPEINDEX= 1 LAYER= 2 XYPT= " + at(k, row) + " PINNETREF= " + std::to_string(row) +
                " PINWIREINDEX= " + std::to_string(k) + "\r\n";
    }
    for (int row = 1; row <= 2; ++row) {
      body += "*NET " + std::to_string(row) + " NETNAME= \"N" + std::to_string(row) +
              "\" NETINDX= " + std::to_string(row) + "\r\n";
      for (int k = 1; k <= 3; ++k)
        body += "*CONN " + std::to_string(k) + " PINCONN VIAREF= " + std::to_string(k) + " VIAXYPT= " + at(k, row) +
                " OBJINDXREF= " + c.references[k - 1] + " ELMTREF= " + std::to_string(row) + "\r\n";
      for (int k = 1; k <= 2; ++k)
        body += "*WIRE VS: " + std::to_string(k) + " VE: " + std::to_string(k + 1) + " ENDPT " + at(k + 1, row) +
                " W: 10 L: 2 LNKSPT " + at(k, row) + " W: 10 L: 2\r\n";
    }
    ASSERT_EQ(Import(File(body)), noErr);
    std::vector<std::string> told;
    // With nothing renumbered the list stays empty, so a clean file must bring no report at all.
    if (c.renumbered)
      told.push_back("Components given free numbers: " + std::to_string(c.renumbered) +
                     " (each held a number another component holds first, or one outside 1..32767).");
    EXPECT_EQ(DefaultHookReports(), told);
    // Each pin's connection is the component's own, in its net, both ways.
    auto check = [&](DesignRecord* g, const char* when) {
      SCOPED_TRACE(when);
      int k = 0;
      for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next, ++k) {
        // Keeps the index within the three expected numbers. A fatal assertion here leaves only
        // the lambda, so the test itself goes on.
        ASSERT_LT(k, 3);
        const DesignObject* o = HandleAs<DesignObject>(h);
        EXPECT_EQ(ascii_test::Name(o->refDes, g->labelPool), "R" + std::to_string(k + 1));
        EXPECT_EQ(+(o->number), c.expected[k]) << "R" << k + 1;
        // Object numbers start at 1 and the bits of the pool at 0, so number 1 is held by bit 0.
        EXPECT_TRUE(BitArrayTest(g->objectNumberPool, o->number - 1)) << "R" << k + 1;
        for (int row = 1; row <= 2; ++row) {
          const DesignElement& e = HandleAs<DesignElement>(o->elements)[row - 1];
          const NetRecord* net = GetNet(g->netStore, e.net);
          ASSERT_NE(net, nullptr) << "R" << k + 1 << " pin " << row << " is in no net";
          EXPECT_EQ(PStrToString(net->name), "N" + std::to_string(row));
          const TieRecord* tie = GetNetTie(e.tie, const_cast<NetRecord*>(net));
          ASSERT_NE(tie, nullptr);
          // The pin has led to its tie, and the tie must lead back to the same component and
          // element. Checking one direction alone would miss a connection that went to the other
          // component with the same number.
          EXPECT_EQ(Handle(tie->object), h) << "R" << k + 1 << " pin " << row;
          EXPECT_EQ(+(tie->element), uint32_t(row));
        }
      }
      // The loop would also pass on a shorter list, so the count shows that no component was lost.
      EXPECT_EQ(k, 3);
    };
    DesignRecord* g = gCurrentDesign;
    check(g, "imported");
    // The same check runs on a copy written to the scratch folder and read back, so links that
    // hold only in memory would show up here.
    DesignRecord* reopened = ascii_test::SavedAndOpenedAgain(g, scratch_);
    ASSERT_NE(reopened, nullptr);
    check(reopened, "saved and opened again");
    design_fixture::FreeBareDesign(reopened);
    design_fixture::FreeBareDesign(g);
  }
}

// ---- Files --------------------------------------------------------------------------------------

TEST_F(AsciiReader, AFileIsTakenForAnAsciiDatabaseByItsHeaderKeyword) {
  struct Case {
    std::string bytes;
    bool ascii;
  };
  // The keyword is 20 characters long and must lie wholly within the first 512 bytes: after 492
  // spaces it ends exactly at 512, after 493 it is one byte too far. Its case and whatever stands
  // before it do not matter.
  const Case cases[] = {
      {"*QUORL_LAMINA_LAYOUT\r\n*END\r\n", true},
      {"junk junk *quorl_lamina_layout", true},
      {std::string(492, ' ') + "*QUORL_LAMINA_LAYOUT", true},
      {std::string(493, ' ') + "*QUORL_LAMINA_LAYOUT", false},
      {"*QUORL_LAMINA_LIB", false},
      {"", false},
  };
  for (const Case& c : cases) {
    testing_platform::WriteWholeFile(scratch_.File("f.ASC"), c.bytes);
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("f.ASC"), &spec);
    EXPECT_EQ(IsBoardAsciiFile(&spec), c.ascii) << c.bytes.substr(0, 30);
  }
  // A file that cannot be opened is simply not an ASCII database, the same answer as for an empty
  // one.
  FSSpec missing;
  FSMakeFSSpecFromPath(scratch_.File("none.ASC"), &missing);
  EXPECT_FALSE(IsBoardAsciiFile(&missing));
}

}  // namespace
