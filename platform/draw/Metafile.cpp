/*
 * Records Qt painting and a few direct shapes as an enhanced metafile held in a string, and splits
 * such a string back into records. QPainter calls reach the engine, which turns paths, pen strokes
 * and glyph outlines into filled polygon sets and images into bitmap records; Line, Frame and Text
 * write pen, shape and font records into the same buffer. The engine gathers the bytes, their
 * count and the covered bounds, which Finish needs for the header, so Finish comes last. Between
 * drawings the null pen stays selected, so that filled polygons get no outline of their own.
 */
#include "platform/draw/Metafile.h"

#include "platform/draw/MetafilePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kHeaderSize = 108;
constexpr uint32_t kNullPen = 0x80000008;  // stock object
constexpr uint32_t kMapModeText = 1;
constexpr uint32_t kTransparent = 1;
constexpr uint32_t kWinding = 2;
constexpr uint32_t kNullBrush = 0x80000005;  // stock objects
constexpr uint32_t kSystemFont = 0x8000000D;
// Handle slots: the brush of the filled shapes, the shape records' pen and font.
constexpr uint32_t kBrushSlot = 1, kPenSlot = 2, kFontSlot = 3, kHandleSlots = 4;

// Called by Finish, when set, with the finished bytes and the record numbers of the glyph
// outlines; shared by all recorders.
void (*gGlyphOutlineProbe)(const std::string&, const std::vector<uint32_t>&) = nullptr;

// Little-endian byte by byte, as the format wants, whatever the machine's own order.
void Put32(std::string* out, uint32_t v) {
  const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out->append(b, 4);
}
// The casts to uint8_t keep a byte of 0x80 or more from being sign-extended into the higher ones.
// The caller makes sure that four bytes from at lie within the string.
uint32_t Get32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

}  // namespace

// The record buffer, count and bounds are public because MetafileRecorder adds its own records to
// them, between those that QPainter causes.
class MetafileEngine : public QPaintEngine {
 public:
  MetafileEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

  bool begin(QPaintDevice*) override {
    setActive(true);
    return true;
  }
  bool end() override {
    setActive(false);
    return true;
  }
  Type type() const override { return QPaintEngine::User; }

  // Takes over just the parts marked dirty; QPainter reports changes before the next drawing call,
  // so the three copies are current when a shape arrives.
  void updateState(const QPaintEngineState& state) override {
    const DirtyFlags dirty = state.state();
    if (dirty & DirtyPen) pen_ = state.pen();
    if (dirty & DirtyBrush) brush_ = state.brush();
    if (dirty & DirtyTransform) transform_ = state.transform();
  }

