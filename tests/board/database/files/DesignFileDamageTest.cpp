// Damaged board design files: every truncation and a table of corrupted
// fields is refused with a code (or repaired where the format allows it),
// never a crash or an overrun, and a refused file leaves nothing open.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "board/database/files/DesignFile.h"
#include "board/database/records/DesignRecords.h"
#include "kit/ByteOrder.h"
#include "tests/board/database/files/ForeignDesignFile.h"
#include "tests/board/support/DesignFileSupport.h"

namespace {

// Damages the bytes of a good design file in one place at a time and checks how the open answers.
// SetUp saves the good file and finds the offsets of its parts; each test then edits or cuts a
// copy and passes it to OpenBytes, which writes it to disk, opens it and compares the footprint of
// open things before and after. A design that does open stays in gCurrentDesign, and the caller
// must dispose of it before going on. One test cuts the file at many lengths, the other works
// through a table of single corruptions with the code expected for each.
class DesignFileDamage : public DesignFileTest {
 protected:
  void SetUp() override {
    DesignFileTest::SetUp();
    good_ = SaveFixture("good.QBD");
    marks_ = foreign_design::FindLandmarks(good_);
    // The program-wide pools (text records, list headers) are made by a first open.
    ASSERT_NE(Open("good.QBD"), nullptr);
    // Only the pools may outlast this open. Were they first made while a damaged file is read, the
    // footprint after its refusal would differ from the one before.
    DisposeDesign(gCurrentDesign);
  }

  // Opens the bytes; the code. A refused file must leave nothing behind.
  OSErr OpenBytes(const std::string& bytes) {
    Write("damaged.QBD", bytes);
    // Taken just before the open, so that it counts nothing the open itself makes.
    Footprint before;
    OSErr code = noErr;
    DesignRecord* g = Open("damaged.QBD", &code);
    if (code) {
      EXPECT_EQ(Footprint(), before) << "a refused file left something open";
    }
    if (g) {
      // A design that opens, repaired or not, adds exactly one window.
      EXPECT_EQ(gOpenDesignWindows, before.designs + 1);
    }
    return code;
  }

