// Turns a board design file written here (little-endian) into the same file
// as a big-endian machine writes it: the file tag big-endian (marker 0), and
// every record of the body converted with its byte-swap template. The
// structure of stored element arrays and node lists is big-endian in both.
// The print trailer is left as it is (readers do not read it).
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "board/database/files/DesignFile.h"
#include "board/database/records/DesignRecords.h"
#include "kit/ByteOrder.h"
#include "kit/StringPool.h"

namespace foreign_design {

// Where the records of a file lie (offsets in the file).
struct Landmarks {
  size_t netStore = 0;                // the net store's stored form
  size_t firstTieStore = 0;           // the first net's tie store
  size_t firstLinkStore = 0;          // and its link store
  size_t firstCornerRecord = 0;       // the first "NTLK" record, 0 none
  std::vector<size_t> cornerRecords;  // every "NTLK" record, and the net (slot order) it follows
  std::vector<size_t> cornerRecordNet;
  size_t firstNetRecord = 0;        // the first net (slot 1) in the net store
  size_t firstPinTie = 0;           // the first pin tie record
  size_t firstLinkRecord = 0;       // slot 1 of the first link store
  size_t masterReferenceCount = 0;  // the byte count after the master-reference table
};

class Converter {
 public:
  explicit Converter(const std::string& little) : bytes_(little) {}

  // Walks the file without changing it and gives its landmarks.
  Landmarks Find() {
    dry_ = true;
    Convert();
    dry_ = false;
    return marks_;
  }

  std::string Convert() {
    DesignDirectory dir;
    std::memcpy(&dir, Data(kDesignDirectoryFileOffset, sizeof dir), sizeof dir);
    std::string original = bytes_;
    auto* p = Data(0, 16);
    SwapByTemplate(p, "WB2L3");
    p[2] = p[3] = 0;  // the byte-order marker of big-endian files
    SwapStoredDesign(Data(kDesignBlockFileOffset, kStoredDesignSize), kStoredDesignSize);
    SwapDesignDirectory(Data(kDesignDirectoryFileOffset, sizeof dir), sizeof dir);

    size_t at = kDesignDirectoryFileOffset + kDesignDirectorySize;
    for (int pool = 0; pool < 3; ++pool) at = HandleBlock(at, nullptr);
    HandleBlock(dir.labelPoolOffset, [](uint8_t* data, int32_t size) {
      if (size >= 14) SwapStringPoolHeader(data, 14);
    });
    Objects(dir.objectsOffset, dir.objectCount);
    TextStyles(dir.textStylesOffset);
    for (uint32_t t = 0; t < dir.textCount; ++t)
      SwapTextRecord(Data(dir.textsOffset + t * kStoredTextSize, kStoredTextSize), kStoredTextSize);
    Nets(dir.netsOffset);
    at = Array(dir.masterRefOffset, [](uint8_t* r) { SwapByTemplate(r, "LW"); });
    marks_.masterReferenceCount = at;
    uint32_t count = Long(at);
    SwapLong(Data(at, 4));
    SwapLongs(Data(at + 4, count), int32_t(count & ~3u));
    if (dry_) {
      bytes_ = original;
      return bytes_;
    }
    return bytes_;
  }

 private:
  uint8_t* Data(size_t at, size_t size) {
    if (at + size > bytes_.size()) throw std::runtime_error("beyond the file");
    return reinterpret_cast<uint8_t*>(bytes_.data()) + at;
  }
  uint32_t Long(size_t at) {
    uint32_t v;
    std::memcpy(&v, Data(at, 4), 4);
    return v;
  }
  uint32_t BigLong(size_t at) { return FromBigEndian32(Long(at)); }

  // A handle block (length in the file's order); the data converted by the procedure.
  template <typename Proc>
  size_t HandleBlock(size_t at, Proc proc) {
    int32_t length = int32_t(Long(at));
    SwapLong(Data(at, 4));
    at += 4;
    if (length > 0) {
      if constexpr (!std::is_same_v<Proc, std::nullptr_t>) proc(Data(at, size_t(length)), length);
      at += size_t(length);
    }
    return at;
  }

