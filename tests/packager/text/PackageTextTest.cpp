/*
 * Checks the packager's text form in both directions: the writer's layout, the reader's answers to
 * good and bad text, and saving a document as a text file. Parse runs the reader with a sink that
 * turns each finished package into stored bytes and notes each error in a Collected. Results are
 * compared as stored bytes, so StoredOf builds the expected ones with the same serializer. Two
 * tests let memory or file writes fail one step later on each pass, until the operation succeeds.
 */
#include <gtest/gtest.h>

#include "packager/text/PackageText.h"
#include "platform/testing/Testing.h"
#include "tests/packager/PackagerTestSupport.h"

using namespace packager;
using namespace packager_test;

namespace {

// The sink's user pointer leads here. TakeError fills errors and errorLines together, so the same
// index in both belongs to one error.
struct Collected {
  std::vector<std::string> stored;  // the stored forms' bytes
  std::vector<std::pair<int16_t, int32_t>> errors;
  std::vector<std::string> errorLines;
};

bool TakePackage(void* user, Handle package) {
  Handle stored = SerializePackage(package);
  // The package belongs to the sink, so it is disposed before the result is looked at; otherwise a
  // failed serialization would leave it behind.
  DisposePackageRecord(package);
  if (!stored) {
    gOperationAborted = true;  // as the document's sink does
    return false;
  }
  static_cast<Collected*>(user)->stored.push_back(Bytes(stored));
  DisposeHandle(stored);
  return true;
}

void TakeError(void* user, int16_t code, int32_t line, const std::string& text) {
  static_cast<Collected*>(user)->errors.emplace_back(code, line);
  static_cast<Collected*>(user)->errorLines.push_back(text);
}

bool Parse(const std::string& text, Collected* out) {
  // The two callbacks are plain functions without captures, so the place for the results travels
  // in user.
  PackageTextSink sink;
  sink.package = TakePackage;
  sink.error = TakeError;
  sink.user = out;
  return ParsePackageText(text, sink);
}

std::string StoredOf(const std::string& fields, const std::vector<SectionSpec>& sections,
                     const std::vector<std::string>& hidden = {}) {
  Handle package = MakePackage(fields, sections, hidden);
  Handle stored = SerializePackage(package);
  std::string bytes = Bytes(stored);
  DisposeHandle(stored);
  DisposePackageRecord(package);
  return bytes;
}

std::string TextOf(const std::string& fields, const std::vector<SectionSpec>& sections,
                   const std::vector<std::string>& hidden = {}) {
  Handle package = MakePackage(fields, sections, hidden);
  Handle stored = SerializePackage(package);
  std::string text;
  EXPECT_TRUE(WritePackageText(stored, &text));
  DisposeHandle(stored);
  DisposePackageRecord(package);
  return text;
}

}  // namespace

TEST(PackageText, WriterLayout) {
  // The number after the class ID counts the pairs, and each pair follows behind a tab with a
  // comma inside: "1\t4\t2\t5" becomes "\t1,4\t2,5".
  EXPECT_EQ(TextOf("DIP14\tU\tHDIP\t14\t300", {{7400, "", 0}, {7400, "1\t4\t2\t5", 2}}, {"VCC\t14"}),
            "DIP14,U,HDIP,14,300\r\n\t\\VCC,14\r\n\t7400,0\r\n\t7400,2\t1,4\t2,5\r\n");
  // Trailing empty fields are left out, but the reader needs a third field.
  EXPECT_EQ(TextOf("R\tR\t\t\t", {{-5u, "", 0}}), "R,R,\r\n\t-5,0\r\n");
}

TEST(PackageText, WhatIsWrittenReadsBackTheSame) {
  // These cover what is easily lost on the way: a section without pairs, missing and empty middle
  // fields, a space inside a pin name, and a class ID above the signed range, since the writer
  // prints IDs as signed numbers (-5u as -5).
  std::vector<std::string> stored = {
      StoredOf("DIP14\tU\tHDIP\t14\t300", {{7400, "1\t4\t2\t5", 2}, {7402, "", 0}}, {"VCC\t14", "GND\t7\t8"}),
      StoredOf("R\tR", {{1, "", 0}}),
      StoredOf("CONN\tJ\tHEDGCON\t\t\t0.1", {{4000000000u, "A1\tB 2", 1}}),
  };
  std::string text;
  for (const std::string& bytes : stored) {
    Handle h = NewTextHandle(bytes);
    std::string one;
    ASSERT_TRUE(WritePackageText(h, &one));
    text += one;
    DisposeHandle(h);
  }
  Collected got;
  ASSERT_TRUE(Parse(text, &got));
  EXPECT_TRUE(got.errors.empty());
  // "R\tR" is written as "R,R," to satisfy the reader, and the empty third field must not show up
  // in the stored bytes again.
  EXPECT_EQ(got.stored, stored);
}

