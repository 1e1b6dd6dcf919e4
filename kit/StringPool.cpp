#include "kit/StringPool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"

namespace {

bool gPoolUpperCase = false;

// A local copy of a text: the text may lie in the very block that grows.
struct Text {
  char bytes[kMaxPoolTextLength + 1];
  int32_t length = 0;
};

void TakeText(Text& t, const void* text, int32_t length) {
  if (!text || length <= 0) {
    t.length = 0;
    return;
  }
  t.length = std::min(length, kMaxPoolTextLength);
  std::memcpy(t.bytes, text, size_t(t.length));
}

int32_t CStringLength(const void* text) {
  if (!text) return 0;
  return int32_t(strnlen(static_cast<const char*>(text), size_t(kMaxPoolTextLength)));
}

// A pool that the operations can rely on, else null.
StringPoolHeader* TrustedHeader(StringPool pool) { return CheckStringPool(pool) == noErr ? PoolHeader(pool) : nullptr; }

// Room for the pool to hold `end` bytes; raises kErrNoMemory (and returns
// false when no frame is armed) when the block cannot grow or the end would
// not fit in a token.
bool MakeRoom(StringPool pool, int32_t end) {
  if (end > kMaxPoolSize) {
    RaiseFailure(kErrNoMemory);
    return false;
  }
  if (end <= PoolHeader(pool)->capacity) return true;
  OSErr err = GrowStringPool(pool, end);
  if (err) {
    RaiseFailure(err);
    return false;
  }
  return true;
}

// ---- The interning index ---------------------------------------------
// The index's maps: flat tables of slots (a power of two of them, at most
// half taken) found by the key's hash, each slot in place: a large pool's
// index (an ECO state of tens of thousands of names) would otherwise be a
// node per run, read through a bucket at every byte stored.
template <class Slot>
class PlaceTable {
 public:
  // The key's slot; null when it has none.
  const Slot* Find(uint32_t key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Start(key);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.first == 0) return nullptr;
      if (slot.key == key) return &slot;
    }
  }
  // The key's slot, a new one (its first place 0 until the caller sets it)
  // when it had none.
  Slot& Take(uint32_t key, bool* fresh) {
    if (2 * (taken_ + 1) > slots_.size()) Grow();
    for (size_t i = Start(key);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.first != 0 && slot.key != key) continue;
      *fresh = slot.first == 0;
      if (*fresh) {
        ++taken_;
        slot.key = key;
      }
      return slot;
    }
  }

 private:
  size_t Start(uint32_t key) const { return size_t((key * 0x9E3779B9u) >> shift_); }
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size());
    old.swap(slots_);
    shift_ = 32;
    for (size_t n = slots_.size(); n > 1; n /= 2) --shift_;
    for (const Slot& slot : old) {
      if (slot.first == 0) continue;
      size_t i = Start(slot.key);
      while (slots_[i].first != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;  // first == 0: empty (every place lies past the header)
  size_t taken_ = 0;
  int shift_ = 32;
};

// The strings before `used` only ever grow at their end (a text stored over
// the tail rewrites bytes equal to its own), so an index of them can follow
// each store. It holds where each text of one to three bytes first occurs,
// and for every four-byte run each place it starts, in rising order. Any other
// change (a cleared, cut or rewritten pool, a disposed handle given out again)
// shows in the size, capacity, address or last bytes, and the index is then
// built again from the bytes.
struct PoolIndex {
  struct Short {
    uint32_t key;
    int32_t first;
  };
  struct Run {
    uint32_t key;
    int32_t first;
    int32_t last;
    int32_t count;
  };
  int32_t used = 0;
  int32_t capacity = 0;
  const char* data = nullptr;
  char tail[16] = {};
  PlaceTable<Short> firstShort;
  PlaceTable<Run> runs;
  // By place - 16: the next place where the same run starts, -1 after the last.
  std::vector<int32_t> next;
};

int gIndexingDepth = 0;
bool gIndexingEnabled = true;

std::unordered_map<StringPool, PoolIndex>& PoolIndexes() {
  static std::unordered_map<StringPool, PoolIndex> indexes;
  return indexes;
}

uint32_t ShortKey(const char* p, int32_t n) {
  uint32_t key = uint32_t(n) << 24;
  for (int32_t i = 0; i < n; ++i) key |= uint32_t(uint8_t(p[i])) << (16 - 8 * i);
  return key;
}

uint32_t RunKey(const char* p) {
  uint32_t key;
  std::memcpy(&key, p, 4);
  return key;
}

int32_t TailLength(int32_t used) { return std::min(16, used - kStringPoolHeaderSize); }

void RememberState(PoolIndex& index, StringPool pool) {
  const StringPoolHeader* header = PoolHeader(pool);
  index.used = header->used;
  index.capacity = header->capacity;
  index.data = HandleData(pool);
  std::memcpy(index.tail, index.data + index.used - TailLength(index.used), size_t(TailLength(index.used)));
}

bool InStep(const PoolIndex& index, StringPool pool) {
  const StringPoolHeader* header = PoolHeader(pool);
  return index.used == header->used && index.capacity == header->capacity && index.data == HandleData(pool) &&
         std::memcmp(index.tail, index.data + index.used - TailLength(index.used), size_t(TailLength(index.used))) == 0;
}

// Adds the places of the bytes [from, to) to an index that holds [16, from).
void ExtendIndex(PoolIndex& index, const char* data, int32_t from, int32_t to) {
  bool fresh = false;
  for (int32_t n = 1; n <= 3; ++n)
    for (int32_t p = std::max(kStringPoolHeaderSize, from - n + 1); p + n <= to; ++p) {
      PoolIndex::Short& place = index.firstShort.Take(ShortKey(data + p, n), &fresh);
      if (fresh) place.first = p;
    }
  index.next.resize(size_t(std::max(0, to - kStringPoolHeaderSize)), -1);
  for (int32_t p = std::max(kStringPoolHeaderSize, from - 3); p + 4 <= to; ++p) {
    PoolIndex::Run& run = index.runs.Take(RunKey(data + p), &fresh);
    if (fresh) {
      run.first = run.last = p;
      run.count = 1;
      continue;
    }
    index.next[size_t(run.last - kStringPoolHeaderSize)] = p;
    run.last = p;
    ++run.count;
  }
}

// The pool's index, built when missing or out of step; null outside indexing.
PoolIndex* IndexOf(StringPool pool) {
  if (gIndexingDepth == 0 || !gIndexingEnabled) return nullptr;
  PoolIndex& index = PoolIndexes()[pool];
  if (!InStep(index, pool)) {
    index = PoolIndex();
    ExtendIndex(index, HandleData(pool), kStringPoolHeaderSize, PoolHeader(pool)->used);
    RememberState(index, pool);
  }
  return &index;
}

// The first place of the text in the indexed strings, -1 when nowhere: every
// place it occurs holds its rarest four-byte run at the same distance.
int32_t FindIndexed(const PoolIndex& index, const char* data, const Text& t) {
  if (t.length < 4) {
    const PoolIndex::Short* place = index.firstShort.Find(ShortKey(t.bytes, t.length));
    return place ? place->first : -1;
  }
  const PoolIndex::Run* rarest = nullptr;
  int32_t shift = 0;
  for (int32_t i = 0; i + 4 <= t.length; ++i) {
    const PoolIndex::Run* run = index.runs.Find(RunKey(t.bytes + i));
    if (!run) return -1;
    if (!rarest || run->count < rarest->count) {
      rarest = run;
      shift = i;
    }
  }
  for (int32_t p = rarest->first; p >= 0; p = index.next[size_t(p - kStringPoolHeaderSize)]) {
    int32_t start = p - shift;
    if (start < kStringPoolHeaderSize) continue;
    if (start + t.length > index.used) break;
    if (std::memcmp(data + start, t.bytes, size_t(t.length)) == 0) return start;
  }
  return -1;
}

// Writes the text at start (bytes already there that equal its beginning are
// simply rewritten) and makes start + length the new used size.
uint32_t StoreText(StringPool pool, int32_t start, const Text& t, PoolEntry* entry) {
  uint32_t token = 0;
  PoolIndex* index = nullptr;
  if (gIndexingDepth > 0) {
    auto it = PoolIndexes().find(pool);
    if (it != PoolIndexes().end() && InStep(it->second, pool)) index = &it->second;
  }
  if (t.length > 0 && MakeRoom(pool, start + t.length)) {
    StringPoolHeader* header = PoolHeader(pool);
    int32_t before = header->used;
    std::memcpy(HandleData(pool) + start, t.bytes, size_t(t.length));
    header->used = start + t.length;
    token = (uint32_t(start) << 10) | uint32_t(t.length);
    if (index && header->used >= before) {
      ExtendIndex(*index, HandleData(pool), before, header->used);
      RememberState(*index, pool);
    }
  }
  if (entry) *entry = {pool, token};
  return token;
}

uint64_t gPoolBytesSearched = 0;

// Where a text lies in the pool's strings, -1 when nowhere.
int32_t FindInPool(StringPool pool, const Text& t) {
  const StringPoolHeader* header = PoolHeader(pool);
  gPoolBytesSearched += uint64_t(header->used - kStringPoolHeaderSize);
  std::string_view strings(HandleData(pool) + kStringPoolHeaderSize, size_t(header->used - kStringPoolHeaderSize));
  size_t at = strings.find(std::string_view(t.bytes, size_t(t.length)));
  return at == std::string_view::npos ? -1 : int32_t(at) + kStringPoolHeaderSize;
}

// The first position from which the rest of [from, end) equals the text's
// beginning; end when there is none.
int32_t OverlapStart(const char* data, int32_t from, int32_t end, const Text& t) {
  for (int32_t p = from; p < end; ++p)
    if (std::memcmp(data + p, t.bytes, size_t(end - p)) == 0) return p;
  return end;
}

// The bytes a token names inside the pool's strings.
std::string_view TokenText(uint32_t token, StringPool pool) {
  const StringPoolHeader* header = TrustedHeader(pool);
  if (!header || token == 0) return {};
  int64_t offset = PoolTokenOffset(token);
  int64_t length = PoolTokenLength(token);
  if (offset < kStringPoolHeaderSize || offset >= header->used) return {};
  length = std::min<int64_t>(length, header->used - offset);
  return std::string_view(HandleData(pool) + offset, size_t(length));
}

}  // namespace

