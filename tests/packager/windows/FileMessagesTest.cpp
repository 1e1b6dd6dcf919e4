// Files the packager cannot open, as a person meets them: each one handed
// over or chosen is named in one message that says what is wrong with it, in
// words; nothing is refused without a word, and a packaging text whose lines
// end with LF alone says so instead of failing at a line it cannot name.
#include <sys/stat.h>

#include "packager/text/PackageText.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "tests/packager/PackagerTestSupport.h"
#include "tests/packager/windows/WindowTestSupport.h"

using namespace packager;
using namespace packager_test;

namespace {

class PackagerFileMessages : public PackagerWindowTest {
 protected:
  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(name), &spec);
    return spec;
  }
  // A packaging file of one package, its bytes.
  std::string PackagingBytes() {
    FSSpec spec = Spec("whole.qpk");
    PackageDocument* document = nullptr;
    EXPECT_EQ(CreatePackageDocument(&spec, &document), noErr);
    Handle package = MakePackage("DIP14\tU", {{100, "", 0}});
    AppendEntry(document, NewPackageEntry("DIP14", SerializePackage(package), 0));
    DisposePackageRecord(package);
    EXPECT_EQ(SavePackageFile(document, nullptr), noErr);
    DisposePackageDocument(document);
    return testing_platform::ReadWholeFile(scratch_.File("whole.qpk"));
  }
};

TEST_F(PackagerFileMessages, AHandedOverFileThatIsNoPackagingFileIsNamedWithWhatIsWrong) {
  const std::string whole = PackagingBytes();
  FSSpec library = Spec("Parts.SLB");
  ASSERT_EQ(NewSymbolLibrary(&library), noErr);
  ::mkdir(scratch_.File("folder.qpk").c_str(), 0755);
  std::string otherSignature = whole;
  otherSignature[4] = char(otherSignature[4] ^ 0x55);
  const struct {
    const char* name;
    std::string bytes;  // empty: not written here
    const char* says;
  } cases[] = {
      {"text.txt", "DIP14,U\r\n\t100,0\r\n", kNotPackagingFileCause},
      {"Parts.SLB", "", kNotPackagingFileCause},
      {"short.qpk", whole.substr(0, 10), "could not be opened."},
      {"signature.qpk", otherSignature, "could not be opened."},
      {"missing.qpk", "", "The file was not found."},
      {"folder.qpk", "", "It is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) testing_platform::WriteWholeFile(scratch_.File(c.name), c.bytes);
    const size_t before = presenter_.Messages().size();
    FSSpec spec = Spec(c.name);
    ChooseAndOpenPackageFile(&spec, true);
    EXPECT_EQ(gFirstDocument, nullptr);
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    const std::string& text = presenter_.Messages().back().request.text;
    EXPECT_EQ(text.rfind("\"" + FSSpecPath(spec) + "\" could not be opened. ", 0), 0u) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("error code"), std::string::npos) << text;
  }
}

// A packaging file damaged anywhere (cut short, or a byte changed) either
// opens or is named in a message that says what is wrong: never nothing.
TEST_F(PackagerFileMessages, ADamagedPackagingFileOpensOrIsNamedNeverRefusedSilently) {
  const std::string whole = PackagingBytes();
  int refused = 0;
  for (size_t at = 0; at < whole.size(); at += 4) {
    for (bool cut : {true, false}) {
      std::string bytes = whole;
      if (cut)
        bytes.resize(at);
      else
        bytes[at] = char(bytes[at] ^ 0xA5);
      SCOPED_TRACE((cut ? "cut at " : "changed at ") + std::to_string(at));
      testing_platform::WriteWholeFile(scratch_.File("damaged.qpk"), bytes);
      FSSpec spec = Spec("damaged.qpk");
      const size_t before = presenter_.Messages().size();
      ChooseAndOpenPackageFile(&spec, true);
      if (gFirstDocument) {
        ClosePackageDocument(gFirstDocument, true);
        continue;
      }
      ++refused;
      ASSERT_EQ(presenter_.Messages().size(), before + 1);
      const std::string& text = presenter_.Messages().back().request.text;
      EXPECT_EQ(text.rfind("\"" + FSSpecPath(spec) + "\" could not be opened. ", 0), 0u) << text;
      EXPECT_EQ(text.find("error code"), std::string::npos) << text;
    }
  }
  EXPECT_GT(refused, 0);
}