TEST(PackageText, ReaderCases) {
  // One character above the longest field the reader takes, 255.
  std::string longWord(256, 'w');
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::vector<std::pair<int16_t, int32_t>> errors;  // code, marked line
    std::vector<std::string> stored;
  } cases[] = {
      {"two header fields", "P,U\r\n\t1,0\r\n", false, {{kTextSyntax, 1}}, {}},
      {"a trailing comma gives an empty shape", "P,U,\r\n\t1,0\r\n", true, {}, {StoredOf("P\tU", {{1, "", 0}})}},
      {"eight header fields keep six",
       "P,U,S,1,2,3,4,5\r\n\t1,0\r\n",
       true,
       {},
       {StoredOf("P\tU\tS\t1\t2\t3", {{1, "", 0}})}},
      {"fewer pairs than announced",
       "P,U,S\r\n\t9,2\t1,2\r\n",
       true,
       {{kTextPairMismatch, 2}},
       {StoredOf("P\tU\tS", {{9, "1\t2", 1}})}},
      {"a hidden line after a section", "P,U,S\r\n\t1,0\r\n\t\\VCC,1\r\n", false, {{kTextSyntax, 2}}, {}},
      {"a word of 256 characters", "P,U," + longWord + "\r\n\t1,0\r\n", false, {{kTextFieldTooLong, 1}}, {}},
      {"one line without a line end", "P,U", false, {{kTextSyntax, 1}}, {}},
      {"no section line",
       "P,U,S\r\n\t\\VCC,1\r\nQ,V,S\r\n\t2,0\r\n",
       true,
       {{kTextNoSections, 2}},
       {StoredOf("Q\tV\tS", {{2, "", 0}})}},
      {"spaces before a field go, inside and after stay",
       "  P 1 ,  U ,S\r\n\t1,0\r\n",
       true,
       {},
       {StoredOf("P 1 \tU \tS", {{1, "", 0}})}},
      {"a class ID beyond 32 bits", "P,U,S\r\n\t4294967296,0\r\n", false, {{kTextSyntax, 1}}, {}},
      {"blank lines before and after",
       "\r\n\r\nP,U,S\r\n\t1,0\r\n\r\n\r\n",
       true,
       {},
       {StoredOf("P\tU\tS", {{1, "", 0}})}},
      {"a blank line after a hidden line",
       "P,U,S\r\n\t\\VCC,1\r\n\r\n\t1,0\r\n",
       false,
       {{kTextNoSections, 2}, {kTextSyntax, 2}},
       {}},
      {"an empty file", "", true, {}, {}},
      {"a line feed ends a word", "P,U,S\n,X\r\n\t1,0\r\n", true, {}, {StoredOf("P\tU\tS\tX", {{1, "", 0}})}},
      {"only sections of class 0", "P,U,S\r\n\t0,0\r\n", true, {{kTextNoSections, 2}}, {}},
  };
  for (const Case& c : cases) {
    Collected got;
    EXPECT_EQ(Parse(c.text, &got), c.ok) << c.what;
    EXPECT_EQ(got.errors, c.errors) << c.what;
    EXPECT_EQ(got.stored, c.stored) << c.what;
  }
}

TEST(PackageText, ATwentySeventhSectionIsRefusedWithItsPairs) {
  std::string text = "P,U,S\r\n";
  std::vector<SectionSpec> expected;
  for (int i = 1; i <= 26; ++i) {
    text += "\t" + std::to_string(i) + ",0\r\n";
    expected.push_back({uint32_t(i), "", 0});
  }
  // The refused section brings a pair along, which has to go with it; were it kept, it would end
  // up in section 26 and the stored bytes would differ.
  text += "\t27,1\t1,2\r\n";
  Collected got;
  // The surplus section does not stop the reader: the package is delivered with its first 26
  // sections.
  EXPECT_TRUE(Parse(text, &got));
  ASSERT_EQ(got.errors.size(), 1u);
  EXPECT_EQ(got.errors[0].first, kTextTooManySections);
  EXPECT_EQ(got.stored, (std::vector<std::string>{StoredOf("P\tU\tS", expected)}));
}