  // Stays unchanged after SetUp, so the landmarks hold for every copy whose bytes are overwritten
  // in place.
  std::string good_;
  foreign_design::Landmarks marks_;
};

TEST_F(DesignFileDamage, EveryTruncationIsRefused) {
  DesignDirectory dir = DirectoryOf(good_);
  uint32_t fileLength = GetLong(good_, kDesignBlockFileOffset + 4);  // the trailer begins here
  // Without a trailer no cut could remove it alone, and the branch that expects noErr would have
  // no shortened file to test.
  ASSERT_LT(fileLength, good_.size());
  std::set<size_t> cuts = {0, 1, 15, 16, 31, 32, 35, 36, 68, size_t(kDesignDirectoryFileOffset)};
  for (size_t at : {size_t(kDesignDirectoryFileOffset + kDesignDirectorySize), size_t(dir.labelPoolOffset),
                    size_t(dir.objectsOffset), size_t(dir.textStylesOffset), size_t(dir.textsOffset),
                    size_t(dir.netsOffset), marks_.firstTieStore, marks_.firstLinkStore, marks_.firstCornerRecord,
                    size_t(dir.masterRefOffset), marks_.masterReferenceCount, size_t(fileLength)})
    for (size_t d : {size_t(0), size_t(1), size_t(2), size_t(4)}) {
      // Where an offset is smaller than d the unsigned subtraction wraps to a huge value, which
      // the size check in the loop below drops.
      cuts.insert(at - d);
      cuts.insert(at + d);
    }
  // Every byte of the sections after the stored block.
  for (size_t at = kDesignDirectoryFileOffset; at < fileLength; at += 1) cuts.insert(at);
  // The set holds each cut once and in rising order, so when the loop breaks off, the cut in the
  // trace is the shortest one that failed.
  for (size_t cut : cuts) {
    if (cut > good_.size()) continue;
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    OSErr code = OpenBytes(good_.substr(0, cut));
    if (cut >= fileLength) {
      EXPECT_EQ(code, noErr);  // only the print trailer is missing
      // Disposes of the opened design so that designs do not pile up over the cuts.
      if (gCurrentDesign) DisposeDesign(gCurrentDesign);
    } else {
      EXPECT_NE(code, noErr);
      // In the corruption table kErrCancelled goes with the message about exceeded capacity; a
      // file that is merely too short must give another code.
      EXPECT_NE(code, kErrCancelled);
    }
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
}

// One row of the table: apply overwrites bytes of a fresh copy, code is what the open must return,
// and check looks at the repaired design. Since check runs only after a successful open, the
// refused rows leave it out.
struct Corruption {
  const char* what;
  std::function<void(std::string&, const DesignDirectory&, const foreign_design::Landmarks&)> apply;
  OSErr code;  // noErr: opens (repaired); else the code the open gives
  std::function<void(DesignRecord*)> check = nullptr;
};

void Long(std::string& b, size_t at, uint32_t v) { PutLong(b, at, v); }
// The two rows that edit the net store's header need the value in big-endian order; the other
// 32-bit edits go through Long, which stores it unconverted.
void BigLong(std::string& b, size_t at, uint32_t v) { PutLong(b, at, ToBigEndian32(v)); }

TEST_F(DesignFileDamage, CorruptedFieldsAreRefusedOrRepaired) {
  using L = foreign_design::Landmarks;
  using D = DesignDirectory;
  const size_t block = kDesignBlockFileOffset;
  // Counted from here, the rows change the objects offset at +0, the object count at +4, the
  // object header size at +8, the text count at +16 and the text record size, a word, at +20.
  const size_t dirAt = kDesignDirectoryFileOffset;
  // The first pin of the first net names no object.
  auto pinLeftUnconnected = [](DesignRecord* g) {
    // ElementPointer counts from 1, so these are the first net and its first tie.
    auto* net = static_cast<NetRecord*>(ElementPointer(g->netStore, 1));
    auto* tie = static_cast<TieRecord*>(ElementPointer(net->ties, 1));
    // Zero stands for no object and no element. Both fields must be cleared although each row that
    // uses this check damages just one of them.
    EXPECT_EQ(+(tie->object), 0u);
    EXPECT_EQ(+(tie->element), 0u);
  };
  // The size of a bad count decides the code. 40000 objects are refused at once as beyond the
  // capacity, with kErrCancelled, while 30000 pass that limit and fail with kErrEndOfFile when the
  // file has too few bytes for them. The element count shows the same pair.
  std::vector<Corruption> cases = {
      {"stored size 0", [&](auto& b, const D&, const L&) { Long(b, block, 0); }, kErrInvalidParameter},
      {"stored size beyond the file", [&](auto& b, const D&, const L&) { Long(b, block, 0x7FFFFFF0); }, kErrEndOfFile},
      {"objects offset beyond the file",
       [&](auto& b, const D&, const L&) { Long(b, dirAt + 0, uint32_t(b.size() + 10)); }, kErrEndOfFile},
      {"40000 objects", [&](auto& b, const D&, const L&) { Long(b, dirAt + 4, 40000); }, kErrCancelled},
      {"more objects than stored", [&](auto& b, const D&, const L&) { Long(b, dirAt + 4, 30000); }, kErrEndOfFile},
      {"object header size huge", [&](auto& b, const D&, const L&) { Long(b, dirAt + 8, 0xFFFFFFF0); },
       kErrInvalidParameter},
      {"element count huge", [&](auto& b, const D& d, const L&) { Long(b, d.objectsOffset + 46, 0x7FFFFFFF); },
       kErrCancelled},
      {"element count beyond the file", [&](auto& b, const D& d, const L&) { Long(b, d.objectsOffset + 46, 30000); },
       kErrEndOfFile},
      {"element size word huge", [&](auto& b, const D& d, const L&) { Long(b, d.objectsOffset + 50, 0x7FFFFFF0); },
       kErrEndOfFile},
      {"text count huge", [&](auto& b, const D&, const L&) { Long(b, dirAt + 16, 0x10000000); }, kErrEndOfFile},
      {"text record size 0", [&](auto& b, const D&, const L&) { PutWord(b, dirAt + 20, 0); }, kErrInvalidParameter},
      {"number pool length huge",
       [&](auto& b, const D&, const L&) { Long(b, dirAt + kDesignDirectorySize, 0x7FFFFFF0); }, kErrEndOfFile},
      {"label pool length huge", [&](auto& b, const D& d, const L&) { Long(b, d.labelPoolOffset, 0x7FFFFFF0); },
       kErrEndOfFile},
      {"label pool magic", [&](auto& b, const D& d, const L&) { Long(b, d.labelPoolOffset + 4, 1); },
       kErrInvalidParameter},
      {"text style list head", [&](auto& b, const D& d, const L&) { Long(b, d.textStylesOffset, 0xFFFFFFFF); },
       kErrInvalidParameter},
      {"net records of another size", [&](auto& b, const D&, const L& m) { BigLong(b, m.netStore + 8, 52); },
       kErrInvalidParameter},
      {"net store chunk count huge",
       [&](auto& b, const D&, const L& m) { BigLong(b, m.netStore + 8 + 20, 0x7FFFFFFF); }, kErrInvalidParameter},
      {"tie store marker", [&](auto& b, const D&, const L& m) { Long(b, m.firstTieStore, 0x12345678); },
       kErrInvalidParameter},
      {"corner block length huge",
       [&](auto& b, const D&, const L& m) { Long(b, m.firstCornerRecord + 16, 0x7FFFFFF0); }, kErrEndOfFile},
      {"master-reference byte count huge",
       [&](auto& b, const D&, const L& m) { Long(b, m.masterReferenceCount, 0x7FFFFFF0); }, kErrEndOfFile},
      // Repaired: the design opens without the damaged part.
      {"corner record tag",
       [&](auto& b, const D&, const L& m) { std::memcpy(b.data() + m.firstCornerRecord, "XXXX", 4); }, noErr,
       [](DesignRecord* g) {
         // The link loses its corners; the record of the next cornered link
         // puts the reader in step again.
         auto* net = static_cast<NetRecord*>(ElementPointer(g->netStore, 1));
         auto* link = static_cast<LinkRecord*>(ElementPointer(net->links, 1));
         EXPECT_EQ(+(link->cornerCount), 0);
         EXPECT_EQ(+(link->corners), 0u);
         // Link 3 owns the next corner record. Its two corners show that the reader did not give
         // the damaged record's data to a later link.
         auto* third = static_cast<LinkRecord*>(ElementPointer(net->links, 3));
         EXPECT_EQ(+(third->cornerCount), 2);
         EXPECT_NE(+(third->corners), 0u);
         // The loss is reported once for the file, and the open still succeeds.
         ASSERT_EQ(DefaultHookReports().size(), 1u);
         EXPECT_EQ(DefaultHookReports()[0],
                   "Missing trackpath data records have been encountered. Data Records will be "
                   "adjusted to continue openning.");
       }},
      {"the last corner record of a net",
       [&](auto& b, const D&, const L& m) {
         // The first net's last record; the next net's stores follow it.
         size_t last = 0;
         // cornerRecordNet runs parallel to cornerRecords and numbers the nets from 0, so 0 here
         // is the net that ElementPointer calls 1. The loop keeps the last match.
         for (size_t k = 0; k < m.cornerRecords.size(); ++k)
           if (m.cornerRecordNet[k] == 0) last = m.cornerRecords[k];
         std::memcpy(b.data() + last, "XXXX", 4);
       },
       noErr,
       [](DesignRecord* g) {
         auto* net = static_cast<NetRecord*>(ElementPointer(g->netStore, 1));
         EXPECT_EQ(+(static_cast<LinkRecord*>(ElementPointer(net->links, 1))->cornerCount), 2);
         // Link 3 loses its corners because the overwritten record was its own. No later record of
         // this net can bring the reader back in step, so the search has to end without eating
         // into the next net's stores.
         EXPECT_EQ(+(static_cast<LinkRecord*>(ElementPointer(net->links, 3))->cornerCount), 0);
         // The next net is read whole.
         auto* second = static_cast<NetRecord*>(ElementPointer(g->netStore, 2));
         auto* link = static_cast<LinkRecord*>(ElementPointer(second->links, 1));
         EXPECT_EQ(+(link->cornerCount), 2);
         // Reading the right width in the second corner shows that the data is aligned, not just
         // that the count is right.
         EXPECT_EQ(HandleAs<TrackCorner>(link->corners)[1].track.width, 16);
       }},
      {"corner block of another size", [&](auto& b, const D&, const L& m) { Long(b, m.firstCornerRecord + 16, 10); },
       kErrInvalidParameter},
      {"net name length 200", [&](auto& b, const D&, const L& m) { b[m.firstNetRecord + 4] = char(200); }, noErr,
       [](DesignRecord* g) {
         auto* net = static_cast<NetRecord*>(ElementPointer(g->netStore, 1));
         // The first byte of the name is its length. A length of 200 is brought down to 17 and the
         // net is kept.
         EXPECT_EQ(+(net->name[0]), 17);
       }},
      {"link to a tie that is not there", [&](auto& b, const D&, const L& m) { Long(b, m.firstLinkRecord + 4, 999); },
       noErr,
       [](DesignRecord* g) {
         auto* net = static_cast<NetRecord*>(ElementPointer(g->netStore, 1));
         // The link itself stays; only its reference to tie 999 becomes 0, meaning no tie.
         EXPECT_EQ(static_cast<LinkRecord*>(ElementPointer(net->links, 1))->startTie, 0u);
       }},
      {"pin of an object that is not there", [&](auto& b, const D&, const L& m) { Long(b, m.firstPinTie + 30, 999); },
       noErr, pinLeftUnconnected},
      {"pin of an element past its object's", [&](auto& b, const D&, const L& m) { Long(b, m.firstPinTie + 34, 999); },
       noErr, pinLeftUnconnected},
      {"element of a net that is not there",
       [&](auto& b, const D& d, const L&) { Long(b, d.objectsOffset + 50 + 4 + 28, 999); }, noErr,
       [](DesignRecord* g) {
         auto* e = HandleAs<DesignElement>(HandleAs<DesignObject>(g->objectListHead)->elements);
         // Net 999 does not exist. A tie index means something only within a net, so both fields
         // must read 0.
         EXPECT_EQ(+(e->net), 0);
         EXPECT_EQ(+(e->tie), 0);
       }},
      {"element of a tie that is not there in a net that is",
       [&](auto& b, const D& d, const L&) {
         // The 50 bytes lead to the element size word of the first object and the 4 step over it;
         // in the element that follows, the net is at +28 and the tie at +32. Net 1 exists, so
         // this row gets past a check of the net alone and fails on tie 999.
         Long(b, d.objectsOffset + 50 + 4 + 28, 1);
         Long(b, d.objectsOffset + 50 + 4 + 32, 999);
       },
       noErr,
       [](DesignRecord* g) {
         auto* e = HandleAs<DesignElement>(HandleAs<DesignObject>(g->objectListHead)->elements);
         // The net goes too, though it was valid, so that no element claims a net without having a
         // tie in it.
         EXPECT_EQ(+(e->net), 0);
         EXPECT_EQ(+(e->tie), 0);
       }},
      {"element of a negative net and tie",
       [&](auto& b, const D& d, const L&) {
         // Read as signed numbers both fields are -1, which a check against the upper limit alone
         // would let through.
         Long(b, d.objectsOffset + 50 + 4 + 28, 0xFFFFFFFF);
         Long(b, d.objectsOffset + 50 + 4 + 32, 0xFFFFFFFF);
       },
       noErr,
       [](DesignRecord* g) {
         auto* e = HandleAs<DesignElement>(HandleAs<DesignObject>(g->objectListHead)->elements);
         EXPECT_EQ(+(e->net), 0);
         EXPECT_EQ(+(e->tie), 0);
       }},
  };
  DesignDirectory dir = DirectoryOf(good_);
  // A landmark of 0 would make its rows overwrite the start of the file and so test some other
  // damage; these checks stop the test before that.
  ASSERT_NE(marks_.firstCornerRecord, 0u);
  // This is the tag that the two corner record rows overwrite with XXXX.
  ASSERT_EQ(good_.substr(marks_.firstCornerRecord, 4), "NTLK");
  ASSERT_NE(marks_.firstPinTie, 0u);
  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good_;
    c.apply(bytes, dir, marks_);
    // Several rows expect exactly one message or report, so what earlier rows left in the default
    // hooks must be gone before this open. The creation hooks are then installed again.
    ResetShellHooks();
    InstallCreationHooks();
    OSErr code = OpenBytes(bytes);
    EXPECT_EQ(code, c.code);
    // The user has been told why by a single message that names the file.
    if (code == kErrCancelled) {
      ASSERT_EQ(DefaultHookInfoMessages().size(), 1u);
      EXPECT_EQ(DefaultHookInfoMessages()[0],
                "In \"damaged.QBD\": The file size exceeds the maximum database capacity of this software.");
    }
    if (!code) {
      if (c.check) c.check(gCurrentDesign);
      // Must come before the next row, or its open would start with this design still there.
      DisposeDesign(gCurrentDesign);
    }
  }
}

}  // namespace