// A text the reader would take for something else is named with what is
// wrong and makes no packaging file: lines that end with LF alone, UTF-16.
TEST_F(PackagerFileMessages, ATextOfLineFeedsAloneOrInUtf16IsNamedAndNotImported) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* cause;
  } rows[] = {
      {"lf.txt", "DIP14,U\n\t100,0\n", kLineFeedTextCause},
      {"utf16.txt",
       std::string("\xff\xfe"
                   "D\0I\0P\0,\0U\0,\0S\0\r\0\n\0\t\0"
                   "1\0,\0"
                   "0\0\r\0\n\0",
                   32),
       kUtf16TextCause},
      {"utf16 without its mark.txt", std::string("D\0I\0P\0,\0U\0,\0S\0\r\0\n\0", 18), kUtf16TextCause},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing_platform::WriteWholeFile(scratch_.File(row.name), row.bytes);
    FSSpec text = Spec(row.name), target = Spec("converted.qpk");
    PackageDocument* document = NewUnsavedPackageDocument(&target);
    ASSERT_NE(document, nullptr);
    const size_t before = presenter_.Messages().size();
    EXPECT_FALSE(ImportPackageText(&text, document));
    DisposePackageDocument(document);
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text,
              "\"" + FSSpecPath(text) + "\" could not be read. " + row.cause);
    EXPECT_FALSE(FSpExists(&target));
  }
}

// A UTF-8 text with its byte-order mark converts as the text after the mark:
// the first package is named LM358, not the mark and LM358, and a character
// Windows-1252 has (the micro sign) reads as its single byte. One it has not
// (an omega) is named with what is wrong and makes no packaging file.
TEST_F(PackagerFileMessages, AUtf8TextWithItsMarkConvertsWithoutTheMark) {
  const std::string mark = "\xEF\xBB\xBF";
  testing_platform::WriteWholeFile(scratch_.File("bom.txt"),
                                   mark + "LM358,U,DIP8\r\n\t100,0\r\nDIP14,U\xC2\xB5,S\r\n\t100,0\r\n");
  FSSpec text = Spec("bom.txt"), target = Spec("bom.qpk");
  PackageDocument* document = NewUnsavedPackageDocument(&target);
  ASSERT_NE(document, nullptr);
  const size_t before = presenter_.Messages().size();
  EXPECT_TRUE(ImportPackageText(&text, document));
  EXPECT_EQ(presenter_.Messages().size(), before);
  ASSERT_EQ(CountEntries(document), 2);
  EXPECT_EQ(EntryName(EntryAt(document, 0)), "LM358");
  EXPECT_EQ(EntryName(EntryAt(document, 1)), "DIP14");
  Handle stored = GetEntryRecord(EntryAt(document, 1));
  ASSERT_NE(stored, Handle(0));
  std::string written;
  ASSERT_TRUE(WritePackageText(stored, &written));
  EXPECT_EQ(written.substr(0, written.find('\r')), "DIP14,U\xB5,S") << "one Windows-1252 byte";
  DisposePackageDocument(document);

  testing_platform::WriteWholeFile(scratch_.File("omega.txt"), mark + "LM358,U\xCE\xA9,DIP8\r\n\t100,0\r\n");
  FSSpec omega = Spec("omega.txt"), refused = Spec("omega.qpk");
  document = NewUnsavedPackageDocument(&refused);
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(ImportPackageText(&omega, document));
  DisposePackageDocument(document);
  ASSERT_EQ(presenter_.Messages().size(), before + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text,
            "\"" + FSSpecPath(omega) + "\" could not be read. " + kUtf8TextCause);
  EXPECT_FALSE(FSpExists(&refused));
}

// A text the reader stops in shows its error dialog with the text file's
// name before what is wrong, whatever the error; nothing is converted.
TEST_F(PackagerFileMessages, ATextThatCannotBeConvertedIsNamedInItsErrorDialog) {
  constexpr int32_t kTextErrorDialog = 1003;
  struct Row {
    const char* name;
    std::string bytes;
    int16_t code;  // the reader's error the dialog shows
  } rows[] = {
      {"syntax.txt", "P,U,S\r\n\t1,0\r\nQ,V\r\n\t2,0\r\n", kTextSyntax},
      {"long field.txt", "P,U," + std::string(300, 'S') + "\r\n\t1,0\r\n", kTextFieldTooLong},
      {"cut.txt", "P,U", kTextSyntax},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing_platform::WriteWholeFile(scratch_.File(row.name), row.bytes);
    FSSpec text = Spec(row.name), target = Spec("converted.qpk");
    PackageDocument* document = NewUnsavedPackageDocument(&target);
    ASSERT_NE(document, nullptr);
    std::string shown;
    presenter_.ExpectDialog(kTextErrorDialog).Inspect([&](DialogRef d) { shown = GetDialogItemText(d, 2); }).Hit(1);
    EXPECT_FALSE(ImportPackageText(&text, document));
    DisposePackageDocument(document);
    EXPECT_EQ(shown, "\"" + FSSpecPath(text) + "\" could not be converted. " + PackageTextErrorMessage(row.code));
    EXPECT_FALSE(FSpExists(&target));
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
}

}  // namespace
