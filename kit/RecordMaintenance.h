// Upkeep of record files (kit/RecordFile.h) beside reading and writing their
// records: making a file, appending a record at the end without looking for
// free space, measuring the free space, emptying a file and compacting it.
// The circuit editor's projects and package reference file and the packager
// use them.
//
//   RecordFile rf;
//   OSErr err = DbCreateFile(&spec, creator, fileType, FourCC("QCEP"), 0);
//   if (!err) err = OpenRecordFile(&spec, false, &rf);
//   ...
//   int32_t blocks = 0, bytes = 0;
//   if (!DbSumFreeSpace(&rf, &blocks, &bytes, false) && blocks) DbCompactFile(&rf);
//
// Every operation returns 0 or the code of what failed; one that changes the
// file fails with kErrAccessDenied (5) on a file opened read-only.
//
// Compaction never cuts the file it compacts: the records worth keeping are
// written into a new file beside it through the safe writer, which then takes
// the file's name, so a kill or a full disk at any moment leaves the old file
// or the compacted one, whole. The free list is walked as the kit's record
// walks are: a link outside the records or a list that loops stops the walk
// with kErrNotRecordFile instead of running on.
#pragma once

#include "kit/RecordFile.h"

// The same file as CreateRecordFile makes (header, zero information block,
// extraSize zero bytes), made through the safe writer.
OSErr DbCreateFile(FSSpec* spec, OSType creator, OSType fileType, OSType kind, int32_t extraSize);

// Appends a record of `length` data bytes (kErrInvalidParameter for 0 or
// less) with that id at the end of the file: data shorter than 8 bytes is
// padded to 8, the pad counting to the head length (to the data length for a
// free block, id 255, which is also put at the front of the free list). The
// stream is left at the data; *position is its file position. A failure cuts
// the file back to its old length.
OSErr DbNewRecord(RecordFile* file, int32_t length, uint8_t id, int32_t* position);

// Counts the blocks of the free list and adds up their sizes (plus 6 bytes a
// block with addHeads), calling the file's idle procedure once a block. A
// read error, a link that is not a free block inside the file, or a list
// that loops ends the walk with its code (kErrNotRecordFile for the last two);
// the counts then hold what was walked.
OSErr DbSumFreeSpace(RecordFile* file, int32_t* blockCount, int32_t* totalBytes, bool addHeads);

// Cuts the file to its first record and empties the free list. An older file,
// whose information block is the record of id 254, gets that record back at
// once with an empty list.
OSErr DbEmptyFile(RecordFile* file);

// Drops the free blocks and the records of ids 251 to 255 and keeps the
// others in their order: the kept records are written into a new file beside
// this one, which takes its name once complete, and the control block is then
// opened on it (data positions change). An older file keeps its information
// record. Nothing happens to a file without free blocks. A file that is not
// on disk (a record file over a block) gives kErrInvalidParameter.
OSErr DbCompactFile(RecordFile* file);
