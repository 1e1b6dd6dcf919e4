// emf2svg-conv, an independent reader of enhanced metafiles, converts a
// metafile the program wrote into SVG, whose shapes a test can then look at;
// and two metafiles the program drew of the same thing are set side by side.
//
//   emf_checks::Svg svg = emf_checks::ConvertToSvg(folder.File("picture.emf"));
//   ASSERT_EQ(svg.exitCode, 0) << svg.errors;
//   emf_checks::GlyphOutlineWatch glyphs;  // while both are recorded
//   EXPECT_EQ(emf_checks::MetafileDifference(later, first, glyphs), "");
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/MetafilePlayer.h"
#include "platform/testing/Testing.h"
#include "tests/support/ToolRun.h"

namespace emf_checks {

struct Svg {
  int exitCode = -1;
  std::string errors;
  std::string text;  // the SVG written ("" when none)
};

// Converts the metafile into "<emf>.svg" beside it.
inline Svg ConvertToSvg(const std::string& emf) {
  const std::string svg = emf + ".svg";
  tool_run::Run run =
      tool_run::RunTool("emf2svg-conv", {"-i", QString::fromStdString(emf), "-o", QString::fromStdString(svg)});
  return Svg{run.exitCode, run.errors, testing_platform::ReadWholeFile(svg)};
}

// The records of the metafiles recorded while it lives that fill outlines of
// glyphs, as the recorder names them, by metafile. One at a time.
class GlyphOutlineWatch {
 public:
  GlyphOutlineWatch() {
    Seen().clear();
    platform_testing_hooks::SetMetafileGlyphOutlineProbe(&Note);
  }
  ~GlyphOutlineWatch() {
    platform_testing_hooks::SetMetafileGlyphOutlineProbe(nullptr);
    Seen().clear();
  }
  GlyphOutlineWatch(const GlyphOutlineWatch&) = delete;
  GlyphOutlineWatch& operator=(const GlyphOutlineWatch&) = delete;

  // False when the metafile was not recorded while the watch lived.
  bool RecordsOf(const std::string& metafile, std::vector<uint32_t>* records) const {
    auto it = Seen().find(std::hash<std::string>()(metafile));
    if (it == Seen().end()) return false;
    *records = it->second;
    return true;
  }