void SwapStringPoolHeader(void* data, int32_t count) {
  if (data && count >= 14) SwapByTemplate(data, "L3W");
}

void SwapNameEntry(void* data, int32_t count) {
  auto* p = static_cast<uint8_t*>(data);
  for (int32_t i = 0; p && i + int32_t(sizeof(NameEntry)) <= count; i += sizeof(NameEntry)) SwapByTemplate(p + i, "LW");
}

void SetPoolUpperCase(bool on) { gPoolUpperCase = on; }

StringPool NewStringPool(Zone zone, int16_t quantum) {
  int16_t q = std::max(quantum, kMinPoolQuantum);
  StringPool pool = NewHandleInZone(zone, q, true);
  if (!pool) return 0;
  StringPoolHeader* header = PoolHeader(pool);
  header->magic = kStringPoolMagic;
  header->capacity = q;
  header->used = kStringPoolHeaderSize;
  header->quantum = q;
  return pool;
}

StringPoolHeader* PoolHeader(StringPool pool) {
  if (GetHandleSize(pool) < kStringPoolHeaderSize) return nullptr;
  return HandleAs<StringPoolHeader>(pool);
}

int32_t PoolUsed(StringPool pool) {
  const StringPoolHeader* header = PoolHeader(pool);
  return header ? header->used : 0;
}

