// Memory: zones (pools of blocks disposed as a whole), relocatable blocks
// reached through 32-bit handles, plain blocks, and fixed-size block pools.
//
// Every allocation can fail; a failure gives 0 (or a null pointer) and sets
// MemError() to kErrNoMemory. Nothing here throws.
#pragma once

#include "platform/core/Types.h"

struct ZoneRec;
using Zone = ZoneRec*;

// The application zone, made by InitMemoryManager. Streams, lists and most
// records are allocated from it.
extern Zone gApplicationZone;

// Creates the application zone (once; later calls do nothing). The size and
// masters are not used: the master pointers are made a page at a time as
// handles need them.
void InitMemoryManager(int32_t size, int32_t masters);

// A new zone. flags are kept (0x8000 is the usual value); blocks allocated in
// the zone are freed together when the zone is freed.
Zone MemPoolInit(uint32_t flags);
void MemPoolSetPageSize(Zone zone, int32_t pageSize);
// A zone with the given page size.
Zone NewZonePool(int32_t pageSize);
// Frees every block still allocated in the zone, then the zone.
void MemPoolFree(Zone zone);
// Number of blocks (plain and relocatable) in use in the zone: a block given
// back to a fixed-size pool is not counted while it waits there for reuse, so
// the count comes back to where it was once everything made is given back.
int32_t MemPoolBlockCount(Zone zone);

OSErr MemError();

// Program-wide state (a pool or table made once and kept for the whole run)
// is given back when the program ends: release runs at exit, the last one
// registered first, while every handle still works. Registering the same
// release again changes nothing. A block still allocated after the releases
// is one nobody holds, and the sanitizer build's leak check reports it.
void ReleaseAtExit(void (*release)());
// The same for the release of a pool that other program-wide state takes its
// blocks from: it runs after every release registered with ReleaseAtExit,
// whose blocks must still be there when they are given back.
void ReleasePoolAtExit(void (*release)());

// Readies the system's memory for about that many bytes of blocks made one
// after another (a design being read): the room is set aside in one step,
// marked for large pages where the system offers them and its pages made at
// once, so that the blocks do not each meet the system's page-by-page
// mapping of new memory. Only a hint: nothing is allocated that a later call
// must give back (the room stays with the heap for the blocks that follow),
// and where the system's allocator does not grow that way it does nothing.
void PrepareForBlocks(int64_t bytes);

// ---- Relocatable blocks -------------------------------------------------
// The largest block that can be asked for; larger requests fail.
constexpr Size kMaxBlockSize = 0x40000000;

Handle NewHandle(Size size);
Handle NewHandleClear(Size size);
Handle NewHandleInZone(Zone zone, Size size, bool clear);
void DisposeHandle(Handle h);
// True for a handle that names a live block.
bool IsValidHandle(Handle h);
Size GetHandleSize(Handle h);
// Resizes the block (its contents are kept up to the smaller size; new bytes
// are undefined). A locked block that must move to grow cannot: kErrNoMemory.
OSErr SetHandleSize(Handle h, Size size);
void HLock(Handle h);
void HUnlock(Handle h);
bool HIsLocked(Handle h);
Zone HandleZone(Handle h);
// The block's current address; null for no block. Valid until the block is
// resized or disposed, or for as long as it is locked.
char* HandleData(Handle h);
template <typename T>
inline T* HandleAs(Handle h) {
  return reinterpret_cast<T*>(HandleData(h));
}
// Appends size bytes from p to the block. 0 or kErrNoMemory.
OSErr PtrAndHand(const void* p, Handle h, Size size);
// A new block in the same zone holding a copy of h; 0 when it cannot be had.
Handle HandToHand(Handle h);
// Searches the block from offset for the bytes ptr1[len1]; when ptr2 is not
// null, replaces the found bytes by ptr2[len2] (with ptr1 null, the len1 bytes
// at offset are replaced). Returns the offset after the replacement, or the
// offset found (search only), or -1 when not found or on failure.
int32_t Munger(Handle h, int32_t offset, const void* ptr1, int32_t len1, const void* ptr2, int32_t len2);

// ---- Plain blocks --------------------------------------------------------
Ptr NewPtr(Size size);
Ptr NewPtrClear(Size size);
Ptr NewPtrInZone(Zone zone, Size size, bool clear);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);

// ---- Fixed-size block pools ---------------------------------------------
// A pool of equal blocks taken from pages of its zone; freed blocks are reused
// first. Disposing the pool gives back its pages with every block cut from
// them (in the sanitizer build each block is a block of its own, so that a
// write past one is caught, and one still in use at the end is a leak).
struct FixedPoolRec;
using FixedPool = FixedPoolRec*;

FixedPool NewFixedPool(Zone zone, int32_t blockSize, int32_t pageSize);
void DisposeFixedPool(FixedPool pool);
// A zero-filled block, or null (MemError kErrNoMemory).
void* FixedPoolAlloc(FixedPool pool);
void FixedPoolFree(FixedPool pool, void* block);
int32_t FixedPoolLiveCount(FixedPool pool);
