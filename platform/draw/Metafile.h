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
};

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
