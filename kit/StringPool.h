// String pools: many short strings packed back to back in one relocatable
// block, without length bytes or terminators, each named by a 32-bit token
// (offset << 10 | length). Interning looks for the text anywhere in the pool's
// bytes first, so equal texts share storage and equal tokens mean equal text.
// Nothing is ever removed except by clearing the whole pool.
//
// The block is the pool's stored form as it stands: a 16-byte header
// (StringPoolHeader) followed by the string bytes; the rest of the block up to
// its capacity is zero.
//
// NameEntry {offset, length} is the older form of name reference; it points
// into a pool (offset counted from the block's start) or a plain text block.
//
// When a pool cannot grow, the operation that needed the room raises
// kErrNoMemory through the failure frames; with no frame armed it gives token 0
// (or an empty entry) and leaves the pool as it was.
#pragma once

#include <cstddef>
#include <string_view>

#include "kit/DataStream.h"

using StringPool = Handle;

constexpr uint32_t kStringPoolMagic = 0xDA7ABED1;
constexpr int32_t kStringPoolHeaderSize = 16;
constexpr int16_t kMinPoolQuantum = 64;
// The token's length field holds 0..1023 and its offset field 22 bits.
constexpr int32_t kMaxPoolTextLength = 1023;
constexpr int32_t kMaxPoolSize = 1 << 22;

#pragma pack(push, 2)
struct StringPoolHeader {
  uint32_t magic;    // kStringPoolMagic
  int32_t capacity;  // size of the block
  int32_t used;      // one past the last string byte; 16 when empty
  int16_t quantum;   // the block grows in multiples of it (64..32767)
  int16_t zero;
};

struct NameEntry {
  int32_t offset;
  int16_t length;
};
#pragma pack(pop)
static_assert(sizeof(StringPoolHeader) == 16);
static_assert(offsetof(StringPoolHeader, capacity) == 4);
static_assert(offsetof(StringPoolHeader, used) == 8);
static_assert(offsetof(StringPoolHeader, quantum) == 12);
static_assert(sizeof(NameEntry) == 6);

// A string held in some pool: where the token is valid.
struct PoolEntry {
  StringPool pool;
  uint32_t token;
};

constexpr uint32_t PoolTokenOffset(uint32_t token) { return token >> 10; }
constexpr int32_t PoolTokenLength(uint32_t token) { return int32_t(token & 0x3FF); }

// Byte-order conversion of a stored pool header ("L3W", the first 14 bytes) and
// of a stored NameEntry ("LW"); usable as conversion procedures of streams.
void SwapStringPoolHeader(void* data, int32_t count);
void SwapNameEntry(void* data, int32_t count);

// The program-wide switch that upper-cases what GetPoolPString hands out.
void SetPoolUpperCase(bool on);

// A zero-filled pool of one quantum (below 64 counts as 64); 0 when it cannot
// be had.
StringPool NewStringPool(Zone zone, int16_t quantum);
// Forgets every string; with shrink the block goes back to one quantum.
void ClearStringPool(StringPool pool, bool shrink);
// The pool as it was when PoolUsed gave `used` and PoolCapacity `capacity`:
// the strings stored since are forgotten and the block shrinks back, every
// token of before still valid. Needs no memory.
void CutStringPoolBack(StringPool pool, int32_t used, int32_t capacity);
void DisposeStringPool(StringPool pool);
// Resizes the block to needed rounded up to a multiple of the quantum (never
// below the header), cuts used to the new capacity and zeroes the bytes beyond
// used. 0 or kErrNoMemory (the pool is then unchanged).
OSErr GrowStringPool(StringPool pool, int32_t needed);

StringPoolHeader* PoolHeader(StringPool pool);
int32_t PoolUsed(StringPool pool);
int32_t PoolCapacity(StringPool pool);