  void drawPath(const QPainterPath& path) override {
    // The fill goes first so that the stroke lies over its edge.
    if (brush_.style() != Qt::NoBrush) Fill(transform_.map(path), BrushColor(brush_));
    if (pen_.style() != Qt::NoPen) Stroke(path);
  }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count < 2) return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i) path.lineTo(points[i]);
    // An open line is stroked but never filled, even with a brush set.
    if (mode == PolylineMode) {
      if (pen_.style() != Qt::NoPen) Stroke(path);
      return;
    }
    // Closing the path makes the stroke include the edge from the last point back to the first.
    path.closeSubpath();
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    drawPath(path);
  }

  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
  }

  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override {
    const QRect source = sr.toAlignedRect().intersected(image.rect());
    if (source.isEmpty()) return;
    // On a little-endian machine RGB32 pixels lie in memory as blue, green, red and a filler byte,
    // the order a 32-bit bitmap needs, and rows of 4-byte pixels need no padding.
    const QImage bits = image.copy(source).convertToFormat(QImage::Format_RGB32);
    const QRect dest = transform_.mapRect(r).toAlignedRect();
    std::string rec;
    const uint32_t w = uint32_t(bits.width()), h = uint32_t(bits.height());
    const uint32_t bmiSize = 40, bitsSize = w * h * 4;
    Bounds(dest);
    for (int32_t v : {dest.left(), dest.top(), dest.right(), dest.bottom()}) Put32(&rec, uint32_t(v));
    for (int32_t v : {dest.left(), dest.top(), 0, 0, int32_t(w), int32_t(h)}) Put32(&rec, uint32_t(v));
    // Offsets count from the start of the record: 8 bytes of type and size, 16 of bounds, 24 of
    // position and source, and 32 of the eight fields below make 80, so the pixels start at 120.
    const uint32_t offBmi = 80;
    for (uint32_t v : {offBmi, bmiSize, offBmi + bmiSize, bitsSize, 0u /*DIB_RGB_COLORS*/, 0x00CC0020u /*SRCCOPY*/,
                       uint32_t(dest.width()), uint32_t(dest.height())})
      Put32(&rec, v);
    // BITMAPINFOHEADER: bottom-up rows of 32-bit pixels.
    for (uint32_t v : {bmiSize, w, h}) Put32(&rec, v);
    Put32(&rec, 1u | (32u << 16));
    for (uint32_t v : {0u, bitsSize, 0u, 0u, 0u, 0u}) Put32(&rec, v);
    for (int y = int(h) - 1; y >= 0; --y)
      rec.append(reinterpret_cast<const char*>(bits.constScanLine(y)), size_t(w) * 4);
    Record(kEmrStretchDIBits, rec);
  }

  // Text: the base engine turns the glyphs into their outlines, which come
  // back through drawPath filled with the pen's colour.
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    // The flag holds only during the base call, so Fill notes just the polygon sets that come from
    // glyphs.
    inText_ = true;
    QPaintEngine::drawTextItem(p, item);
    inText_ = false;
  }

  void Words(uint32_t type, std::initializer_list<uint32_t> words) {
    std::string body;
    for (uint32_t w : words) Put32(&body, w);
    Record(type, body);
  }

  // The records and what they cover.
  void Record(uint32_t type, const std::string& body) {
    Put32(&records_, type);
    // The size counts the 8 bytes of type and size too. It must be a multiple of 4 and nothing is
    // padded here, so Comment and Text pad their data themselves.
    Put32(&records_, uint32_t(8 + body.size()));
    records_ += body;
    ++count_;
  }
  void Bounds(const QRect& r) {
    if (r.isEmpty()) return;
    bounds_ = bounds_.isNull() ? r : bounds_.united(r);
  }

  std::string records_;
  uint32_t count_ = 0;
  QRect bounds_;
  // The polygon sets that fill glyph outlines, by their place among the
  // records after the header.
  std::vector<uint32_t> glyphOutlines_;

 private:
  static uint32_t BrushColor(const QBrush& brush) {
    const QColor c = brush.color();
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
  }

  // The path's outline with the pen's width (at least one unit), filled.
  void Stroke(const QPainterPath& path) {
    // The outline is widened before the transform is applied, so the pen's width scales with the
    // drawing.
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(1.0, pen_.widthF()));
    stroker.setCapStyle(pen_.capStyle());
    stroker.setJoinStyle(pen_.joinStyle());
    QPainterPath outline = stroker.createStroke(path);
    // Winding fill keeps places where the outline overlaps itself solid; odd-even filling would
    // leave holes there.
    outline.setFillRule(Qt::WindingFill);
    Fill(transform_.map(outline), BrushColor(pen_.brush()));
  }

  // A solid brush of the colour selected, the polygons of the path filled
  // with it by its fill rule, the brush deleted.
  void Fill(const QPainterPath& path, uint32_t color) {
    // Curves are flattened to straight pieces here; the path is already transformed, so the pieces
    // suit its final size.
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    if (polygons.isEmpty()) return;
    std::string body;
    Put32(&body, kBrushSlot);
    for (uint32_t v : {0u /*BS_SOLID*/, color, 0u}) Put32(&body, v);
    Record(kEmrCreateBrushIndirect, body);
    body.clear();
    Put32(&body, kBrushSlot);
    Record(kEmrSelectObject, body);
    body.clear();
    Put32(&body, path.fillRule() == Qt::WindingFill ? kWinding : 1);
    Record(kEmrSetPolyFillMode, body);
    body.clear();
    QRect area;
    uint32_t points = 0;
    for (const QPolygonF& p : polygons) {
      area = area.isNull() ? p.boundingRect().toAlignedRect() : area.united(p.boundingRect().toAlignedRect());
      points += uint32_t(p.size());
    }
    Bounds(area);
    for (int32_t v : {area.left(), area.top(), area.right(), area.bottom()}) Put32(&body, uint32_t(v));
    // The number of polygons and of all points, then each polygon's size, then the points in one
    // run: the sizes alone tell a reader where a polygon ends.
    Put32(&body, uint32_t(polygons.size()));
    Put32(&body, points);
    for (const QPolygonF& p : polygons) Put32(&body, uint32_t(p.size()));
    for (const QPolygonF& p : polygons)
      for (const QPointF& q : p) {
        Put32(&body, uint32_t(int32_t(std::lround(q.x()))));
        Put32(&body, uint32_t(int32_t(std::lround(q.y()))));
      }
    // count_ is still the place of the record about to be added. After the constructor's three
    // records (0 to 2), a first glyph's brush, selection and fill mode take 3 to 5 and its
    // polygons 6.
    if (inText_) glyphOutlines_.push_back(count_);
    Record(kEmrPolyPolygon, body);
    body.clear();
    Put32(&body, kBrushSlot);
    Record(kEmrDeleteObject, body);
  }

  QPen pen_;
  QBrush brush_;
  QTransform transform_;
  bool inText_ = false;
};

