// The package as the packager holds it while it is edited: a package record
// with its TAB-separated text fields, up to 26 component sections (lettered A
// to Z) with their pin-swap texts, and a chain of hidden connections (a net
// name and the pins tied to it). Everything lives in relocatable blocks of the
// application zone, so a failed allocation leaves the record as it was.
//
//   Handle package = NewPackageRecord();
//   if (!package) return kErrNoMemory;
//   SetPackageTextField(package, kPackageNameField, "DIP14");
//   PackageSection section{0, 7400, 0, 0};
//   InsertPackageSection(package, &section, 0);  // appends
//   ...
//   DisposePackageRecord(package);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Memory.h"
#include "schematic/database/packages/PackageReference.h"

namespace packager {

constexpr int kMaxSections = 26;
// What a section refused at that count is told with.
inline constexpr const char kTooManySectionsText[] = "A package cannot have more than 26 component sections.";
constexpr int kMaxHiddenText = 255;

enum PackageTextField : int {
  kPackageNameField = 1,
  kDesignatorPrefixField = 2,
  kShapeField = 3,
  kFirstParameterField = 4,  // 4 to 6: the shape's three parameters
};

#pragma pack(push, 2)
struct PackageRecord {
  uint16_t reserved;
  uint16_t sectionCount;
  Handle fieldStrings;  // TAB-separated, no terminator; none possible
  Handle sections;      // sectionCount PackageSection entries, section A first
  uint32_t link;        // not used by the packager
  Handle firstHiddenConnection;
};

struct PackageSection {
  uint32_t flags;    // kSectionSelected; never stored
  uint32_t classId;  // 0 only while a new section has no ID yet
  Handle pinSwaps;   // pair i: fields 2i-1 (unpackaged) and 2i (packaged)
  uint16_t pairCount;
};
#pragma pack(pop)

#pragma pack(push, 1)
struct HiddenConnection {
  uint8_t flags[2];  // kHiddenSelected in the second byte; never stored
  Handle next;
  uint8_t length;
  uint8_t text[1];  // `length` bytes: net name TAB pin TAB pin ...
};
#pragma pack(pop)

static_assert(sizeof(PackageRecord) == 20);
static_assert(offsetof(PackageRecord, fieldStrings) == 4);
static_assert(offsetof(PackageRecord, sections) == 8);
static_assert(offsetof(PackageRecord, firstHiddenConnection) == 16);
static_assert(sizeof(PackageSection) == 14);
static_assert(offsetof(PackageSection, pairCount) == 12);
static_assert(offsetof(HiddenConnection, next) == 2);
static_assert(offsetof(HiddenConnection, text) == 7);
constexpr Size kHiddenHeadSize = offsetof(HiddenConnection, text);

constexpr uint32_t kSectionSelected = 1;
constexpr uint8_t kHiddenSelected = 0x01;  // of flags[1]

// ---- TAB fields ------------------------------------------------------------------------

// The TAB fields themselves are read and written with the package reader's
// GetTabField and SetTabField; whether field n (from 1) is there at all:
bool HasTabField(std::string_view text, int n);

std::string HandleText(Handle h);  // the block's bytes (empty for none)
// A new block holding the bytes; none when memory is short.
Handle NewTextHandle(std::string_view text);

// ---- Package records -------------------------------------------------------------------

Handle NewPackageRecord();
void DisposePackageRecord(Handle package);
inline PackageRecord* PackageOf(Handle package) { return HandleAs<PackageRecord>(package); }

std::string GetPackageTextField(Handle package, int n);
// False when memory is short (the record is left as it was).
bool SetPackageTextField(Handle package, int n, std::string_view value);
// Fields 1 and 2, trimmed of spaces, are both non-empty.
bool PackageHasNames(std::string_view fields);

bool GetPackageSection(Handle package, int n, PackageSection* entry);
// As GetPackageSection, the copy with its own pin-swap text (false when memory is short).
bool CopyPackageSection(Handle package, int n, PackageSection* entry);
// Before section `position` (1..sectionCount+1; any other appends). Does nothing
// on a full package or when the array cannot grow; returns whether it inserted.
bool InsertPackageSection(Handle package, const PackageSection* entry, int position);
void DeletePackageSection(Handle package, int n);
// Section `from` taken out and put back so that it becomes section `to` (both
// 1-based); the others keep their order. Allocates nothing, so nothing is lost.
void MovePackageSection(Handle package, int from, int to);
PackageSection* SectionAt(Handle package, int n);  // 1-based; no allocation may follow

// ---- Hidden connections ----------------------------------------------------------------

Handle NewHiddenConnection(std::string_view text);
Handle DuplicateHiddenConnection(Handle node);
void DisposeHiddenConnection(Handle node);
int CountHiddenConnections(Handle package);
Handle GetHiddenConnection(Handle package, int n);
std::string GetHiddenConnectionText(Handle node);
bool SetHiddenConnectionText(Handle node, std::string_view text);
std::string GetHiddenConnectionNet(Handle node);
bool GetHiddenConnectionPin(Handle node, int n, std::string* pin);
bool IsValidHiddenConnection(Handle node);
void ReverseHiddenConnections(Handle package);
// Appends at the end of the chain.
void AppendHiddenConnection(Handle package, Handle node);
// Takes the node out of the package's chain (it is not freed); false when it is not there.
bool UnlinkHiddenConnection(Handle package, Handle node);

}  // namespace packager
