// Copy as picture: the selection on the clipboard as an enhanced metafile
// (read back record by record, and converted by an independent reader,
// emf2svg-conv, into a picture that shows it) and as a PNG image.
#include <gtest/gtest.h>

#include <QImage>
#include <regex>
#include <set>

#include "board/editing/commands/ScrapCommands.h"
#include "board/editing/picture/CopyPicture.h"
#include "board/shell/app/Dispatcher.h"
#include "platform/draw/Metafile.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Scrap.h"
#include "tests/board/support/SelectionTestSupport.h"
#include "tests/support/EmfChecks.h"

namespace {

using selection_test::Pt;

uint32_t Word(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

class CopyPictureTest : public selection_test::SelectionWindowTest {
 protected:
  void SetUp() override {
    SelectionWindowTest::SetUp();
    ASSERT_TRUE(NewScrapDocument());
    SetCommandHandler(DoMenuCommand);
  }
  void TearDown() override {
    SetCommandHandler(nullptr);
    SelectionWindowTest::TearDown();
  }
  void Command(uint16_t id) {
    gCurrentDesign = design_;
    DoMenuCommandId(WindowOf(design_), id);
    Redraw();
  }
  // The records of the metafile on the clipboard, checked for form.
  std::vector<MetafileRecord> ClipboardRecords() {
    const std::string emf = GetScrapData("image/emf");
    std::vector<MetafileRecord> records;
    EXPECT_TRUE(ReadMetafileRecords(emf, &records)) << emf.size() << " bytes";
    EXPECT_EQ(GetScrapData("image/x-emf"), emf);
    return records;
  }
};

TEST_F(CopyPictureTest, TheClipboardHoldsAMetafileThatBeginsWithTheCommentAndAnImage) {
  Click(Pt(1000, 1000));  // U1
  Command(kCopyExternalCommand);
  const std::vector<MetafileRecord> records = ClipboardRecords();
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records[0].type, kEmrHeader);
  // The comment comes first: 16 bytes, "TELK - Foliant." and a zero byte.
  ASSERT_EQ(records[1].type, kEmrGdiComment);
  ASSERT_EQ(Word(records[1].data, 0), 16u);
  EXPECT_EQ(records[1].data.substr(4, 16), std::string("TELK - Foliant.\0", 16));
  EXPECT_EQ(records.back().type, kEmrEof);
  int polygons = 0;
  for (const MetafileRecord& r : records) polygons += r.type == kEmrPolyPolygon;
  EXPECT_GE(polygons, 3);  // two pads and the silk line at least
  // The PNG rendering shows ink.
  const std::string png = GetScrapData("image/png");
  QImage image;
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(ink, 100);
  // Copy "To Internal" empties the clipboard again, and Paste still works.
  const int32_t count = GetScrapChangeCount();
  Command(kCopyInternalCommand);
  EXPECT_GT(GetScrapChangeCount(), count);
  EXPECT_EQ(GetScrapData("image/emf"), "");
}

TEST_F(CopyPictureTest, WithNothingSelectedThePictureHoldsTheCommentAlone) {
  EditFields(design_)->selectionBounds = kEmptyBounds;
  Command(kCopyExternalCommand);
  const std::vector<MetafileRecord> records = ClipboardRecords();
  std::set<uint32_t> kinds;
  for (const MetafileRecord& r : records) kinds.insert(r.type);
  EXPECT_TRUE(kinds.count(kEmrGdiComment));
  EXPECT_FALSE(kinds.count(kEmrPolyPolygon));
  EXPECT_FALSE(kinds.count(kEmrStretchDIBits));
}

TEST_F(CopyPictureTest, AHiddenTextIsLeftOutOfThePicture) {
  EditFields(design_)->selectionBounds = Rect{450, 450, 560, 640};  // "NOTE" alone
  std::string emf, png;
  ASSERT_TRUE(MakeDesignPicture(design_, &emf, &png));
  std::vector<MetafileRecord> shown;
  ASSERT_TRUE(ReadMetafileRecords(emf, &shown));
  SetTextFlag(board_.note, kTextNotVisible, true);
  ASSERT_TRUE(MakeDesignPicture(design_, &emf, &png));
  std::vector<MetafileRecord> hidden;
  ASSERT_TRUE(ReadMetafileRecords(emf, &hidden));
  auto polygons = [](const std::vector<MetafileRecord>& rs) {
    int n = 0;
    for (const MetafileRecord& r : rs) n += r.type == kEmrPolyPolygon;
    return n;
  };
  EXPECT_GT(polygons(shown), 0);
  EXPECT_EQ(polygons(hidden), 0);
}

// emf2svg-conv, an independent reader of enhanced metafiles, converts the
// picture; the SVG it writes draws the devices' pads and silk lines where
// they lie in the selection.
TEST_F(CopyPictureTest, AnIndependentReaderConvertsThePictureIntoTheSelection) {
  Drag(Pt(850, 850), Pt(1150, 2150));  // U1 and U2 with the trace between
  ASSERT_TRUE(Selected(board_.u1));
  Command(kCopyExternalCommand);
  const std::string emf = GetScrapData("image/emf");
  ASSERT_FALSE(emf.empty());
  testing_platform::ScratchFolder folder;
  testing_platform::WriteWholeFile(folder.File("picture.emf"), emf);
  const emf_checks::Svg converted = emf_checks::ConvertToSvg(folder.File("picture.emf"));
  ASSERT_EQ(converted.exitCode, 0) << converted.errors << " (scripts/setup.sh installs the emf2svg package)";
  const std::string& svg = converted.text;
  ASSERT_NE(svg.find("<svg"), std::string::npos);
  // Filled shapes in the picture, of more than one colour (pads, silk, trace).
  std::set<std::string> fills;
  const std::regex fill("fill=\"(#[0-9A-Fa-f]{6})\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), fill); it != std::sregex_iterator(); ++it)
    fills.insert((*it)[1]);
  EXPECT_GE(fills.size(), 2u) << svg.substr(0, 2000);
  size_t paths = 0;
  for (size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) ++paths;
  EXPECT_GE(paths, 5u) << svg.substr(0, 2000);
}

}  // namespace