int32_t PoolCapacity(StringPool pool) {
  const StringPoolHeader* header = PoolHeader(pool);
  return header ? header->capacity : 0;
}

OSErr CheckStringPool(StringPool pool) {
  const StringPoolHeader* header = PoolHeader(pool);
  if (!header || header->magic != kStringPoolMagic) return kErrInvalidParameter;
  if (header->capacity != GetHandleSize(pool)) return kErrInvalidParameter;
  // Tokens address at most kMaxPoolSize bytes; a pool never grows its strings past that.
  if (header->used < kStringPoolHeaderSize || header->used > header->capacity || header->used > kMaxPoolSize)
    return kErrInvalidParameter;
  if (header->quantum < kMinPoolQuantum) return kErrInvalidParameter;
  return noErr;
}

void ClearStringPool(StringPool pool, bool shrink) {
  StringPoolHeader* header = TrustedHeader(pool);
  if (!header) return;
  header->used = kStringPoolHeaderSize;
  if (shrink && header->capacity > header->quantum) GrowStringPool(pool, header->quantum);
  header = PoolHeader(pool);
  std::memset(HandleData(pool) + kStringPoolHeaderSize, 0, size_t(header->capacity - kStringPoolHeaderSize));
}

void CutStringPoolBack(StringPool pool, int32_t used, int32_t capacity) {
  StringPoolHeader* header = TrustedHeader(pool);
  if (!header || used < kStringPoolHeaderSize || used > header->used || capacity < used || capacity > header->capacity)
    return;
  header->used = used;
  GrowStringPool(pool, capacity);  // only shrinks; zeroes the bytes beyond used
}

