// Enhanced metafiles: a paint device that records what a port draws on it as
// Windows enhanced-metafile (EMF) records, written here from the published
// record layouts, and a reader of the record list that such a file holds.
//
//   MetafileRecorder recorder(Rect{0, 0, 500, 800});  // local area of the drawing
//   recorder.Comment("TELK - Foliant.", 16);          // first record after the header
//   GrafPort port;
//   OpenPortOnDevice(&port, &recorder, &area);        // draw with the port ...
//   ClosePort(&port);
//   std::string emf = recorder.Finish();               // header ... EMR_EOF
//
// One device unit is one local unit of the drawing (MM_TEXT), declared to be
// a thousandth of an inch in the header's frame. Filled shapes become
// polypolygons with a solid brush of their colour; lines and outlines are
// turned into the filled outline of the pen; text becomes the outlines of
// its glyphs; images become 32-bit device-independent bitmaps.
//
// With shape records on (SetShapeRecords), a port's lines, frames of
// rectangles and ovals and plain strings drawn in a solid colour, unscaled
// and with no turn but quarter turns of text, come out as line, rectangle,
// ellipse and text records instead, which other programs take as such. A
// line's last pixel is written too (the system's line leaves it out): a
// straight line goes one unit further, a diagonal one is followed by a line
// of one unit; readers of the suite's own pictures take that back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPaintDevice>

#include "platform/core/Types.h"

// EMF record types used here.
enum : uint32_t {
  kEmrHeader = 1,
  kEmrPolyPolygon = 8,
  kEmrEof = 14,
  kEmrSetMapMode = 17,
  kEmrSetBkMode = 18,
  kEmrSetPolyFillMode = 19,
  kEmrSelectObject = 37,
  kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40,
  kEmrGdiComment = 70,
  kEmrStretchDIBits = 81,
};

class MetafileEngine;

class MetafileRecorder : public QPaintDevice {
 public:
  // area: the local rectangle the drawing covers (its top-left corner is
  // the device's origin).
  explicit MetafileRecorder(const Rect& area);
  ~MetafileRecorder() override;
  MetafileRecorder(const MetafileRecorder&) = delete;
  MetafileRecorder& operator=(const MetafileRecorder&) = delete;

  // Writes an EMR_GDICOMMENT record of the bytes (padded to 4 bytes).
  void Comment(const void* data, uint32_t size);

  void SetShapeRecords(bool on) { shapeRecords_ = on; }
  bool ShapeRecords() const { return shapeRecords_; }
  // The shape records, in device units; colours are 0xRRGGBB. A line from
  // one pen position to the other with a square pen of the width; a
  // rectangle's or an oval's frame inside the box; a string of Latin-1
  // bytes from the start of its baseline, the font's height in pixels, the
  // angle in degrees clockwise.
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t rgb);
  void Frame(uint32_t type, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, uint32_t rgb);
  struct TextFont {
    std::string face;
    int32_t pixelHeight = 12;
    bool bold = false, italic = false, underline = false;
  };
  void Text(int32_t x, int32_t y, const std::string& latin1, const TextFont& font, int32_t angle, uint32_t rgb);
  // The whole metafile: the header (with the record count, the byte count,
  // the handle count and the bounds of what was drawn), the records and
  // EMR_EOF. Recording ends.
  std::string Finish();

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  friend class MetafileEngine;
  std::unique_ptr<MetafileEngine> engine_;
  int32_t width_, height_;
  bool shapeRecords_ = false;
};

namespace platform_testing_hooks {
// Called as a recorder finishes its metafile, with the metafile and the
// numbers of its records (the header is record 0) that fill the outlines of
// glyphs of text; null (the default): nothing is called. Those outlines
// come from the font engine, which may move them by a few thousandths of a
// pixel after text drawn elsewhere in the process at a fraction of a pixel
// (the font file's face keeps that offset): a test that compares two
// metafiles of one drawing allows those records, and only those, to differ
// by what that shift does to the rounded points.
void SetMetafileGlyphOutlineProbe(void (*probe)(const std::string& metafile, const std::vector<uint32_t>& records));
}  // namespace platform_testing_hooks

// One record of a metafile as read back.
struct MetafileRecord {
  uint32_t type;
  std::string data;  // the bytes after the type and size words
};
// The records of an enhanced metafile, in order, when it is well formed: a
// header record first whose signature is " EMF" and whose byte count is the
// file's size, every record size a multiple of 4 within the file, EMR_EOF
// last. False (and the records read so far) otherwise.
bool ReadMetafileRecords(const std::string& emf, std::vector<MetafileRecord>* records);
