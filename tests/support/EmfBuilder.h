// Enhanced metafiles built record by record from the published layouts, for
// the records the suite's writer and pstoedit do not write (ellipses, arcs,
// paths, wide strings) and for damaged counts.
//
//   emf_builder::Emf emf(3);                               // 3 handle slots
//   emf.Pen(1, 0, 2, 0x0000FF);                             // CREATEPEN, SELECTOBJECT
//   emf.Box(kEmrEllipse, 10, 20, 110, 70);
//   std::string bytes = emf.Finish();                       // header ... EOF
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/MetafilePlayer.h"

namespace emf_builder {

inline void Put32(std::string* out, uint32_t v) {
  const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out->append(b, 4);
}

class Emf {
 public:
  explicit Emf(uint32_t handles, int32_t width = 1000, int32_t height = 1000)
      : handles_(handles), width_(width), height_(height) {}

  void Record(uint32_t type, const std::string& body) {
    Put32(&records_, type);
    Put32(&records_, uint32_t(8 + body.size()));
    records_ += body;
    ++count_;
  }
  void Words(uint32_t type, std::initializer_list<int64_t> words) {
    std::string body;
    for (int64_t w : words) Put32(&body, uint32_t(w));
    Record(type, body);
  }
  // A pen made in the slot and selected.
  void Pen(uint32_t slot, uint32_t style, int32_t width, uint32_t color) {
    Words(kEmrCreatePen, {slot, style, width, 0, color});
    Words(kEmrSelectObject, {slot});
  }
  void Brush(uint32_t slot, uint32_t style, uint32_t color) {
    Words(kEmrCreateBrushIndirect, {slot, style, color, 0});
    Words(kEmrSelectObject, {slot});
  }
  // ELLIPSE, RECTANGLE (box only), ROUNDRECT (corner), ARC, CHORD, PIE (ends).
  void Box(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b, std::vector<int32_t> extra = {}) {
    std::string body;
    for (int32_t v : {l, t, r, b}) Put32(&body, uint32_t(v));
    for (int32_t v : extra) Put32(&body, uint32_t(v));
    Record(type, body);
  }
  // POLY... records of 32-bit points, or 16-bit ones for the ...16 types;
  // count overrides the count word (for damaged records).
  void Poly(uint32_t type, const std::vector<std::pair<int32_t, int32_t>>& points, int64_t count = -1) {
    std::string body;
    for (int i = 0; i < 4; ++i) Put32(&body, 0);
    Put32(&body, uint32_t(count < 0 ? int64_t(points.size()) : count));
    PutPoints(&body, type, points);
    Record(type, body);
  }
  void PolyPoly(uint32_t type, const std::vector<std::vector<std::pair<int32_t, int32_t>>>& figures,
                int64_t total = -1) {
    std::string body;
    for (int i = 0; i < 4; ++i) Put32(&body, 0);
    size_t sum = 0;
    for (const auto& f : figures) sum += f.size();
    Put32(&body, uint32_t(figures.size()));
    Put32(&body, uint32_t(total < 0 ? int64_t(sum) : total));
    for (const auto& f : figures) Put32(&body, uint32_t(f.size()));
    for (const auto& f : figures) PutPoints(&body, type, f);
    Record(type, body);
  }
  // EXTCREATEFONTINDIRECTW with the height, escapement, weight and face; selected.
  void Font(uint32_t slot, int32_t height, int32_t escapement, int32_t weight, const std::string& face,
            bool italic = false) {
    std::string body;
    for (int64_t v :
         {int64_t(slot), int64_t(height), int64_t(0), int64_t(escapement), int64_t(escapement), int64_t(weight)})
      Put32(&body, uint32_t(v));
    body += char(italic ? 1 : 0);
    body += std::string(7, '\0');
    for (size_t i = 0; i < 32; ++i) {
      const char c = i < face.size() ? face[i] : '\0';
      body += c;
      body += '\0';
    }
    Record(kEmrExtCreateFontIndirectW, body);
    Words(kEmrSelectObject, {slot});
  }
  // EXTTEXTOUTA or EXTTEXTOUTW of the string at the reference point; chars
  // overrides the character count (for damaged records).
  void Text(uint32_t type, int32_t x, int32_t y, const std::string& text, int64_t chars = -1) {
    const bool wide = type == kEmrExtTextOutW;
    std::string body;
    for (int i = 0; i < 4; ++i) Put32(&body, 0);  // bounds
    Put32(&body, 1);                              // graphics mode
    Put32(&body, 0);
    Put32(&body, 0);  // scales
    Put32(&body, uint32_t(x));
    Put32(&body, uint32_t(y));
    Put32(&body, uint32_t(chars < 0 ? int64_t(text.size()) : chars));
    Put32(&body, 8 + 68);  // the string follows the fixed part
    Put32(&body, 0);       // options
    for (int i = 0; i < 4; ++i) Put32(&body, 0);
    Put32(&body, 0);  // no spacing
    for (char c : text) {
      body += c;
      if (wide) body += '\0';
    }
    body.append((4 - body.size() % 4) % 4, '\0');
    Record(type, body);
  }
  void Comment(const std::string& bytes) {
    std::string body;
    Put32(&body, uint32_t(bytes.size()));
    body += bytes;
    body.append((4 - body.size() % 4) % 4, '\0');
    Record(kEmrGdiComment, body);
  }

  std::string Finish() const {
    std::string eof;
    for (uint32_t v : {uint32_t(kEmrEof), 20u, 0u, 16u, 20u}) Put32(&eof, v);
    std::string out;
    Put32(&out, kEmrHeader);
    Put32(&out, 108);
    for (int32_t v : {0, 0, width_, height_}) Put32(&out, uint32_t(v));
    for (int32_t v : {0, 0, width_ * 2540 / 96, height_ * 2540 / 96}) Put32(&out, uint32_t(v));
    Put32(&out, 0x464D4520);
    Put32(&out, 0x10000);
    Put32(&out, uint32_t(108 + records_.size() + eof.size()));
    Put32(&out, count_ + 2);
    Put32(&out, handles_);
    for (int i = 0; i < 3; ++i) Put32(&out, 0);
    for (int32_t v : {1920, 1080, 508, 286}) Put32(&out, uint32_t(v));
    for (int i = 0; i < 3; ++i) Put32(&out, 0);
    for (int32_t v : {508000, 286000}) Put32(&out, uint32_t(v));
    return out + records_ + eof;
  }

 private:
  static void PutPoints(std::string* body, uint32_t type, const std::vector<std::pair<int32_t, int32_t>>& points) {
    const bool shortPoints = type >= kEmrPolyBezier16 && type <= kEmrPolyPolygon16;
    for (const auto& [x, y] : points) {
      if (shortPoints) {
        Put32(body, (uint32_t(x) & 0xFFFF) | (uint32_t(y) << 16));
      } else {
        Put32(body, uint32_t(x));
        Put32(body, uint32_t(y));
      }
    }
  }

  uint32_t handles_;
  int32_t width_, height_;
  std::string records_;
  uint32_t count_ = 0;
};

}  // namespace emf_builder
