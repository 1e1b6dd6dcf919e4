/*
 * Checks the binary form of an EcoContext, in memory streams and on disk, against bytes built by
 * hand and against the state it came from. SampleFile builds expected or damaged bytes with
 * EcoBytes, while FillSample builds the same small state through the Add calls and FillRich a
 * larger one. Write and Read carry a state through a stream, and Describe turns it into text so
 * that two contexts can be compared whatever the order of their lists. Big-endian bytes are made
 * by swapping, so the tests take the machine to be little-endian.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kit/EcoContext.h"
#include "platform/core/Files.h"
#include "platform/testing/Testing.h"
#include "tests/kit/KitTestSupport.h"

using namespace kit_test;

namespace {

// Values in either byte order.
class EcoBytes {
 public:
  explicit EcoBytes(bool big) : big_(big) {}
  EcoBytes& W(uint16_t v) {
    // The value is swapped before its bytes are copied, so 2 becomes 02 00 without big_ and 00 02
    // with it. L does the same with four bytes.
    if (big_) v = __builtin_bswap16(v);
    s.append(reinterpret_cast<char*>(&v), 2);
    return *this;
  }
  EcoBytes& L(uint32_t v) {
    if (big_) v = __builtin_bswap32(v);
    s.append(reinterpret_cast<char*>(&v), 4);
    return *this;
  }
  EcoBytes& Raw(const std::string& t) {
    s += t;
    return *this;
  }
  std::string s;

 private:
  bool big_;
};

// The sample state: source "S", component 0 "R1" (value "1k", package "SO8")
// with the pin (7, -1), net "N1" and the connection R1 pin "1" on N1. Its pool
// bytes are "SR1kSO8N1": the value reuses the tail "1" of "R1", the pin name
// the "1" of "R1".
void FillSample(EcoContext* c) {
  SetEcoSourceHeader(c, PStr("S"), 0x01020304, kEcoSourceBoard);
  // The number returned is the index into the name tables. The first name gets 0, and the
  // component and the connection below refer to it by that number.
  int32_t n = AddEcoComponentName(c, PStr("R1"), PStr("1k"));
  EcoComponent* r1 = AddEcoComponent(c, uint16_t(n), PStr("SO8"));
  AddEcoPin(c, 7, -1, r1);
  Handle net = AddEcoNet(c, PStr("N1"));
  AddEcoAttribute(c, net, uint16_t(n), PStr("1"));
}

// What a file of the sample holds, with fields that the cases below damage.
struct Tweak {
  uint16_t version = 2;
  std::optional<uint32_t> flags;  // default: the marker when little-endian, 0 when big-endian
  // Offsets count from the start of the pool "SR1kSO8N1": "S" lies at 0, "R1" at 1, "1k" at 2,
  // "SO8" at 4 and "N1" at 7, nine bytes in all.
  uint32_t sourceOffset = 0;
  uint16_t sourceLength = 1;
  // Replaces only the length stored before the pool. The nine pool bytes are still written, so a
  // false length can be tried alone.
  std::optional<uint32_t> poolLength;
  // An entry of a name table is a 4-byte offset and a 2-byte length, so one entry takes 6 bytes.
  uint32_t namesLength = 6;
  bool extraNameByte = false;
  bool valuesEmpty = false;
  bool noComponents = false;
  uint16_t componentNumber = 0;
  uint32_t packageOffset = 4;
  uint16_t packageLength = 3;
  uint16_t pinComponent = 0;
  uint32_t netOffset = 7;
  uint16_t netLength = 2;
  // The index of the last connection, not a count: 0 means one connection and -1 means none.
  uint32_t lastIndex = 0;
  uint16_t connectionNet = 0;
  uint16_t connectionComponent = 0;
};

// Writes the parts in file order: version and flags, source header, pool, the two name tables,
// then components, pins and nets, each list closed by 0xFFFF, and the connections last. The
// default Tweak gives a file that reads without error, so a case that changes a field knows what
// caused the refusal.
std::string SampleFile(bool big, const Tweak& t = {}) {
  EcoBytes b(big);
  b.W(t.version).L(t.flags ? *t.flags : (big ? 0u : uint32_t(kEcoFileMarker)));
  b.L(t.sourceOffset).W(t.sourceLength).L(0x01020304).W(1);
  std::string pool = "SR1kSO8N1";
  b.L(t.poolLength.value_or(uint32_t(pool.size()))).Raw(pool);
  // The table of references holds offset 1 and length 2 for "R1". The table of values below has
  // the same shape and must have the same length, because one component number indexes both.
  b.L(t.namesLength).L(1).W(2);
  if (t.extraNameByte) b.Raw("x");
  if (t.valuesEmpty)
    b.L(0);
  else
    b.L(6).L(2).W(2);
  if (!t.noComponents) b.W(t.componentNumber).L(t.packageOffset).W(t.packageLength);
  b.W(0xFFFF);
  // The end mark is looked for only where a 16-bit component number would stand, so the key -1,
  // stored as 0xFFFFFFFF, does not end the list.
  b.W(t.pinComponent).L(7).L(0xFFFFFFFF).W(0xFFFF);
  b.W(0).L(t.netOffset).W(t.netLength).W(0xFFFF);
  // The pin name is offset 2, length 1: the "1" inside "R1".
  b.L(t.lastIndex).W(t.connectionNet).W(t.connectionComponent).L(2).W(1);
  return b.s;
}

// Without err the write is expected to succeed. A test that wants a failure passes err and checks
// the code itself; whatever was written is returned in both cases.
std::string Write(EcoContext* c, bool big, OSErr* err = nullptr) {
  BlockStream out;
  SetStreamSwapped(out.s, big);
  OSErr e = WriteEcoStream(out.s, c);
  if (err)
    *err = e;
  else
    EXPECT_EQ(e, noErr);
  return out.Contents();
}

// The stream's swap flag is not set here, so ReadEcoStream has to find the byte order from the
// flags in the file.
OSErr Read(const std::string& bytes, EcoContext* c, bool headerOnly = false) {
  BlockStream in(bytes);
  return ReadEcoStream(in.s, c, headerOnly);
}

// Everything a state says, independent of list order (connections in index order).
std::vector<std::string> Describe(EcoContext* c) {
  std::vector<std::string> lines, sorted;
  lines.push_back("H " + PoolText(c, c->sourceName) + " " + std::to_string(c->sourceTime) + " " +
                  std::to_string(c->sourceKind) + " " + std::to_string(c->flags));
  // Numbers and tokens are resolved to text, so the comparison does not depend on where a name
  // lies in either pool.
  auto ref = [&](uint16_t n) { return PoolText(c, EcoReferenceToken(c, n)); };
  for (EcoComponent* k = c->components; k; k = k->next)
    sorted.push_back("C " + ref(k->number) + "|" + PoolText(c, EcoValueToken(c, k->number)) + "|" +
                     PoolText(c, k->packageToken));
  for (EcoPin* p = c->pins; p; p = p->next)
    sorted.push_back("P " + std::to_string(p->key1) + " " + std::to_string(p->key2) + " " + ref(p->component->number));
  for (Handle net = c->nets; net; net = EcoNetOf(net)->next)
    sorted.push_back("N " + PoolText(c, EcoNetOf(net)->nameToken));
  // A read reverses these lists, so their lines are sorted. The connections are added afterwards
  // without sorting, because their index order is something the file must keep.
  std::sort(sorted.begin(), sorted.end());
  lines.insert(lines.end(), sorted.begin(), sorted.end());
  for (int32_t i = 0; i <= LastEcoAttributeIndex(c->connections); ++i) {
    EcoConnection* r = EcoAttributePointer(c, i);
    lines.push_back("X " + ref(r->component) + "." + PoolText(c, r->pinNameToken) + " " +
                    PoolText(c, EcoNetOf(r->net)->nameToken));
  }
  return lines;
}

// A state with several of everything, some names shared.
void FillRich(EcoContext* c) {
  c->flags = kEcoWriterMode | kEcoComparePackages;
  SetEcoSourceHeader(c, PStr("main board"), 0xDEADBEEF, kEcoSourceSchematic);
  // J1 has neither value nor package, so empty names pass through the value table and the
  // component list too.
  const char* parts[][3] = {
      {"R1", "10k", "0805"}, {"R2", "10k", "0805"}, {"U1", "LM358", "SO8"}, {"C1", "100n", "0805"}, {"J1", "", ""}};
  std::vector<EcoComponent*> nodes;
  for (auto& p : parts) {
    int32_t n = AddEcoComponentName(c, PStr(p[0]), PStr(p[1]));
    nodes.push_back(AddEcoComponent(c, uint16_t(n), PStr(p[2])));
  }
  for (int i = 0; i < 5; ++i) {
    // Each component gets two pins. The first one's keys are (100, 0) and (-5, 0x7FFFFFFF), so
    // negative keys and the largest positive one go through the 32-bit fields.
    AddEcoPin(c, 100 + i, i, nodes[size_t(i)]);
    AddEcoPin(c, -5 - i, 0x7FFFFFFF - i, nodes[size_t(i)]);
  }
  Handle gnd = AddEcoNet(c, PStr("GND"));
  Handle vcc = AddEcoNet(c, PStr("VCC"));
  Handle out = AddEcoNet(c, PStr("OUT"));
  // The component numbers are written out: 0 is R1, 1 is R2, 2 is U1 and 3 is C1, in the order the
  // loop above added the names. Reordering parts would move these connections to other components.
  AddEcoAttribute(c, gnd, 0, PStr("2"));
  AddEcoAttribute(c, out, 0, PStr("1"));
  AddEcoAttribute(c, out, 1, PStr("1"));
  AddEcoAttribute(c, vcc, 2, PStr("8"));
  AddEcoAttribute(c, gnd, 2, PStr("4"));
  AddEcoAttribute(c, out, 2, PStr("1"));
  AddEcoAttribute(c, gnd, 3, PStr("2"));
  AddEcoAttribute(c, vcc, 3, PStr("1"));
}

TEST(EcoFile, EmptyStateBytes) {
  Context c;
  std::string empty = std::string("\x00\x00\x00\x00", 4) + std::string(2, '\0') + std::string("\x00\x00\x00\x00", 4) +
                      std::string(2, '\0');  // source header
  // Three zero lengths for the pool and the two name tables, then ten 0xFF bytes: the end marks of
  // components, pins and nets take six, and a last connection index of -1 takes four.
  std::string tail =
      std::string(4, '\0') + std::string(4, '\0') + std::string(4, '\0') + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
  // Little-endian files carry the marker 0x00808000 in their flags and big-endian files do not.
  // Its bytes 00 80 80 00 are the same in both orders, so a reader can test for it before it knows
  // the order.
  EXPECT_EQ(Write(c.get(), false), std::string("\x02\x00\x00\x80\x80\x00", 6) + empty + tail);
  EXPECT_EQ(Write(c.get(), true), std::string("\x00\x02\x00\x00\x00\x00", 6) + empty + tail);
  c->flags = kEcoWriterMode | kEcoComparePackages;
  // The context's flags are 5 here. Joined with the marker they are 0x00808005, stored as 05 80 80
  // 00.
  EXPECT_EQ(Write(c.get(), false).substr(2, 4), std::string("\x05\x80\x80\x00", 4));
  EXPECT_EQ(Write(c.get(), true).substr(0, 6), std::string("\x00\x02\x00\x00\x00\x05", 6));
}

TEST(EcoFile, SampleBytesInEitherOrder) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    Context c;
    FillSample(c.get());
    EXPECT_EQ(Write(c.get(), big), SampleFile(big));
  }
}

TEST(EcoFile, ReadsEitherOrderByTheMarkerBits) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    Context c(0);
    ASSERT_EQ(Read(SampleFile(big), c.get()), noErr);
    // 16909060 is 0x01020304, so a time read in the wrong byte order would show here.
    EXPECT_EQ(Describe(c.get()),
              (std::vector<std::string>{"H S 16909060 1 0", "C R1|1k|SO8", "N N1", "P 7 -1 R1", "X R1.1 N1"}));
    EXPECT_EQ(EcoNetOf(c->nets)->number, 0);
  }
  // One marker bit is enough to mean the machine's order; the marker is not kept.
  Context c(0);
  Tweak t;
  t.flags = 0x00008002;
  ASSERT_EQ(Read(SampleFile(false, t), c.get()), noErr);
  EXPECT_EQ(c->flags, kEcoCompareValues);
  // Without either bit the same bytes read as the other order: version 0x0200.
  t.flags = 0x00000002;
  EXPECT_EQ(Read(SampleFile(false, t), c.get()), kErrInvalidParameter);
  EXPECT_EQ(c->zone, nullptr);
}

TEST(EcoFile, RoundTripsInEitherOrder) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    Context original;
    FillRich(original.get());
    // Writing also numbers the nets of the context itself, since connections in the file refer to
    // nets by number.
    std::string first = Write(original.get(), big);
    // Nets are numbered in list order when written.
    uint16_t expect = 0;
    for (Handle net = original->nets; net; net = EcoNetOf(net)->next) EXPECT_EQ(EcoNetOf(net)->number, expect++);

    Context once(0), twice(0);
    ASSERT_EQ(Read(first, once.get()), noErr);
    EXPECT_EQ(Describe(once.get()), Describe(original.get()));
    // Read lists run in the reverse order of the file.
    EXPECT_EQ(once->components->number, 0);
    std::string second = Write(once.get(), big);
    // Each read reverses the lists, so the second file holds the same content in another order,
    // and a second reversal brings back the first bytes exactly.
    EXPECT_NE(second, first);
    ASSERT_EQ(Read(second, twice.get()), noErr);
    EXPECT_EQ(Describe(twice.get()), Describe(original.get()));
    EXPECT_EQ(Write(twice.get(), big), first);
    // The stream's swap flag is the caller's again afterwards.
    BlockStream in(first);
    // The flag is set opposite to what the file needs, so the reader must override it while
    // reading and then restore it.
    SetStreamSwapped(in.s, !big);
    ASSERT_EQ(ReadEcoStream(in.s, once.get(), false), noErr);
    EXPECT_EQ(StreamIsSwapped(in.s), !big);
  }
}

TEST(EcoFile, HeaderOnlyStopsAfterThePool) {
  for (bool big : {false, true}) {
    Context original;
    FillRich(original.get());
    Context c(0);
    ASSERT_EQ(Read(Write(original.get(), big), c.get(), true), noErr);
    EXPECT_EQ(PoolText(c.get(), c->sourceName), "main board");
    EXPECT_EQ(c->sourceTime, 0xDEADBEEFu);
    EXPECT_EQ(c->sourceKind, kEcoSourceSchematic);
    EXPECT_EQ(c->flags, kEcoWriterMode | kEcoComparePackages);
    EXPECT_EQ(c->components, nullptr);
    EXPECT_EQ(c->pins, nullptr);
    EXPECT_EQ(c->nets, 0u);
    EXPECT_EQ(c->connections, 0u);
    // The name tables follow the pool directly, so a count of 0 shows that reading stopped before
    // them.
    EXPECT_EQ(CountEcoComponentNames(c.get()), 0);
  }
}

TEST(EcoFile, EveryTruncationIsEndOfFile) {
  for (bool big : {false, true}) {
    Context original;
    FillRich(original.get());
    std::string bytes = Write(original.get(), big);
    Context c(0);
    ASSERT_EQ(Read(bytes + "trailing", c.get()), noErr);  // bytes after the end are not read
    for (size_t n = 0; n < bytes.size(); ++n) {
      // At n = 0 the context still holds the state from the full read above, so a failing read
      // must also empty a context that was in use.
      ASSERT_EQ(Read(bytes.substr(0, n), c.get()), kErrEndOfFile) << n << (big ? " big" : "");
      ASSERT_EQ(c->zone, nullptr);
      ASSERT_EQ(c->components, nullptr);
    }
  }
}

// One way to damage the sample: apply changes a fresh Tweak, and expected is the code that both
// byte orders must give.
struct Damage {
  const char* what;
  void (*apply)(Tweak&);
  OSErr expected;
};

// Lengths that are possible but exceed the data give kErrEndOfFile: 0x7FFFFFFE is exactly
// 357913941 name entries of 6 bytes, so its form is valid, while 7 is not a whole number of
// entries. Names are checked against the nine pool bytes: a package at 4 with length 6 would end
// at 10. A source offset of 0xFFFFFFFF plus length 1 wraps to 0 in 32 bits and must still be
// refused.
const Damage kDamages[] = {
    {"version", [](Tweak& t) { t.version = 3; }, kErrInvalidParameter},
    {"pool longer than the file", [](Tweak& t) { t.poolLength = 0x7FFFFFF0; }, kErrEndOfFile},
    {"negative pool length", [](Tweak& t) { t.poolLength = 0x80000000; }, kErrInvalidParameter},
    {"source name past the pool", [](Tweak& t) { t.sourceOffset = 8, t.sourceLength = 2; }, kErrInvalidParameter},
    {"source offset wraps", [](Tweak& t) { t.sourceOffset = 0xFFFFFFFF; }, kErrInvalidParameter},
    {"name table not of whole entries", [](Tweak& t) { t.namesLength = 7, t.extraNameByte = true; },
     kErrInvalidParameter},
    {"name table longer than the file", [](Tweak& t) { t.namesLength = 0x7FFFFFFE; }, kErrEndOfFile},
    {"negative name table length", [](Tweak& t) { t.namesLength = 0xFFFFFFF0; }, kErrInvalidParameter},
    {"value table shorter", [](Tweak& t) { t.valuesEmpty = true; }, kErrInvalidParameter},
    {"component without names", [](Tweak& t) { t.componentNumber = 1; }, kErrEcoDanglingReference},
    {"package name past the pool", [](Tweak& t) { t.packageLength = 6; }, kErrInvalidParameter},
    {"pin of no component", [](Tweak& t) { t.pinComponent = 3; }, kErrEcoDanglingReference},
    {"pin when there are no components", [](Tweak& t) { t.noComponents = true; }, kErrEcoDanglingReference},
    {"net name too long", [](Tweak& t) { t.netLength = 1024; }, kErrInvalidParameter},
    {"net name past the pool", [](Tweak& t) { t.netOffset = 8; }, kErrInvalidParameter},
    {"connection of no net", [](Tweak& t) { t.connectionNet = 1; }, kErrEcoDanglingReference},
    {"connection of no component", [](Tweak& t) { t.connectionComponent = 2; }, kErrEcoDanglingReference},
    {"connection count below none", [](Tweak& t) { t.lastIndex = 0xFFFFFFFE; }, kErrInvalidParameter},
    {"connection count past the file", [](Tweak& t) { t.lastIndex = 0x7FFFFFFF; }, kErrEndOfFile},
    {"one connection short", [](Tweak& t) { t.lastIndex = 1; }, kErrEndOfFile},
};

TEST(EcoFile, DamagedFilesAreRefused) {
  for (bool big : {false, true}) {
    Context c(0);
    ASSERT_EQ(Read(SampleFile(big), c.get()), noErr);
    for (const Damage& d : kDamages) {
      SCOPED_TRACE(std::string(d.what) + (big ? ", big-endian" : ", little-endian"));
      Tweak t;
      d.apply(t);
      EXPECT_EQ(Read(SampleFile(big, t), c.get()), d.expected);
      EXPECT_EQ(c->zone, nullptr);
      EXPECT_EQ(c->pool, 0u);
    }
  }
}

TEST(EcoFile, EmptyNamesNeedNoPlaceInThePool) {
  Tweak t;
  // The offset lies far outside the pool, but with length 0 it does not matter, and the name
  // becomes token 0.
  t.netOffset = 0x7FFFFFFF;
  t.netLength = 0;
  Context c(0);
  ASSERT_EQ(Read(SampleFile(true, t), c.get()), noErr);
  EXPECT_EQ(EcoNetOf(c->nets)->nameToken, 0u);
}

TEST(EcoFile, WriterRefusesWhatAReaderWould) {
  Context c;
  FillSample(c.get());
  AddEcoComponent(c.get(), 4, PStr(""));  // a component number without names
  OSErr err = noErr;
  // The writer reports kErrInvalidParameter, whereas reading a file with such a component gives
  // kErrEcoDanglingReference.
  Write(c.get(), false, &err);
  EXPECT_EQ(err, kErrInvalidParameter);
}

TEST(EcoFile, FilesOnDisk) {
  testing_platform::ScratchFolder folder;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(folder.File("state.ECO"), &spec), noErr);
  Context original;
  FillRich(original.get());
  Context c(0);
  EXPECT_EQ(ReadEcoFile(&spec, c.get(), false), kErrFileNotFound);
  EXPECT_EQ(WriteEcoFile(&spec, original.get()), kErrFileNotFound);  // the file must exist
  ASSERT_EQ(FSpCreate(&spec, FourCC("QBDA"), FourCC("ECO "), 0), noErr);
  // The old content is longer than the state, so the comparison below fails if the writer leaves
  // an old tail behind.
  testing_platform::WriteWholeFile(folder.File("state.ECO"), std::string(10000, 'x'));
  ASSERT_EQ(WriteEcoFile(&spec, original.get()), noErr);
  EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("state.ECO")), Write(original.get(), false));

  // A header first, then the whole file, into the same context.
  ASSERT_EQ(ReadEcoFile(&spec, c.get(), true), noErr);
  EXPECT_EQ(c->components, nullptr);
  // The count must be the same after the second read, so replacing the header-only state may not
  // leave blocks of it in gApplicationZone.
  int32_t blocks = MemPoolBlockCount(gApplicationZone);
  ASSERT_EQ(ReadEcoFile(&spec, c.get(), false), noErr);
  EXPECT_EQ(Describe(c.get()), Describe(original.get()));
  EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocks);

  // This file is big-endian, unlike the one written above, and has a single net, number 0, so net
  // 9 cannot be found.
  testing_platform::WriteWholeFile(folder.File("state.ECO"), SampleFile(true, [] {
                                     Tweak t;
                                     t.connectionNet = 9;
                                     return t;
                                   }()));
  EXPECT_EQ(ReadEcoFile(&spec, c.get(), false), kErrEcoDanglingReference);
  EXPECT_EQ(c->zone, nullptr);
}

}  // namespace