 private:
  static std::map<size_t, std::vector<uint32_t>>& Seen() {
    static std::map<size_t, std::vector<uint32_t>> seen;
    return seen;
  }
  static void Note(const std::string& metafile, const std::vector<uint32_t>& records) {
    Seen()[std::hash<std::string>()(metafile)] = records;
  }
};

namespace detail {

using Polygon = std::vector<std::pair<double, double>>;

// A polygon set's polygons, false when the record does not hold them whole.
inline bool Polygons(const MetafileRecord& r, std::vector<Polygon>* out) {
  uint32_t count = 0, points = 0;
  if (!MetafileWord(r, 16, &count) || !MetafileWord(r, 20, &points)) return false;
  if (r.data.size() != 24 + 4 * size_t(count) + 8 * size_t(points)) return false;
  size_t at = 24 + 4 * size_t(count);
  out->clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = 0;
    MetafileWord(r, 24 + 4 * size_t(i), &n);
    Polygon p;
    for (uint32_t k = 0; k < n; ++k, at += 8) {
      int32_t x = 0, y = 0;
      if (!MetafileInt(r, at, &x) || !MetafileInt(r, at + 4, &y)) return false;
      p.emplace_back(x, y);
    }
    out->push_back(std::move(p));
  }
  return true;
}

// The farthest any corner of `a` lies from the outline of `b` (closed).
inline double FarthestFrom(const Polygon& a, const Polygon& b) {
  double farthest = 0;
  for (const auto& [px, py] : a) {
    double nearest = b.empty() ? 1e9 : std::hypot(px - b[0].first, py - b[0].second);
    for (size_t i = 0; i < b.size(); ++i) {
      const auto& [x0, y0] = b[i];
      const auto& [x1, y1] = b[(i + 1) % b.size()];
      const double dx = x1 - x0, dy = y1 - y0, length = dx * dx + dy * dy;
      const double t = length > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / length, 0.0, 1.0) : 0.0;
      nearest = std::min(nearest, std::hypot(px - x0 - t * dx, py - y0 - t * dy));
    }
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

}  // namespace detail

// Where two metafiles of one drawing part, "" when they draw the same: the
// same records in the same order, byte for byte, but for the records that
// fill glyph outlines (named by the recorder while `watch` lived) and what
// covers them. The font engine moves a glyph's outline by a few thousandths
// of a pixel after text drawn elsewhere in the process at a fraction of a
// pixel (the font file's face keeps that offset for the next outline it
// hands out): a point then rounds a unit the other way, or a curve is cut
// into one segment more or fewer. Such a record holds as many polygons, each
// within `tolerance` units of the other's outline (every corner of either
// that near the other's edges), its bounds within a unit; the header's
// bounds of the whole picture may lie a unit apart and its byte count
// differ. What a person sees is the same; every other shape (wires,
// outlines, dots, pictures) is compared exactly.
inline std::string MetafileDifference(const std::string& a, const std::string& b, const GlyphOutlineWatch& watch,
                                      double tolerance = 1.5) {
  std::vector<MetafileRecord> as, bs;
  if (!ReadMetafileRecords(a, &as)) return "the first is not a metafile";
  if (!ReadMetafileRecords(b, &bs)) return "the second is not a metafile";
  if (as.size() != bs.size()) return std::to_string(as.size()) + " records against " + std::to_string(bs.size());
  std::vector<uint32_t> glyphs, other;
  if (!watch.RecordsOf(a, &glyphs) || !watch.RecordsOf(b, &other))
    return "a metafile recorded while no glyph outline watch lived";
  if (glyphs != other) return "glyph outlines in other records";
  for (size_t i = 0; i < as.size(); ++i) {
    const MetafileRecord& x = as[i];
    const MetafileRecord& y = bs[i];
    const std::string record = "record " + std::to_string(i) + " (type " + std::to_string(x.type) + ")";
    if (x.type != y.type) return record + " against type " + std::to_string(y.type);
    const bool glyph = std::find(glyphs.begin(), glyphs.end(), uint32_t(i)) != glyphs.end();
    if (!glyph && x.type != kEmrHeader) {
      if (x.data != y.data) return record + " differs";
      continue;
    }
    // Bounds first (four words), within a unit.
    for (size_t word = 0; word < 4; ++word) {
      int32_t u = 0, v = 0;
      if (!MetafileInt(x, 4 * word, &u) || !MetafileInt(y, 4 * word, &v)) return record + " is cut short";
      if (std::abs(int64_t(u) - v) > 1)
        return record + " bounds word " + std::to_string(word) + ": " + std::to_string(u) + " against " +
               std::to_string(v);
    }
    if (x.type == kEmrHeader) {
      // After the bounds, all but the byte count (word 10) as they were.
      if (x.data.size() != y.data.size() || x.data.compare(16, 24, y.data, 16, 24) != 0 ||
          x.data.compare(44, std::string::npos, y.data, 44, std::string::npos) != 0)
        return record + " differs";
      continue;
    }
    std::vector<detail::Polygon> xs, ys;
    if (!detail::Polygons(x, &xs) || !detail::Polygons(y, &ys)) return record + " holds no whole polygon set";
    if (xs.size() != ys.size())
      return record + ": " + std::to_string(xs.size()) + " glyph polygons against " + std::to_string(ys.size());
    for (size_t k = 0; k < xs.size(); ++k) {
      const double apart = std::max(detail::FarthestFrom(xs[k], ys[k]), detail::FarthestFrom(ys[k], xs[k]));
      if (apart > tolerance)
        return record + " glyph polygon " + std::to_string(k) + " lies " + std::to_string(apart) + " units apart";
    }
  }
  return "";
}

}  // namespace emf_checks