// Only the size of area is kept, at least 1 by 1; its origin does not shift the drawing.
MetafileRecorder::MetafileRecorder(const Rect& area)
    : engine_(std::make_unique<MetafileEngine>()),
      width_(std::max(1, area.right - area.left)),
      height_(std::max(1, area.bottom - area.top)) {
  std::string body;
  Put32(&body, kMapModeText);
  engine_->Record(kEmrSetMapMode, body);
  body.clear();
  Put32(&body, kTransparent);
  engine_->Record(kEmrSetBkMode, body);
  body.clear();
  // Selected once here; Line and Frame return to it after using their own pens, because Fill
  // selects no pen.
  Put32(&body, kNullPen);
  engine_->Record(kEmrSelectObject, body);
}

MetafileRecorder::~MetafileRecorder() = default;

QPaintEngine* MetafileRecorder::paintEngine() const { return engine_.get(); }

int MetafileRecorder::metric(PaintDeviceMetric m) const {
  switch (m) {
    case PdmWidth:
      return width_;
    case PdmHeight:
      return height_;
    case PdmWidthMM:
      // A unit counts as a thousandth of an inch: 1000 units give 1000 * 254 / 10000 = 25 mm.
      return std::max(1, width_ * 254 / 10000);
    case PdmHeightMM:
      return std::max(1, height_ * 254 / 10000);
    case PdmNumColors:
      return 0x7FFFFFFF;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      // At 72 dots per inch a font's point size equals its pixel size.
      return 72;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return int(QPaintDevice::devicePixelRatioFScale());
    default:
      return 0;
  }
}

void MetafileRecorder::Comment(const void* data, uint32_t size) {
  std::string body;
  // The stored size is the unpadded one: 5 bytes of data are followed by 3 zeros that it does not
  // count.
  Put32(&body, size);
  body.append(static_cast<const char*>(data), size);
  body.append((4 - size % 4) % 4, '\0');
  // The comment leads: it goes before the records made so far.
  std::string record;
  Put32(&record, kEmrGdiComment);
  Put32(&record, uint32_t(8 + body.size()));
  record += body;
  engine_->records_.insert(0, record);
  ++engine_->count_;
  // The record put in front moves the others one place on, so the noted glyph places move along.
  for (uint32_t& at : engine_->glyphOutlines_) ++at;
}

