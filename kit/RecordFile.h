// Record files: small database files of variable-length records, each tagged
// with a one-byte id, found by walking the file from its start. Freed space is
// chained and reused first fit; adjacent free space is merged by rebuilding the
// chain, which also repairs a chain left half-changed by a crash. Everything in
// the file is big-endian.
//
// File: an 18-byte header (RecordFileHeader), the 46-byte information block
// (its first word the free-chain head), the owner's extra area, then records.
// Older files (version below 0x0101) have a 6-byte header, records from offset
// 6, and keep their information block in the record of id 254.
//
// A record is a 6-byte head {id, head length = 6 + slack, data size}, its
// data, and slack. Records are addressed by the position of their data. A free
// record (id 255) has head length 6 and its data begins with two big-endian
// words: the space's size and the position of the next free record.
//
// Walks never trust the file: a head whose record runs past the end of the
// file gives kErrEndOfFile, a head length below 6 or a negative size
// kErrNotRecordFile; a free chain that loops or points outside the records is
// rebuilt from the records themselves.
#pragma once

#include <cstddef>

#include "kit/DataStream.h"

constexpr OSErr kErrNotRecordFile = 0x20002AF8;    // short header or wrong signature
constexpr OSErr kErrRecordFileNewer = 0x20002711;  // a version newer than this reader

constexpr OSType kRecordFileSignature = FourCC("QDBF");
constexpr uint16_t kRecordFileVersion = 0x0102;
constexpr uint16_t kRecordFileOldestVersion = 0x0101;
constexpr int32_t kRecordFileHeaderSize = 18;
constexpr int32_t kRecordInfoSize = 46;
constexpr int32_t kRecordHeadSize = 6;
// Data and slack of every record, so that it can become free space.
constexpr int32_t kMinRecordSpace = 8;
constexpr uint8_t kFreeRecordId = 255;
constexpr uint8_t kInfoRecordId = 254;  // older files: the information block

#pragma pack(push, 2)
struct RecordFileHeader {
  OSType signature;  // kRecordFileSignature
  uint16_t version;
  OSType kind;
  int32_t infoSize;   // 46
  int32_t extraSize;  // the owner's area after the information block
};

struct RecordInfoBlock {
  int32_t freeHead;  // data position of the first free record; 0 none; -1 being changed
  uint8_t reserved[42];
};

struct RecordHead {
  uint8_t id;
  uint8_t headLength;  // 6 + slack bytes after the data
  int32_t dataSize;
};
#pragma pack(pop)
static_assert(sizeof(RecordFileHeader) == 18);
static_assert(offsetof(RecordFileHeader, version) == 4);
static_assert(offsetof(RecordFileHeader, kind) == 6);
static_assert(offsetof(RecordFileHeader, infoSize) == 10);
static_assert(offsetof(RecordFileHeader, extraSize) == 14);
static_assert(sizeof(RecordInfoBlock) == 46);
static_assert(sizeof(RecordHead) == 6);
static_assert(offsetof(RecordHead, dataSize) == 2);

constexpr const char* kRecordFileHeaderTemplate = "LWL3";

enum : uint16_t {
  kRecordFileReadOnly = 1,
  kRecordFileHeadInvalidated = 2,  // -1 stands on disk for the free-chain head
};

struct RecordFile;
// Called before each record head is read during walks.
using RecordIdleProc = void (*)(RecordFile* file);

// The control block of an open record file (a memory form only).
struct RecordFile {
  StreamRef stream;  // 0 when not open
  OSType kind;
  RecordInfoBlock info;  // freeHead in memory order
  uint16_t flags;
  int32_t infoPosition;   // 18, the data of record 254 in older files, 0 for none
  int32_t infoSize;       // 46, 0 in older files
  int32_t extraPosition;  // 64 when there is an extra area, else 0
  int32_t extraSize;
  int32_t firstRecord;  // position of the first record's head
  RecordIdleProc idle;
  StreamRef tempStream;  // a temporary companion file, closed and deleted on close
  FSSpec tempSpec;
  FSSpec spec;
};

// Creates the file anew (through the safe writer: an old file of the name is
// replaced only by the complete new one): header, zero information block and
// extraSize zero bytes. The two codes are recorded in the file specification.
OSErr CreateRecordFile(FSSpec* spec, OSType creator, OSType fileType, OSType kind, int32_t extraSize);
// The same into a stream (emptied first), for a record file kept in memory.
OSErr CreateRecordFileOnStream(StreamRef stream, OSType kind, int32_t extraSize);
// Opens and checks the file. A free-chain head that cannot be trusted is
// rebuilt (read/write) or taken as none (read-only).
OSErr OpenRecordFile(const FSSpec* spec, bool readOnly, RecordFile* file);
// The same over an open stream, which the record file then owns: closing the
// record file closes the stream (a stream over a block leaves the block to
// its owner), and so does a failed open.
OSErr OpenRecordFileOnStream(StreamRef stream, bool readOnly, RecordFile* file);
OSErr CloseRecordFile(RecordFile* file, bool flushToDisk);
// Writes the real free-chain head when it was invalidated; with the flag the
// file goes to disk.
OSErr FlushRecordFile(RecordFile* file, bool flushToDisk);

// The first record after *position (from the first record when 0) with the id
// (any, free space included, when 0). At the end, or on an error, all three
// are 0.
OSErr NextRecord(RecordFile* file, int32_t* position, int32_t* size, uint8_t* id);
OSErr FindRecordById(RecordFile* file, uint8_t id, int32_t* position, int32_t* size, bool fromStart);
// The head of the record at the data position; the stream is left at the data.
OSErr GetRecordHead(RecordFile* file, int32_t position, int32_t* size, uint8_t* id);
// Reads min(*count, data size) bytes; *count becomes the bytes read.
OSErr ReadRecordData(RecordFile* file, int32_t position, void* buffer, int32_t* count);
// The whole data in a new handle of the application zone.
OSErr ReadRecordHandle(RecordFile* file, int32_t position, Handle* handle);

// A new record (id 1..254) holding size bytes of data; an older record of the
// same id stays. On failure the file is cut back to its former length.
OSErr WriteRecordById(RecordFile* file, uint8_t id, int32_t size, const void* data, int32_t* position);
// Makes the record free space at the front of the free chain.
OSErr FreeRecord(RecordFile* file, int32_t position);
// Rebuilds the free chain from the records: adjacent free records merge, a
// free run at the end of the file is cut off, the chain runs in file order.
OSErr RebuildRecordFreeChain(RecordFile* file);