// Appends without searching. A length of 0xFFFF means zero-terminated text;
// texts longer than 1023 bytes are cut to 1023. Empty text: token 0.
uint32_t AppendPoolText(StringPool pool, const void* text, uint16_t length, PoolEntry* entry);
uint32_t AppendPoolPString(StringPool pool, const unsigned char* string, PoolEntry* entry);
// The token of the text where it already occurs in the pool, else stores it,
// reusing a tail of the pool's bytes that equals the text's beginning. A
// negative length means zero-terminated text.
uint32_t InternPoolText(StringPool pool, const void* text, int16_t length, PoolEntry* entry);
uint32_t InternPoolPString(StringPool pool, const unsigned char* string, PoolEntry* entry);

// While one lives, interning finds a text through an index of each pool it
// meets instead of searching all of the pool's bytes, so that a long run of
// interning (an import of many parts) grows with the pool instead of with its
// square. The tokens are exactly those the search gives. An index follows the
// pool's own stores and is built again from the bytes when the pool was changed
// any other way; the indexes go when the outermost scope ends.
class StringPoolIndexing {
 public:
  StringPoolIndexing();
  ~StringPoolIndexing();
  StringPoolIndexing(const StringPoolIndexing&) = delete;
  StringPoolIndexing& operator=(const StringPoolIndexing&) = delete;
};
// Tests compare the two ways: false makes every scope above index nothing,
// so that interning searches the pool's bytes as it does outside one.
void SetStringPoolIndexingEnabled(bool enabled);
// The bytes interning has searched without an index so far (each search
// outside a scope reads the whole pool): a pass that interns once per part,
// net or text belongs in a scope, and the tests count that it is.
uint64_t PoolBytesSearched();

// The token's text as a length-prefixed string cut to size - 1 bytes (size
// below 1 or above 256 counts as 256); upper-cased while SetPoolUpperCase is on. A
// token reaching outside the pool's strings gives only the bytes inside them.
void GetPoolPString(uint32_t token, StringPool pool, unsigned char* buffer, int32_t size = 256);
// The same as a zero-terminated string (size below 1 counts as 1023).
void GetPoolCString(uint32_t token, StringPool pool, char* buffer, int32_t size);
// The token's bytes where they lie in the pool, valid until the pool changes
// (none for a token outside the pool's strings; as far as the strings reach).
std::string_view PoolTokenText(uint32_t token, StringPool pool);

// Moves the entry's text into dest (interned or appended) when it lives in
// another pool, rewriting the entry to {dest, new token}. At most 255 bytes.
void CopyPoolEntry(PoolEntry* entry, StringPool dest, bool intern);

uint32_t MakePoolToken(const NameEntry& entry, int32_t offsetDelta);
void TokenToNameEntry(uint32_t token, NameEntry* entry, int32_t offsetDelta);
// Stores a name in a pool (a block that begins with the pool magic) or a plain
// text block, where it occurs already or appended overlapping the block's tail.
void InternNameEntry(const unsigned char* string, NameEntry* entry, Handle textBlock);
// The entry's bytes as a length-prefixed string (buffer of 256 bytes); bytes
// outside the block are not copied.
void GetNameEntryPString(const NameEntry& entry, Handle textBlock, unsigned char* buffer);
// The name of an entry in one block stored into another; no source block
// gives the empty name. *to changes only once the name is stored.
void CopyNameBetweenBlocks(const NameEntry& from, Handle fromBlock, NameEntry* to, Handle toBlock);

// The program's numbered string list + index - 1 (index below 1 counts as 1)
// as a zero-terminated string of at most 255 bytes; empty when there is none.
// The buffer holds 256 bytes.
char* LoadIndexedString(int32_t list, int32_t index, char* buffer);

// A pool that a reader may trust: magic, capacity equal to the block size,
// used within [16, capacity] and at most kMaxPoolSize, quantum within
// [64, 32767]. 0 or kErrInvalidParameter.
OSErr CheckStringPool(StringPool pool);
// Writes the pool's block as it stands (WriteHandleBlock; no pool writes -1).
OSErr WriteStringPool(StringPool pool, StreamRef stream);
// Reads a pool written by WriteStringPool into a new block in the zone,
// converting its header when the stream is swapped. A stored "no pool" gives 0
// and noErr; a pool that fails CheckStringPool gives kErrInvalidParameter.
// On failure *pool is 0 and nothing is left allocated.
OSErr ReadStringPool(StreamRef stream, Zone zone, StringPool* pool);
