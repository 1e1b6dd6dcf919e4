/*
 * Checks a package record in memory: its tab-separated text fields, its list of sections and its
 * hidden connections. The tests build a record with MakePackage, change it through the model's
 * functions and read it back through its handle, with ClassIds turning the section order into one
 * list to compare. Fields, sections, pins and connections are counted from 1. The tests dispose
 * the records and nodes they make.
 */
#include <gtest/gtest.h>

#include "packager/model/PackageModel.h"
#include "platform/testing/Testing.h"
#include "tests/packager/PackagerTestSupport.h"

using namespace packager;
using namespace packager_test;

namespace {

std::vector<uint32_t> ClassIds(Handle package) {
  std::vector<uint32_t> ids;
  for (int n = 1; n <= packager::PackageOf(package)->sectionCount; ++n)
    ids.push_back(uint32_t(SectionAt(package, n)->classId));
  return ids;
}

}  // namespace

TEST(PackageModel, TabFieldsAndNames) {
  struct Case {
    const char* text;
    int n;
    const char* value;
    const char* after;
    bool last;  // the field set is the last one
  } cases[] = {
      {"", 1, "DIP14", "DIP14", true},
      {"DIP14", 3, "HDIP", "DIP14\t\tHDIP", true},
      {"A\tB\tC", 2, "UU", "A\tUU\tC", false},
      {"A\tB\tC", 3, "", "A\tB\t", true},
  };
  for (const Case& c : cases) {
    // Setting a field past the last one adds the empty fields between: field 3 of "DIP14" gives
    // "DIP14\t\tHDIP". An empty value keeps its tab, so "A\tB\t" still has a third field.
    std::string after = ::SetTabField(c.text, c.n, c.value);
    EXPECT_EQ(after, c.after) << c.text;
    ASSERT_TRUE(HasTabField(after, c.n));
    EXPECT_EQ(::GetTabField(after, c.n), c.value);
    EXPECT_EQ(HasTabField(after, c.n + 1), !c.last) << c.text;
  }
  // Both of the first two fields must hold more than blanks; spaces around a name do no harm.
  EXPECT_TRUE(PackageHasNames(" DIP \t U "));
  EXPECT_FALSE(PackageHasNames("DIP\t  "));
  EXPECT_FALSE(PackageHasNames("DIP"));
}

TEST(PackageModel, SectionsInsertAtPositionsAndStopAtTwentySix) {
  Handle package = MakePackage("P\tU", {{1, "", 0}, {2, "", 0}});
  PackageSection s{0, 3, 0, 0};
  EXPECT_TRUE(InsertPackageSection(package, &s, 1));
  s.classId = 4;
  EXPECT_TRUE(InsertPackageSection(package, &s, 0));  // 0 appends
  s.classId = 5;
  EXPECT_TRUE(InsertPackageSection(package, &s, 9));  // beyond the end appends
  s.classId = 6;
  EXPECT_TRUE(InsertPackageSection(package, &s, 6));  // count + 1 appends
  // From 1, 2 the insert at position 1 gives 3, 1, 2. Position 0 then appends 4, position 9
  // appends 5, and with five sections position 6 is the first free place.
  EXPECT_EQ(ClassIds(package), (std::vector<uint32_t>{3, 1, 2, 4, 5, 6}));
  while (packager::PackageOf(package)->sectionCount < kMaxSections) InsertPackageSection(package, &s, 0);
  s.classId = 99;
  EXPECT_FALSE(InsertPackageSection(package, &s, 1));
  EXPECT_EQ(packager::PackageOf(package)->sectionCount, kMaxSections);
  // The refused section 99 was meant for position 1, so the 3 still standing there shows that
  // nothing was shifted before the refusal.
  EXPECT_EQ(uint32_t(SectionAt(package, 1)->classId), 3u);
  DisposePackageRecord(package);

  package = MakePackage("", {{7, "1\t2", 1}, {8, "", 0}});
  DeletePackageSection(package, 5);  // beyond the count: nothing
  DeletePackageSection(package, 1);
  EXPECT_EQ(ClassIds(package), (std::vector<uint32_t>{8}));
  DeletePackageSection(package, 1);
  EXPECT_EQ(packager::PackageOf(package)->sectionCount, 0);
  // Deleting the last section leaves no empty block behind: the field is 0 again, as in a package
  // that had no sections.
  EXPECT_EQ(packager::PackageOf(package)->sections, 0u);
  DisposePackageRecord(package);
}

TEST(PackageModel, AFailedAllocationLeavesTheSectionsAsTheyWere) {
  Handle package = MakePackage("P\tU", {});
  PackageSection s{0, 7, 0, 0};
  {
    // The failure lasts as long as this block, so the checks and the disposal below run with
    // memory available again.
    testing_platform::FailingAllocation failing(0);
    EXPECT_FALSE(InsertPackageSection(package, &s, 0));
  }
  EXPECT_EQ(packager::PackageOf(package)->sectionCount, 0);
  EXPECT_EQ(packager::PackageOf(package)->sections, 0u);
  DisposePackageRecord(package);
}

TEST(PackageModel, HiddenConnectionsValidityAndTextLimit) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"VCC\t14", true}, {"VCC", false}, {"  \t14", false}, {"VCC\t ", false}, {"", false},
  };
  for (const Case& c : cases) {
    Handle node = NewHiddenConnection(c.text);
    EXPECT_EQ(IsValidHiddenConnection(node), c.valid) << c.text;
    DisposeHiddenConnection(node);
  }
  Handle node = NewHiddenConnection("GND\t7\t8");
  EXPECT_EQ(GetHiddenConnectionNet(node), "GND");
  std::string pin;
  // Pins are counted after the net name: in "GND\t7\t8" pin 1 is "7", pin 2 is "8", and there is
  // no pin 3.
  ASSERT_TRUE(GetHiddenConnectionPin(node, 2, &pin));
  EXPECT_EQ(pin, "8");
  EXPECT_FALSE(GetHiddenConnectionPin(node, 3, &pin));
  ASSERT_TRUE(SetHiddenConnectionText(node, std::string(300, 'x')));
  EXPECT_EQ(GetHiddenConnectionText(node), std::string(255, 'x'));
  // Text beyond 255 characters is cut and the call still succeeds; the node takes 7 bytes besides
  // its text.
  EXPECT_EQ(GetHandleSize(node), 7 + 255);
  DisposeHiddenConnection(node);

  Handle package = MakePackage("P\tU", {}, {"A\t1", "B\t2", "C\t3"});
  EXPECT_EQ(CountHiddenConnections(package), 3);
  EXPECT_EQ(GetHiddenConnectionNet(GetHiddenConnection(package, 3)), "C");
  EXPECT_EQ(GetHiddenConnection(package, 4), 0u);
  DisposePackageRecord(package);
}