std::string MetafileRecorder::Finish() {
  std::string eof;
  // Type, size, no palette entries, the palette's offset, and the size once more at the end, so
  // that a reader can find the record's start from the end of the data.
  for (uint32_t v : {uint32_t(kEmrEof), 20u, 0u, 16u, 20u}) Put32(&eof, v);
  const QRect b = engine_->bounds_.isNull() ? QRect(0, 0, 1, 1) : engine_->bounds_;
  std::string out;
  Put32(&out, kEmrHeader);
  Put32(&out, kHeaderSize);
  for (int32_t v : {b.left(), b.top(), b.right(), b.bottom()}) Put32(&out, uint32_t(v));
  // The frame in hundredths of a millimetre: a unit is a thousandth of an inch.
  for (int32_t v : {0, 0, width_ * 254 / 100, height_ * 254 / 100}) Put32(&out, uint32_t(v));
  Put32(&out, kEmfSignature);
  Put32(&out, 0x10000);
  const uint32_t total = uint32_t(kHeaderSize + engine_->records_.size() + eof.size());
  Put32(&out, total);
  // The header and the end record are not in count_.
  Put32(&out, engine_->count_ + 2);
  // Slot 0 belongs to the metafile itself, so the three slots used make a count of 4.
  Put32(&out, kHandleSlots);
  Put32(&out, 0);  // reserved (16 bits) and no description (first half)
  Put32(&out, 0);
  Put32(&out, 0);
  Put32(&out, 0);                                                       // no palette
  for (int32_t v : {10000, 10000, 254, 254}) Put32(&out, uint32_t(v));  // pixels and mm
  for (uint32_t v : {0u, 0u, 0u}) Put32(&out, v);                       // no pixel format, no OpenGL
  for (int32_t v : {254000, 254000}) Put32(&out, uint32_t(v));
  out.resize(kHeaderSize, '\0');
  out += engine_->records_;
  out += eof;
  // This also drops the set-up records, which only the constructor writes.
  engine_->records_.clear();
  engine_->count_ = 0;
  if (gGlyphOutlineProbe) {
    std::vector<uint32_t> records;
    for (uint32_t at : engine_->glyphOutlines_) records.push_back(at + 1);  // after the header
    gGlyphOutlineProbe(out, records);
  }
  engine_->glyphOutlines_.clear();
  return out;
}

namespace platform_testing_hooks {
void SetMetafileGlyphOutlineProbe(void (*probe)(const std::string& metafile, const std::vector<uint32_t>& records)) {
  gGlyphOutlineProbe = probe;
}
}  // namespace platform_testing_hooks

namespace {

// Swaps red and blue, from 0xRRGGBB to the records' order with red lowest: 0xFF8000 becomes
// 0x0080FF.
uint32_t Bgr(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

}  // namespace

void MetafileRecorder::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t rgb) {
  MetafileEngine& e = *engine_;
  width = std::max(1, width);
  e.Words(kEmrCreatePen, {kPenSlot, kPenSolid, uint32_t(width), 0, Bgr(rgb)});
  e.Words(kEmrSelectObject, {kPenSlot});
  e.Words(kEmrMoveToEx, {uint32_t(x0), uint32_t(y0)});
  if (x0 != x1 && y0 != y1) {
    // LineTo leaves out its end point, so a slanted line gets one more step to the right to cover
    // it.
    e.Words(kEmrLineTo, {uint32_t(x1), uint32_t(y1)});
    e.Words(kEmrLineTo, {uint32_t(x1 + 1), uint32_t(y1)});
  } else {
    const int32_t dx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0;
    const int32_t dy = y1 > y0 ? 1 : y1 < y0 ? -1 : 0;
    // A level or upright line runs one unit further in its own direction: from (10, 5) to (20, 5)
    // it is drawn to (21, 5). A line of no length goes one unit right, which leaves a dot.
    e.Words(kEmrLineTo, {uint32_t(x1 + (dx == 0 && dy == 0 ? 1 : dx)), uint32_t(y1 + dy)});
  }
  // The pen is deselected before it is deleted, which frees its slot for the next Line or Frame.
  e.Words(kEmrSelectObject, {kNullPen});
  e.Words(kEmrDeleteObject, {kPenSlot});
  e.Bounds(
      QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1) + width, std::max(y0, y1) + width)));
}

void MetafileRecorder::Frame(uint32_t type, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                             uint32_t rgb) {
  MetafileEngine& e = *engine_;
  // This pen style keeps a wide line within the rectangle instead of centring it on the edge.
  constexpr uint32_t kInsideFrame = 6;
  e.Words(kEmrCreatePen, {kPenSlot, kInsideFrame, uint32_t(std::max(1, width)), 0, Bgr(rgb)});
  e.Words(kEmrSelectObject, {kPenSlot});
  // The null brush stays selected afterwards; Fill selects its own brush before each polygon set.
  e.Words(kEmrSelectObject, {kNullBrush});
  // Any type other than the ellipse is written as a rectangle.
  e.Words(type == kEmrEllipse ? kEmrEllipse : kEmrRectangle,
          {uint32_t(left), uint32_t(top), uint32_t(right), uint32_t(bottom)});
  e.Words(kEmrSelectObject, {kNullPen});
  e.Words(kEmrDeleteObject, {kPenSlot});
  e.Bounds(QRect(QPoint(left, top), QPoint(right, bottom)));
}

