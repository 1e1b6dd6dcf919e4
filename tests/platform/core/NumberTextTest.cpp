// Numbers read from files and fields follow the C rules whatever the locale
// the program runs under: a German locale (a decimal comma) changes nothing.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/Strings.h"

namespace {

// Puts every category of the locale in place while alive (as the Qt
// application adopts the person's locale), and the previous one back.
class WithLocale {
 public:
  explicit WithLocale(const char* name) {
    saved_ = std::setlocale(LC_ALL, nullptr);
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~WithLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  bool Ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

constexpr const char* kCommaLocale = "de_DE.UTF-8";

struct Case {
  const char* text;
  double value;
  size_t used;
} const kCases[] = {
    {"12.5", 12.5, 4},
    {"-0.0254", -0.0254, 7},
    {"  +7", 7, 4},
    {"1e3x", 1000, 3},
    {"12,5", 12, 2},  // a comma ends the number, as in every file format here
    {".5", 0.5, 2},
    {"", 0, 0},
    {"abc", 0, 0},
    {"-", 0, 0},
    {"0.090 Custom", 0.09, 5},
};

void CheckCases(const char* where) {
  for (const Case& c : kCases) {
    size_t used = 99;
    EXPECT_DOUBLE_EQ(TextToDoubleC(c.text, &used), c.value) << where << ": " << c.text;
    EXPECT_EQ(used, c.used) << where << ": " << c.text;
  }
}

TEST(NumberText, TheCRulesUnderTheCLocaleAndUnderADecimalCommaLocale) {
  CheckCases("C");
  WithLocale german(kCommaLocale);
  ASSERT_TRUE(german.Ok()) << "The locale " << kCommaLocale << " is not available; scripts/setup.sh generates it.";
  // The locale really has a decimal comma: the libc conversion reads "12.5" as 12.
  ASSERT_EQ(std::strtod("12.5", nullptr), 12.0);
  CheckCases(kCommaLocale);
}

}  // namespace