void DisposeStringPool(StringPool pool) {
  if (gIndexingDepth > 0) PoolIndexes().erase(pool);
  DisposeHandle(pool);
}

uint64_t PoolBytesSearched() { return gPoolBytesSearched; }

void SetStringPoolIndexingEnabled(bool enabled) { gIndexingEnabled = enabled; }

StringPoolIndexing::StringPoolIndexing() { ++gIndexingDepth; }

StringPoolIndexing::~StringPoolIndexing() {
  if (--gIndexingDepth == 0) PoolIndexes().clear();
}

OSErr GrowStringPool(StringPool pool, int32_t needed) {
  StringPoolHeader* header = TrustedHeader(pool);
  if (!header) return kErrInvalidParameter;
  int64_t q = header->quantum;
  int64_t want = std::max<int64_t>(needed, kStringPoolHeaderSize);
  int64_t size = (want + q - 1) / q * q;
  if (size > kMaxBlockSize) return kErrNoMemory;
  if (SetHandleSize(pool, int32_t(size))) return kErrNoMemory;
  header = PoolHeader(pool);
  header->capacity = int32_t(size);
  header->used = std::min(header->used, header->capacity);
  std::memset(HandleData(pool) + header->used, 0, size_t(header->capacity - header->used));
  return noErr;
}

uint32_t AppendPoolText(StringPool pool, const void* text, uint16_t length, PoolEntry* entry) {
  Text t;
  TakeText(t, text, length == 0xFFFF ? CStringLength(text) : int32_t(length));
  const StringPoolHeader* header = TrustedHeader(pool);
  if (!header || t.length == 0) {
    if (entry) *entry = {pool, 0};
    return 0;
  }
  return StoreText(pool, header->used, t, entry);
}

uint32_t AppendPoolPString(StringPool pool, const unsigned char* string, PoolEntry* entry) {
  return AppendPoolText(pool, string ? string + 1 : nullptr, string ? string[0] : 0, entry);
}

uint32_t InternPoolText(StringPool pool, const void* text, int16_t length, PoolEntry* entry) {
  Text t;
  TakeText(t, text, length < 0 ? CStringLength(text) : int32_t(length));
  const StringPoolHeader* header = TrustedHeader(pool);
  if (!header || t.length == 0) {
    if (entry) *entry = {pool, 0};
    return 0;
  }
  const PoolIndex* index = IndexOf(pool);
  int32_t found = index ? FindIndexed(*index, HandleData(pool), t) : FindInPool(pool, t);
  if (found >= 0) {
    uint32_t token = (uint32_t(found) << 10) | uint32_t(t.length);
    if (entry) *entry = {pool, token};
    return token;
  }
  int32_t used = header->used;
  int32_t from = std::max(kStringPoolHeaderSize, used - (t.length - 1));
  return StoreText(pool, OverlapStart(HandleData(pool), from, used, t), t, entry);
}

uint32_t InternPoolPString(StringPool pool, const unsigned char* string, PoolEntry* entry) {
  return InternPoolText(pool, string ? string + 1 : nullptr, string ? string[0] : 0, entry);
}

void GetPoolPString(uint32_t token, StringPool pool, unsigned char* buffer, int32_t size) {
  if (size < 1 || size > 256) size = 256;
  std::string_view text = TokenText(token, pool);
  size_t n = std::min(text.size(), size_t(size - 1));
  if (n) std::memcpy(buffer + 1, text.data(), n);
  buffer[0] = uint8_t(n);
  if (gPoolUpperCase) PStrToUpper(buffer);
}

std::string_view PoolTokenText(uint32_t token, StringPool pool) { return TokenText(token, pool); }

