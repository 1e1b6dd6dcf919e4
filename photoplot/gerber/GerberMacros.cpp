// Aperture macros for the named aperture styles. Every macro takes the
// table entry's two sizes: $1 the first (horizontal) size, $2 the second
// (vertical) size, in inches. Rings, spokes and strokes are a fifth of the
// smaller size wide (a tenth for the targets), since the table holds no
// third size; gaps of ring thermals are as wide as the ring.
//
// The oblong shapes need to know which size is the smaller one; an entry
// whose first size exceeds its second uses the macro's "H" form.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "photoplot/gerber/GerberHeader.h"

namespace {

// a x $1 + b x $2 + c, written as a macro expression.
struct Expr {
  double a = 0, b = 0, c = 0;
  Expr operator+(const Expr& o) const { return {a + o.a, b + o.b, c + o.c}; }
  Expr operator-(const Expr& o) const { return {a - o.a, b - o.b, c - o.c}; }
  Expr operator*(double k) const { return {a * k, b * k, c * k}; }
};
const Expr kFirst{1, 0, 0};
const Expr kSecond{0, 1, 0};

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", std::fabs(v));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string Text(const Expr& e) {
  std::string s;
  auto term = [&s](double k, const char* variable) {
    if (std::fabs(k) < 1e-9) return;
    s += k < 0 ? "-" : (s.empty() ? "" : "+");
    s += variable;
    s += "x" + Number(k);
  };
  term(e.a, "$1");
  term(e.b, "$2");
  if (std::fabs(e.c) >= 1e-9 || s.empty()) s += (e.c < 0 ? "-" : (s.empty() ? "" : "+")) + Number(e.c);
  return s;
}

struct Macro {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line) + "*"); }
  // A centre-line rectangle (primitive 21).
  void Rect(const Expr& w, const Expr& h, const Expr& x, const Expr& y) {
    Add("21,1," + Text(w) + "," + Text(h) + "," + Text(x) + "," + Text(y) + ",0");
  }
  void Circle(const Expr& d, const Expr& x, const Expr& y) { Add("1,1," + Text(d) + "," + Text(x) + "," + Text(y)); }
  // A closed outline (primitive 4), one vertex a line.
  void Outline(const std::vector<std::pair<Expr, Expr>>& points) {
    lines.push_back("4,1," + std::to_string(points.size()) + ",");
    for (const auto& p : points) lines.push_back(Text(p.first) + "," + Text(p.second) + ",");
    Add(Text(points.front().first) + "," + Text(points.front().second) + ",0");
  }
};

// The sizes of an entry's shape: W across, H down, s the smaller.
struct Sizes {
  Expr w, h, s;
};

void Obround(Macro& m, const Sizes& z, bool horizontal) {
  if (horizontal) {
    Expr d = (z.w - z.h) * 0.5;
    m.Rect(z.w - z.h, z.h, {}, {});
    m.Circle(z.h, d, {});
    m.Circle(z.h, Expr{} - d, {});
  } else {
    Expr d = (z.h - z.w) * 0.5;
    m.Rect(z.w, z.h - z.w, {}, {});
    m.Circle(z.w, {}, d);
    m.Circle(z.w, {}, Expr{} - d);
  }
}

// Spokes along both axes, a stroke wide, reaching a stroke beyond the pad.
void Spokes(Macro& m, const Sizes& z) {
  Expr t = z.s * 0.2;
  m.Rect(z.w + t * 2, t, {}, {});
  m.Rect(t, z.h + t * 2, {}, {});
}

// A rectangular ring a stroke wide; with gaps, open in the middle of each side.
void RectRing(Macro& m, const Sizes& z, bool gaps) {
  Expr t = z.s * 0.2;
  Expr halfW = z.w * 0.5, halfH = z.h * 0.5;
  Expr edgeY = halfH - t * 0.5, edgeX = halfW - t * 0.5;
  if (!gaps) {
    m.Rect(z.w, t, {}, edgeY);
    m.Rect(z.w, t, {}, Expr{} - edgeY);
    m.Rect(t, z.h, Expr{} - edgeX, {});
    m.Rect(t, z.h, edgeX, {});
    return;
  }
  Expr g = t;
  Expr barW = halfW - g * 0.5, barH = halfH - g * 0.5;
  Expr barX = (z.w + g) * 0.25, barY = (z.h + g) * 0.25;
  for (double sy : {1.0, -1.0})
    for (double sx : {1.0, -1.0}) {
      m.Rect(barW, t, barX * sx, edgeY * sy);
      m.Rect(t, barH, edgeX * sx, barY * sy);
    }
}