  void Objects(size_t at, uint32_t count) {
    for (uint32_t o = 0; o < count; ++o) {
      SwapObjectHeader(Data(at, kStoredObjectSize), kStoredObjectSize);
      at += kStoredObjectSize;
      uint32_t elements = Long(at);
      SwapLong(Data(at, 4));
      at += 4;
      for (uint32_t e = 0; e < elements; ++e) {
        uint32_t size = Long(at);
        SwapLong(Data(at, 4));
        at += 4;
        SwapBoardElement(Data(at, size), int32_t(size));
        at += size;
      }
    }
  }

  void TextStyles(size_t at) {
    uint32_t head = BigLong(at) & 0xFFF;
    uint32_t dataSize = BigLong(at + 4);
    uint32_t count = BigLong(at + 8);
    at += head;
    for (uint32_t n = 0; n < count; ++n, at += dataSize) SwapByTemplate(Data(at, 16), "B4LW2L");
  }

  // An element array in its stored form; each record converted by the
  // procedure, which first sees the record as written. The end of the array.
  template <typename Proc>
  size_t Array(size_t at, Proc convert) {
    at += 8;  // marker and header size
    int32_t size = int32_t(BigLong(at)), stride = int32_t(BigLong(at + 4));
    int32_t chunks = int32_t(BigLong(at + 20)), flags = int32_t(BigLong(at + 32));
    at += 72;
    if (flags & 8) at += 4 + BigLong(at);
    for (int32_t c = 0; c < chunks; ++c) {
      int32_t slots = int32_t(BigLong(at));
      at += 4;
      for (int32_t covered = 0; covered < slots;) {
        int32_t run = int32_t(BigLong(at));
        at += 4;
        if (run < 0) {
          covered -= run;
          continue;
        }
        for (int32_t k = 0; k < run; ++k, at += size_t(stride)) convert(Data(at, size_t(size)));
        covered += run;
      }
    }
    return at;
  }

  size_t Offset(const uint8_t* p) const { return size_t(reinterpret_cast<const char*>(p) - bytes_.data()); }

  void Nets(size_t at) {
    std::vector<uint32_t> nets;
    int32_t slot = 0;
    marks_.netStore = at;
    at = Array(at, [&](uint8_t* r) {
      if (slot == 1) marks_.firstNetRecord = Offset(r);
      if (slot++ > 0) nets.push_back(uint32_t(slot - 1));
      SwapNetRecord(r, kNetRecordSize);
    });
    for (size_t n = 0; n < nets.size(); ++n) {
      if (n == 0) marks_.firstTieStore = at;
      at = Array(at, [&](uint8_t* r) {
        TieRecord tie;
        std::memcpy(&tie, r, sizeof tie);
        if (!marks_.firstPinTie && tie.kind == kTiePin) marks_.firstPinTie = Offset(r);
        SwapTieRecord(r, kTieRecordSize);
      });
      if (n == 0) marks_.firstLinkStore = at;
      int corners = 0;
      bool dummy = true;
      at = Array(at, [&](uint8_t* r) {
        LinkRecord link;
        std::memcpy(&link, r, sizeof link);
        if (!dummy && !marks_.firstLinkRecord) marks_.firstLinkRecord = Offset(r);
        if (!dummy && link.cornerCount > 0) ++corners;
        dummy = false;
        SwapLinkRecord(r, kLinkRecordSize);
      });
      for (int k = 0; k < corners; ++k) {
        if (!marks_.firstCornerRecord) marks_.firstCornerRecord = at;
        marks_.cornerRecords.push_back(at);
        marks_.cornerRecordNet.push_back(n);
        at += 4;  // "NTLK"
        for (int f = 0; f < 3; ++f, at += 4) SwapLong(Data(at, 4));
        at = HandleBlock(at, [](uint8_t* data, int32_t size) { SwapLinkCorner(data, size); });
      }
    }
  }

  std::string bytes_;
  bool dry_ = false;
  Landmarks marks_;
};

inline std::string ToBigEndian(const std::string& little) { return Converter(little).Convert(); }
inline Landmarks FindLandmarks(const std::string& little) { return Converter(little).Find(); }

}  // namespace foreign_design