void GetPoolCString(uint32_t token, StringPool pool, char* buffer, int32_t size) {
  if (size < 1) size = 1023;
  std::string_view text = TokenText(token, pool);
  size_t n = std::min(text.size(), size_t(size - 1));
  if (n) std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

void CopyPoolEntry(PoolEntry* entry, StringPool dest, bool intern) {
  if (entry->pool == dest) return;
  std::string_view text = TokenText(entry->token, entry->pool);
  Text t;
  TakeText(t, text.data(), int32_t(std::min<size_t>(text.size(), 255)));
  uint32_t token = intern ? InternPoolText(dest, t.bytes, int16_t(t.length), nullptr)
                          : AppendPoolText(dest, t.bytes, uint16_t(t.length), nullptr);
  *entry = {dest, token};
}

uint32_t MakePoolToken(const NameEntry& entry, int32_t offsetDelta) {
  return (uint32_t(entry.offset) + uint32_t(offsetDelta)) << 10 | (uint32_t(entry.length) & 0x3FF);
}

void TokenToNameEntry(uint32_t token, NameEntry* entry, int32_t offsetDelta) {
  entry->offset = int32_t(PoolTokenOffset(token)) + offsetDelta;
  entry->length = int16_t(PoolTokenLength(token));
}

void InternNameEntry(const unsigned char* string, NameEntry* entry, Handle textBlock) {
  *entry = {0, 0};
  int32_t n = string ? string[0] : 0;
  if (n == 0 || !IsValidHandle(textBlock)) return;
  if (CheckStringPool(textBlock) == noErr) {
    uint32_t token = InternPoolPString(textBlock, string, nullptr);
    if (token) *entry = {int32_t(PoolTokenOffset(token)), int16_t(PoolTokenLength(token))};
    return;
  }
  Text t;
  TakeText(t, string + 1, n);
  int32_t found = Munger(textBlock, 0, t.bytes, t.length, nullptr, 0);
  if (found < 0) {
    int32_t size = GetHandleSize(textBlock);
    found = OverlapStart(HandleData(textBlock), std::max(0, size - t.length), size, t);
    if (found + t.length > size && SetHandleSize(textBlock, found + t.length)) {
      RaiseFailure(kErrNoMemory);
      return;
    }
    std::memcpy(HandleData(textBlock) + found, t.bytes, size_t(t.length));
  }
  *entry = {found, int16_t(t.length)};
}

void GetNameEntryPString(const NameEntry& entry, Handle textBlock, unsigned char* buffer) {
  int32_t size = GetHandleSize(textBlock);
  int32_t n = 0;
  if (entry.offset >= 0 && entry.offset < size && entry.length > 0)
    n = std::min({int32_t(entry.length), 255, size - entry.offset});
  if (n > 0) std::memcpy(buffer + 1, HandleData(textBlock) + entry.offset, size_t(n));
  buffer[0] = uint8_t(n);
}

void CopyNameBetweenBlocks(const NameEntry& from, Handle fromBlock, NameEntry* to, Handle toBlock) {
  Str255 name;
  name[0] = 0;
  if (fromBlock) GetNameEntryPString(from, fromBlock, name);
  NameEntry entry;
  InternNameEntry(name, &entry, toBlock);
  *to = entry;
}

char* LoadIndexedString(int32_t list, int32_t index, char* buffer) {
  if (index < 1) index = 1;
  int64_t id = int64_t(list) + index - 1;
  std::string text;
  buffer[0] = 0;
  if (id < INT32_MIN || id > INT32_MAX || !GetResourceString(int32_t(id), text)) return buffer;
  size_t n = std::min<size_t>(text.size(), 255);
  if (n) std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return buffer;
}

OSErr WriteStringPool(StringPool pool, StreamRef stream) { return WriteHandleBlock(stream, pool); }

OSErr ReadStringPool(StreamRef stream, Zone zone, StringPool* pool) {
  *pool = 0;
  Handle h = 0;
  OSErr err = ReadHandleBlock(stream, zone, &h);
  if (!err && h) {
    if (StreamIsSwapped(stream)) SwapStringPoolHeader(HandleData(h), GetHandleSize(h));
    err = CheckStringPool(h);
  }
  if (err) {
    DisposeHandle(h);
    return err;
  }
  *pool = h;
  return noErr;
}