TEST(PackageText, TheErrorShowsTheLastLineReadWhole) {
  Collected got;
  EXPECT_FALSE(Parse("A,B,C\r\n\t1,0\r\nD,E,F\r\n\t\\N,1\r\n\t2,x,y\r\n", &got));
  ASSERT_EQ(got.errors.size(), 1u);
  // The fault is in the fifth line, where "x,y" follows the class ID. The fourth was the last one
  // read whole, so its number and its text are reported.
  EXPECT_EQ(got.errors[0], (std::pair<int16_t, int32_t>{kTextSyntax, 4}));
  EXPECT_EQ(got.errorLines[0], "\t\\N,1");
  // Before the first line is read whole, the error lies on line 1.
  Collected first;
  EXPECT_FALSE(Parse("P,U,S\t1,0", &first));
  ASSERT_EQ(first.errors.size(), 1u);
  EXPECT_EQ(first.errors[0], (std::pair<int16_t, int32_t>{kTextSyntax, 1}));
  EXPECT_EQ(first.errorLines[0], "P,U,S\t1,0");
}

TEST(PackageText, NoPackageIsSkippedWhenMemoryRunsShort) {
  std::string text;
  for (int i = 0; i < 4; ++i)
    text += "P" + std::to_string(i) + ",U,S\r\n\t\\VCC,1\r\n\t" + std::to_string(i + 1) + ",1\ta,b\r\n";
  int failures = 0;
  // Each pass lets one more allocation succeed than the pass before, so the failure moves through
  // the whole parse, step by step. The first pass without a failure ends the loop.
  for (int32_t after = 0;; ++after) {
    Collected got;
    // The flag is global and still set from the pass before, so it has to be cleared for the
    // checks below to mean this pass.
    gOperationAborted = false;
    bool ok;
    {
      testing_platform::FailingAllocation failing(after);
      ok = Parse(text, &got);
    }
    if (ok) {
      // This is the point of the test: a parse that reports success must have delivered all four
      // packages. One that dropped a package for lack of memory and went on would be caught here.
      EXPECT_EQ(got.stored.size(), 4u) << after;
      EXPECT_FALSE(gOperationAborted);
      break;
    }
    ++failures;
    EXPECT_TRUE(gOperationAborted) << after;
    ASSERT_EQ(got.errors.size(), 1u) << after;
    EXPECT_EQ(got.errors[0].first, kTextNoMemory) << after;
    // Ends the test if the parse does not succeed after 500 allocations, where the loop would
    // otherwise run on.
    ASSERT_LT(after, 500);
  }
  // Leaves the global flag clear for the tests that run afterwards.
  gOperationAborted = false;
  // Without a single failed pass the loop would have proved nothing.
  EXPECT_GT(failures, 0);
}

TEST(PackageText, SaveAsTextReplacesAFileOnlyWhole) {
  testing_platform::ScratchFolder folder;
  FSSpec spec, text;
  FSMakeFSSpecFromPath(folder.File("lib.qpk"), &spec);
  FSMakeFSSpecFromPath(folder.File("lib.txt"), &text);
  PackageDocument* document = NewUnsavedPackageDocument(&spec);
  Handle package = MakePackage("DIP14\tU\tHDIP", {{7400, "1\t4", 1}}, {"VCC\t14"});
  // The stored form is handed over to the entry and is not disposed here; the package record it
  // was made from still is, further down.
  AppendEntry(document, NewPackageEntry("DIP14", SerializePackage(package), 0));
  // One text field and so no prefix: the document takes the entry, but the text file must not
  // contain it.
  Handle incomplete = MakePackage("NOPREFIX", {{1, "", 0}});
  AppendEntry(document, NewPackageEntry("NOPREFIX", SerializePackage(incomplete), 0));
  DisposePackageRecord(incomplete);
  DisposePackageRecord(package);
  testing_platform::WriteWholeFile(folder.File("lib.txt"), "old text");
  int failures = 0;
  // As with memory above, the failing write moves one step further on each pass, until the file is
  // written without an error.
  for (int32_t after = 0;; ++after) {
    OSErr err;
    {
      testing_platform::FailingWrites failing(after);
      err = WritePackageTextFile(document, &text);
    }
    if (err == noErr) break;
    ++failures;
    // After a failure at any step the old file must still be there whole, neither emptied nor half
    // replaced.
    EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("lib.txt")), "old text") << after;
    ASSERT_LT(after, 20);
  }
  EXPECT_GT(failures, 0);
  // The package without a designator prefix is left out.
  EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("lib.txt")), "DIP14,U,HDIP\r\n\t\\VCC,14\r\n\t7400,1\t1,4\r\n");
  DisposePackageDocument(document);
}