// An obround ring a stroke wide with gaps on both axes: four outlines, one a
// quadrant, each along the straight side and round the end.
void ObroundRing(Macro& m, const Sizes& z, bool horizontal) {
  // Worked out for the long side vertical; the horizontal form swaps the axes.
  Expr radius = z.s * 0.5;
  Expr d = horizontal ? (z.w - z.h) * 0.5 : (z.h - z.w) * 0.5;
  const double outerEnd = std::acos(0.2);        // where the outer arc meets the gap
  const double innerEnd = std::acos(1.0 / 3.0);  // the inner arc (radius 0.6)
  constexpr int kSteps = 6;
  for (double sx : {1.0, -1.0})
    for (double sy : {1.0, -1.0}) {
      std::vector<std::pair<Expr, Expr>> quarter;  // (across, along) the long axis
      Expr gapHalf = z.s * 0.1;
      quarter.push_back({radius, gapHalf});
      for (int i = 0; i <= kSteps; ++i) {
        double phi = outerEnd * i / kSteps;
        quarter.push_back({radius * std::cos(phi), d + radius * std::sin(phi)});
      }
      for (int i = kSteps; i >= 0; --i) {
        double phi = innerEnd * i / kSteps;
        quarter.push_back({radius * (0.6 * std::cos(phi)), d + radius * (0.6 * std::sin(phi))});
      }
      quarter.push_back({radius * 0.6, gapHalf});
      std::vector<std::pair<Expr, Expr>> points;
      for (const auto& q : quarter) {
        Expr across = q.first * sx, along = q.second * sy;
        points.push_back(horizontal ? std::make_pair(along, across) : std::make_pair(across, along));
      }
      m.Outline(points);
    }
}

bool Oblong(int16_t style) {
  switch (style) {
    case kStyleThermalOval:
    case kStyleThermalSquare:
    case kStyleThermalRect:
    case kStyleRingOval:
    case kStyleRingSquare:
    case kStyleRingRect:
    case kStyleAnnularRect:
      return true;
    default:
      return false;
  }
}

const char* BaseName(int16_t style) {
  switch (style) {
    case kStyleTarget:
      return "Target";
    case kStyleThermalRound:
      return "ThrmlRound";
    case kStyleThermalOval:
      return "ThrmlOval";
    case kStyleThermalSquare:
      return "ThrmlSqr";
    case kStyleThermalRect:
      return "ThrmlRCT";
    case kStyleRingRound:
      return "Thermal";
    case kStyleRingOval:
      return "ThermalOval";
    case kStyleRingSquare:
      return "ThermalSqr";
    case kStyleRingRect:
      return "ThermalRCT";
    case kStyleAnnularRound:
      return "AnulrRing";
    case kStyleAnnularRect:
      return "AnulrRCT";
    case kStyleDrillTarget:
      return "DrillTarget";
    default:
      return "";
  }
}

int16_t StyleOfBaseName(const std::string& base) {
  for (int16_t style :
       {kStyleTarget, kStyleThermalRound, kStyleThermalOval, kStyleThermalSquare, kStyleThermalRect, kStyleRingRound,
        kStyleRingOval, kStyleRingSquare, kStyleRingRect, kStyleAnnularRound, kStyleAnnularRect, kStyleDrillTarget})
    if (base == BaseName(style)) return style;
  return 0;
}

}  // namespace

std::string ApertureMacroName(const ApertureEntry& e) {
  std::string name = BaseName(e.style);
  if (!name.empty() && Oblong(e.style) && e.firstSize > e.secondSize) name += "H";
  return name;
}

std::vector<std::string> ApertureMacroLines(const std::string& name) {
  bool horizontal = false;
  int16_t style = StyleOfBaseName(name);
  if (!style && name.size() > 1 && name.back() == 'H') {
    style = StyleOfBaseName(name.substr(0, name.size() - 1));
    horizontal = style && Oblong(style);
    if (!horizontal) style = 0;
  }
  if (!style) return {};
  Sizes z{kFirst, kSecond, horizontal ? kSecond : kFirst};
  if (!Oblong(style)) z.h = kFirst;  // round shapes: the first size is the diameter
  Macro m;
  switch (style) {
    case kStyleTarget:
      m.Add("6,0,0,$1,$1x0.1,0,1,$1x0.1,$1x1.5,0");
      break;
    case kStyleDrillTarget:
      m.Add("6,0,0,$1,$1x0.1,0,1,$1x0.1,$1,0");
      break;
    case kStyleAnnularRound:
      m.Add("7,0,0,$1,$1x0.6,0,0");
      break;
    case kStyleRingRound:
      m.Add("7,0,0,$1,$1x0.6,$1x0.2,0");
      break;
    case kStyleThermalRound:
      m.Circle(z.w, {}, {});
      Spokes(m, z);
      break;
    case kStyleThermalOval:
      Obround(m, z, horizontal);
      Spokes(m, z);
      break;
    case kStyleThermalSquare:
    case kStyleThermalRect:
      m.Rect(z.w, z.h, {}, {});
      Spokes(m, z);
      break;
    case kStyleRingOval:
      ObroundRing(m, z, horizontal);
      break;
    case kStyleRingSquare:
    case kStyleRingRect:
      RectRing(m, z, true);
      break;
    case kStyleAnnularRect:
      RectRing(m, z, false);
      break;
    default:
      return {};
  }
  std::vector<std::string> lines{"%AM" + name + "*"};
  lines.insert(lines.end(), m.lines.begin(), m.lines.end());
  lines.back() += "%";
  return lines;
}
