/*
 * Each move or read is measured against the extent first and then handed to the stream, whose
 * result code goes through Check.
 */
#include "kit/CheckedStreamReader.h"

#include "kit/ByteOrder.h"

void CheckedStreamReader::Need(int64_t bytes, const char* reason) {
  if (bytes < 0 || bytes > Left()) RunsShort(reason ? reason : extent_.shortReason);
}

void CheckedStreamReader::Seek(uint32_t offset) {
  // The comparison is unsigned, so an offset of 0x80000000 or more is caught before the cast could
  // turn it negative.
  if (offset < uint32_t(extent_.first) || offset > uint32_t(extent_.end)) RunsShort(extent_.seekReason);
  Check(SetStreamPosition(stream_, int32_t(offset)));
}

void CheckedStreamReader::ReadChecked(void* buffer, int32_t count) {
  Need(count);
  Check(ReadStreamExactly(stream_, buffer, count));
}

void CheckedStreamReader::Skip(int64_t count) {
  if (count <= 0) return;
  Need(count);
  Check(SkipStream(stream_, int32_t(count)));
}

uint32_t CheckedStreamReader::SwapLongValue(uint32_t v) {
  SwapLong(&v);
  return v;
}

uint16_t CheckedStreamReader::SwapWordValue(uint16_t v) {
  SwapWord(&v);
  return v;
}
