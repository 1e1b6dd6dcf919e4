// A picture offered on the clipboard (OfferScrapPicture) is drawn only when
// a program asks for it: the types are those of PutScrapPicture, each form
// is drawn at its first request and handed over as drawn after that, and
// the source goes when the clipboard's contents are replaced. At the
// program's end (SettleScrapOffer) the source goes too; where no clipboard
// manager takes the contents then (here: no window system), nothing more is
// drawn for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Scrap.h"

namespace {

const char kWindowsPictureType[] = "application/x-qt-windows-mime;value=\"Enhanced Metafile\"";

// What a source drew, and whether it went.
struct SourceLife {
  int pictures = 0;
  int renderings = 0;
  bool gone = false;
};

class CountingPicture final : public ScrapPictureSource {
 public:
  explicit CountingPicture(SourceLife* life) : life_(life) {}
  ~CountingPicture() override { life_->gone = true; }
  std::string Picture() override {
    ++life_->pictures;
    return "the metafile";
  }
  std::string Rendering() override {
    ++life_->renderings;
    return "the rendering";
  }

 private:
  SourceLife* life_;
};

TEST(ScrapOffer, EachFormIsDrawnAtItsFirstRequestAndTheSourceGoesWithTheContents) {
  for (const bool replacedByText : {false, true}) {
    SCOPED_TRACE(replacedByText ? "another text copied" : "the clipboard emptied");
    SourceLife life;
    const int32_t changes = GetScrapChangeCount();
    ASSERT_EQ(OfferScrapPicture(std::make_unique<CountingPicture>(&life)), noErr);
    EXPECT_GT(GetScrapChangeCount(), changes);
    EXPECT_EQ(GetScrapTypes(),
              (std::vector<std::string>{"image/emf", "image/x-emf", kWindowsPictureType, "image/png"}));
    EXPECT_EQ(life.pictures + life.renderings, 0) << "drawn before it was asked for";
    for (int k = 0; k < 2; ++k) EXPECT_EQ(GetScrapData("image/png"), "the rendering");
    EXPECT_EQ(life.renderings, 1);
    EXPECT_EQ(life.pictures, 0);
    for (const char* type : {"image/emf", "image/x-emf", kWindowsPictureType})
      EXPECT_EQ(GetScrapData(type), "the metafile") << type;
    EXPECT_EQ(life.pictures, 1);
    EXPECT_EQ(GetScrapData("text/plain"), "");
    EXPECT_FALSE(life.gone);
    ASSERT_EQ(replacedByText ? PutScrapText("from elsewhere") : ZeroScrap(), noErr);
    EXPECT_TRUE(life.gone);
    EXPECT_EQ(GetScrapData("image/png"), "");
  }
}

TEST(ScrapOffer, SettledAtTheEndItKeepsWhatWasDrawnAndDrawsNothingMore) {
  SourceLife life;
  ASSERT_EQ(OfferScrapPicture(std::make_unique<CountingPicture>(&life)), noErr);
  EXPECT_EQ(GetScrapData("image/emf"), "the metafile");
  SettleScrapOffer();
  EXPECT_TRUE(life.gone);
  EXPECT_EQ(GetScrapData("image/emf"), "the metafile");
  EXPECT_EQ(GetScrapData("image/png"), "");
  EXPECT_EQ(life.pictures, 1);
  EXPECT_EQ(life.renderings, 0);
  // A picture put whole is no offer: nothing to settle.
  ASSERT_EQ(PutScrapPicture("whole", "png"), noErr);
  SettleScrapOffer();
  EXPECT_EQ(GetScrapData("image/png"), "png");
  ASSERT_EQ(ZeroScrap(), noErr);
}

}  // namespace