void MetafileRecorder::Text(int32_t x, int32_t y, const std::string& latin1, const TextFont& font, int32_t angle,
                            uint32_t rgb) {
  MetafileEngine& e = *engine_;
  // The font: height as negative pixels, escapement counter-clockwise in tenths.
  std::string body;
  // The angle runs clockwise: 90 gives 2700, and the outer remainder turns the 360 that comes from
  // angle 0 into 0.
  const int32_t escapement = ((360 - angle % 360) % 360) * 10;
  for (int32_t v :
       {int32_t(kFontSlot), -std::max(1, font.pixelHeight), 0, escapement, escapement, font.bold ? 700 : 400})
    Put32(&body, uint32_t(v));
  body += char(font.italic ? 1 : 0);
  body += char(font.underline ? 1 : 0);
  body.append(6, '\0');  // strike-out, character set, precisions, quality, pitch
  for (size_t i = 0; i < 32; ++i) {
    // At most 31 characters are taken, so the field's last unit is a closing zero; the zero byte
    // after each character widens it to UTF-16.
    body += i < 31 && i < font.face.size() ? font.face[i] : '\0';
    body += '\0';
  }
  e.Record(kEmrExtCreateFontIndirectW, body);
  e.Words(kEmrSelectObject, {kFontSlot});
  e.Words(kEmrSetTextColor, {Bgr(rgb)});
  e.Words(kEmrSetTextAlign, {kTextAlignBaseline});
  // EXTTEXTOUTW: bounds, graphics mode, scales, then the text record with
  // the string (UTF-16) after its fixed part and no spacing array.
  body.clear();
  for (int i = 0; i < 4; ++i) Put32(&body, 0);
  Put32(&body, 1);
  Put32(&body, 0);
  Put32(&body, 0);
  Put32(&body, uint32_t(x));
  Put32(&body, uint32_t(y));
  Put32(&body, uint32_t(latin1.size()));
  // The string's offset from the record's start: 8 bytes of type and size plus the 68 of fixed
  // fields.
  Put32(&body, 8 + 68);
  Put32(&body, 0);
  for (int i = 0; i < 4; ++i) Put32(&body, 0);
  Put32(&body, 0);
  for (char c : latin1) {
    body += c;
    body += '\0';
  }
  // Three characters make 68 + 6 = 74 bytes, so 2 zeros follow; an even number needs none.
  body.append((4 - body.size() % 4) % 4, '\0');
  e.Record(kEmrExtTextOutW, body);
  // The stock font takes over first, so that the font is not in use when it is deleted.
  e.Words(kEmrSelectObject, {kSystemFont});
  e.Words(kEmrDeleteObject, {kFontSlot});
  // Wherever it turns, the string stays within its length of its start.
  const int32_t reach = (int32_t(latin1.size()) + 1) * std::max(1, font.pixelHeight);
  // Three characters at height 10 reach 40 units, giving a square of 80 a side around the start.
  e.Bounds(QRect(x - reach, y - reach, 2 * reach, 2 * reach));
}

// Splits a metafile into records, each body without its 8 bytes of type and size. On false,
// *records keeps those read before the failure.
bool ReadMetafileRecords(const std::string& emf, std::vector<MetafileRecord>* records) {
  records->clear();
  size_t at = 0;
  while (at + 8 <= emf.size()) {
    const uint32_t type = Get32(emf, at), size = Get32(emf, at + 4);
    // At least 8 bytes remain here, so the subtraction cannot wrap, and the least size of 8 keeps
    // the loop moving forward.
    if (size < 8 || size % 4 != 0 || size > emf.size() - at) return false;
    // The first record must be a header; its 88 bytes or more cover the signature at 40 and the
    // total length at 48.
    if (records->empty() &&
        (type != kEmrHeader || size < 88 || Get32(emf, 40) != kEmfSignature || Get32(emf, 48) != emf.size()))
      return false;
    records->push_back(MetafileRecord{type, emf.substr(at + 8, size - 8)});
    at += size;
    // Bytes after the end record count as failure, and so does running out of data without one.
    if (type == kEmrEof) return at == emf.size();
  }
  return false;
}
