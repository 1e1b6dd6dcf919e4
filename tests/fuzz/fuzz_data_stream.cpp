// Reads (and writes) a file through a file stream, buffered and unbuffered,
// with operations chosen by the input, and checks every result against a
// plain model of the file's bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/ByteOrder.h"
#include "kit/DataStream.h"
#include "kit/FileTag.h"
#include "platform/core/Files.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzz::InputBytes;

// The expected state of the stream. Position stays within 0..Length(); each operation moves it by
// the rule the stream should follow, and the next round compares the two.
struct Model {
  std::string bytes;
  int32_t position = 0;
  int32_t Length() const { return int32_t(bytes.size()); }
};

// Handles reads that may run past the end: such a read still delivers what is left, reports the
// end of the file and stops there. With 12 bytes, position 5 and want 10, count comes back as 7.
// Without a destination only the count and error can be checked. The buffer covers want up to 255,
// the largest single input byte.
void CheckRead(StreamRef s, Model& m, int32_t want, bool withDest) {
  char buffer[300];
  int32_t count = want;
  OSErr err = ReadStream(s, withDest ? buffer : nullptr, &count);
  int32_t expected = std::min(want, m.Length() - m.position);
  FUZZ_CHECK(err == (expected < want ? kErrEndOfFile : noErr));
  FUZZ_CHECK(count == expected);
  if (withDest) FUZZ_CHECK(std::memcmp(buffer, m.bytes.data() + m.position, size_t(count)) == 0);
  m.position += count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  InputBytes in{data, size};
  // The first byte sets the file's length apart from the operations.
  size_t contentSize = std::min<size_t>(size, size_t(in.Byte()) * 4);
  // The content starts at the input's first byte, so it overlaps the bytes that choose the
  // operations; it is at most 1020 bytes long.
  std::string content(reinterpret_cast<const char*>(data), contentSize);
  FSSpec spec = fuzz::ScratchFile("stream", content.data(), content.size());
  StreamRef s = nullptr;
  FUZZ_CHECK(OpenFileStream(&spec, 0, &s) == noErr);
  Model m{content, 0};
  int ops = 0;
  while (in.More() && ops++ < 200) {
    // A wrong move by one operation shows up here, at the start of the next round.
    FUZZ_CHECK(GetStreamPosition(s) == m.position);
    FUZZ_CHECK(GetStreamLength(s) == m.Length());
    switch (in.Byte() % 14) {
      case 0: {
        // Targets run from -4 to Length() + 3, so both ends are crossed. A refused seek must leave
        // the position where it was.
        int32_t target = int32_t(in.Word() % (m.Length() + 8)) - 4;
        OSErr err = SetStreamPosition(s, target);
        if (target < 0)
          FUZZ_CHECK(err == kErrNegativeSeek);
        else if (target > m.Length())
          FUZZ_CHECK(err == kErrEndOfFile);
        else {
          FUZZ_CHECK(err == noErr);
          m.position = target;
        }
        break;
      }
      case 1:
        CheckRead(s, m, in.Byte(), true);
        break;
      case 2:
        CheckRead(s, m, in.Byte(), false);
        break;
      case 3: {
        uint32_t l = 0;
        OSErr err = ReadStreamLong(s, &l);
        if (m.Length() - m.position < 4) {
          FUZZ_CHECK(err == kErrEndOfFile);
          // A long cut off by the end still uses up the bytes that were left.
          m.position = m.Length();
        } else {
          uint32_t expected;
          std::memcpy(&expected, m.bytes.data() + m.position, 4);
          if (StreamIsSwapped(s)) SwapLong(&expected);
          FUZZ_CHECK(err == noErr && l == expected);
          m.position += 4;
        }
        break;
      }
      case 4: {
        uint16_t w = 0;
        OSErr err = ReadStreamWord(s, &w);
        if (m.Length() - m.position < 2) {
          FUZZ_CHECK(err == kErrEndOfFile);
          m.position = m.Length();
        } else {
          uint16_t expected;
          std::memcpy(&expected, m.bytes.data() + m.position, 2);
          if (StreamIsSwapped(s)) SwapWord(&expected);
          FUZZ_CHECK(err == noErr && w == expected);
          m.position += 2;
        }
        break;
      }
      case 5: {
        char buffer[64];
        int32_t count = in.Byte() % 64;
        int32_t at = m.position;
        OSErr err = ReadStreamSwapped(s, buffer, &count, SwapLongs);
        // The model holds bytes in file order, so a second swap undoes the reader's conversion.
        // After an error the buffer is compared as it stands, unconverted.
        if (err == noErr && StreamIsSwapped(s)) SwapLongs(buffer, count);
        FUZZ_CHECK(std::memcmp(buffer, m.bytes.data() + at, size_t(count)) == 0);
        m.position += count;
        break;
      }
      case 6: {
        Handle h = 0;
        int32_t at = m.position;
        OSErr err = ReadHandleBlock(s, nullptr, &h);
        // The block's length comes from the file's own bytes, so the model takes over the stream's
        // position and checks only its bounds; a block that was read must also match its four-byte
        // length plus data.
        m.position = GetStreamPosition(s);
        FUZZ_CHECK(m.position >= at && m.position <= m.Length());
        if (err == noErr && h) {
          FUZZ_CHECK(m.position == at + 4 + GetHandleSize(h));
          FUZZ_CHECK(std::memcmp(HandleData(h), m.bytes.data() + at + 4, size_t(GetHandleSize(h))) == 0);
        }
        DisposeHandle(h);
        break;
      }
      case 7: {
        OSType type = 0;
        uint16_t version = 0;
        Boolean swapped = 0;
        OSErr err = ReadFileTag(s, &type, &version, &swapped);
        m.position = GetStreamPosition(s);
        FUZZ_CHECK(m.position >= 0 && m.position <= m.Length());
        // The model keeps no byte order of its own; later reads ask the stream.
        if (err == noErr) SetStreamSwapped(s, swapped);
        break;
      }
      case 8:
        // Sizes run from 0 to 4080 and change in mid-stream, which must lose neither the position
        // nor written bytes.
        FUZZ_CHECK(SetStreamBuffer(s, int32_t(in.Byte()) * 16) == noErr);
        break;
      case 9:
        SetStreamSwapped(s, !StreamIsSwapped(s));
        break;
      case 10: {
        // The byte is signed: 0xFB at position 3 gives target -2, a negative seek that moves
        // nothing.
        int32_t delta = int32_t(int8_t(in.Byte()));
        OSErr err = SkipStream(s, delta);
        int32_t target = m.position + delta;
        if (delta == 0 || (target >= 0 && target <= m.Length())) {
          FUZZ_CHECK(err == noErr);
          m.position = target;
        } else {
          FUZZ_CHECK(err == (target < 0 ? kErrNegativeSeek : kErrEndOfFile));
        }
        break;
      }
      case 11: {
        int32_t count = in.Byte() % 200;
        std::string bytes(size_t(count), char(in.Byte()));
        FUZZ_CHECK(WriteStream(s, bytes.data(), count) == noErr);
        // Grow first, so that replace overwrites exactly count bytes: length 10, position 8 and
        // count 5 give length 13.
        if (m.position + count > m.Length()) m.bytes.resize(size_t(m.position + count));
        m.bytes.replace(size_t(m.position), size_t(count), bytes);
        m.position += count;
        break;
      }
      case 12: {
        int32_t length = in.Word() % 1200;
        FUZZ_CHECK(SetStreamLength(s, length) == noErr);
        m.bytes.resize(size_t(length), '\0');
        // Shortening the file pulls a position beyond the new end back to it.
        m.position = std::min(m.position, length);
        break;
      }
      case 13: {
        int32_t count = in.Byte() % 100;
        FUZZ_CHECK(WriteStream(s, nullptr, count) == noErr);
        // Writing from null keeps existing bytes and adds zeros only past the old end: with length
        // 10, position 8 and count 5, bytes 8 and 9 stay.
        if (m.position + count > m.Length()) m.bytes.resize(size_t(m.position + count), '\0');
        m.position += count;
        break;
      }
    }
    // Flushing only after some operations lets later ones meet data that is still buffered.
    if (in.Byte() % 8 == 0) FUZZ_CHECK(FlushStream(s, false) == noErr);
  }
  // Closing comes before the comparison, since buffered writes need not be in the file until then.
  FUZZ_CHECK(CloseFileStream(s, false) == noErr);
  // What reached the file is exactly the model.
  FUZZ_CHECK(fuzz::FileBytes(spec) == m.bytes);
  return 0;
}
