/*
 * Runs a colour choice through the presenter and converts between three colour forms: 16-bit
 * components for the caller, 0x00RRGGBB for the presenter and 0x00BBGGRR for the stored custom
 * colours. The custom colours are one set shared by the whole program, copied into each request
 * and replaced from each answer, so SetCustomColors has to come before GetColor and
 * GetCustomColors after it.
 */
#include "platform/ui/ColorChooser.h"

#include "platform/ui/Presenter.h"

namespace {

std::array<ColorRef, kCustomColorCount> MakeWhite() {
  std::array<ColorRef, kCustomColorCount> colors;
  colors.fill(0x00FFFFFF);
  return colors;
}
std::array<ColorRef, kCustomColorCount> gCustomColors = MakeWhite();

// 0x00BBGGRR <-> 0x00RRGGBB: the same swap both ways.
uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

uint32_t ToRGB(const RGBColor& c) {
  return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

// Multiplying by 257 puts the byte in both halves, so 0xFF becomes 0xFFFF and 0x80 becomes 0x8080,
// and ToRGB gets the same byte back.
RGBColor FromRGB(uint32_t rgb) {
  return RGBColor{uint16_t(((rgb >> 16) & 0xFF) * 257), uint16_t(((rgb >> 8) & 0xFF) * 257),
                  uint16_t((rgb & 0xFF) * 257)};
}

}  // namespace

ColorRef PackedColorToColorRef(PackedColor color) { return SwapRedBlue(PackedColorToRGB(color) & 0x00FFFFFF); }

void SetCustomColors(const ColorRef colors[kCustomColorCount]) {
  if (!colors) return;
  for (int i = 0; i < kCustomColorCount; ++i) gCustomColors[size_t(i)] = colors[i] & 0x00FFFFFF;
}

void GetCustomColors(ColorRef colors[kCustomColorCount]) {
  if (!colors) return;
  for (int i = 0; i < kCustomColorCount; ++i) colors[i] = gCustomColors[size_t(i)];
}

bool GetColor(std::string_view prompt, const RGBColor& inColor, RGBColor* outColor) {
  ColorChooserRequest request;
  request.prompt = std::string(prompt);
  request.color = ToRGB(inColor);
  for (int i = 0; i < kCustomColorCount; ++i) request.customColors[size_t(i)] = SwapRedBlue(gCustomColors[size_t(i)]);
  const ColorChooserAnswer answer = GetPresenter()->RunColorChooser(request);
  for (int i = 0; i < kCustomColorCount; ++i)
    gCustomColors[size_t(i)] = SwapRedBlue(answer.customColors[size_t(i)] & 0x00FFFFFF);
  // A colour chosen as it was shown keeps its full 16-bit components.
  const uint32_t chosen = answer.color & 0x00FFFFFF;
  // Without the comparison a component of 0x1234 would come back as 0x1212 after a plain OK.
  if (outColor) *outColor = answer.chosen && chosen != request.color ? FromRGB(chosen) : inColor;
  return answer.chosen;
}
