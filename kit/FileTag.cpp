/*
 * Writes and reads the 32-byte header at offset 0 of a stream; reading takes only the first 16
 * bytes, converts them if needed, checks them and seeks to the stored header size.
 */
#include "kit/FileTag.h"

#include <cstring>

#include "kit/ByteOrder.h"

OSErr WriteFileTag(StreamRef stream, OSType fileType, uint16_t version) {
  OSErr err = SetStreamPosition(stream, 0);
  if (err) return err;
  FileTag tag;
  std::memset(&tag, 0, sizeof tag);
  tag.version = version;
  tag.byteOrder = 0xFFFF;
  tag.fileType = fileType;
  tag.tag = kFileTagCode;
  tag.headerSize = kFileTagSize;
  return WriteStream(stream, &tag, sizeof tag);
}

OSErr ReadFileTag(StreamRef stream, OSType* fileType, uint16_t* version, Boolean* swapped) {
  *swapped = false;
  OSErr err = SetStreamPosition(stream, 0);
  if (err) return err;
  if (GetStreamLength(stream) < 16) return kErrBadFileTag;
  FileTag tag;
  std::memset(&tag, 0, sizeof tag);
  err = ReadStreamExactly(stream, &tag, 16);
  if (err) return err;
  // Both marker values, 0 and 0xFFFF, read the same in either byte order, so the test can come
  // before any conversion.
  if (tag.byteOrder == 0) {
    SwapByTemplate(&tag, kFileTagTemplate);
    *swapped = true;
  } else if (tag.byteOrder != 0xFFFF) {
    return kErrBadFileTag;
  }
  if (tag.tag != kFileTagCode) return kErrBadFileTag;
  *fileType = tag.fileType;
  *version = tag.version;
  return SetStreamPosition(stream, tag.headerSize);
}
