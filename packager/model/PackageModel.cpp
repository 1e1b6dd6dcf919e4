/*
 * Keeps a package in memory as a record in a handle, with its tab-separated field text, an array
 * of sections that may each own a pin-swap handle, and a linked list of hidden connections. The
 * record owns all of these, and DisposePackageRecord frees them together. Sections, connections
 * and text fields are numbered from 1. Allocating or resizing may move blocks, so pointers into a
 * handle are fetched again afterwards.
 */
#include "packager/model/PackageModel.h"

#include <algorithm>
#include <cstring>

namespace packager {

// A text with k tabs has k + 1 fields, so "A\tB" has field 2 but not 3, and an empty text still
// has field 1.
bool HasTabField(std::string_view text, int n) {
  if (n < 1) return false;
  int tabs = 0;
  for (char c : text) tabs += c == '\t';
  return tabs >= n - 1;
}

std::string HandleText(Handle h) {
  if (!h) return {};
  return std::string(HandleData(h), static_cast<size_t>(GetHandleSize(h)));
}

Handle NewTextHandle(std::string_view text) {
  Handle h = NewHandle(static_cast<Size>(text.size()));
  if (h && !text.empty()) std::memcpy(HandleData(h), text.data(), text.size());
  return h;
}

Handle NewPackageRecord() { return NewHandleClear(sizeof(PackageRecord)); }

void DisposePackageRecord(Handle package) {
  if (!package) return;
  // Works from a copy of the record. Pin swaps go before the section array, and each node's link
  // is read before the node is freed, since the other order would lose the handles held inside.
  PackageRecord record = *PackageOf(package);
  if (record.fieldStrings) DisposeHandle(record.fieldStrings);
  if (record.sections) {
    for (int n = 1; n <= record.sectionCount; ++n) {
      Handle swaps = HandleAs<PackageSection>(record.sections)[n - 1].pinSwaps;
      if (swaps) DisposeHandle(swaps);
    }
    DisposeHandle(record.sections);
  }
  for (Handle node = record.firstHiddenConnection; node;) {
    Handle next = HandleAs<HiddenConnection>(node)->next;
    DisposeHandle(node);
    node = next;
  }
  DisposeHandle(package);
}

std::string GetPackageTextField(Handle package, int n) {
  return ::GetTabField(HandleText(PackageOf(package)->fieldStrings), n);
}

bool SetPackageTextField(Handle package, int n, std::string_view value) {
  std::string text = ::SetTabField(HandleText(PackageOf(package)->fieldStrings), n, value);
  // The new handle is made before the old one is freed, so a failed allocation leaves the package
  // as it was.
  Handle fields = NewTextHandle(text);
  if (!fields) return false;
  if (PackageOf(package)->fieldStrings) DisposeHandle(PackageOf(package)->fieldStrings);
  PackageOf(package)->fieldStrings = fields;
  return true;
}

bool PackageHasNames(std::string_view fields) {
  return HasTabField(fields, kDesignatorPrefixField) && !TrimBlanks(::GetTabField(fields, kPackageNameField)).empty() &&
         !TrimBlanks(::GetTabField(fields, kDesignatorPrefixField)).empty();
}

// Moving section 1 to 3 in A B C D gives B C A D; moving 3 to 1 gives C A B D. Numbers out of
// range change nothing.
void MovePackageSection(Handle package, int from, int to) {
  int count = PackageOf(package)->sectionCount;
  if (from < 1 || from > count || to < 1 || to > count || from == to) return;
  PackageSection* sections = HandleAs<PackageSection>(PackageOf(package)->sections);
  if (from < to)
    std::rotate(sections + from - 1, sections + from, sections + to);
  else
    std::rotate(sections + to - 1, sections + from - 1, sections + from);
}

PackageSection* SectionAt(Handle package, int n) {
  PackageRecord* record = PackageOf(package);
  if (!record->sections || n < 1 || n > record->sectionCount) return nullptr;
  return &HandleAs<PackageSection>(record->sections)[n - 1];
}

// The copy shares its pin-swap handle with the package, which still owns it; CopyPackageSection
// gives the caller a separate one.
bool GetPackageSection(Handle package, int n, PackageSection* entry) {
  PackageSection* section = SectionAt(package, n);
  if (!section) return false;
  *entry = *section;
  return true;
}

bool CopyPackageSection(Handle package, int n, PackageSection* entry) {
  PackageSection copy;
  if (!GetPackageSection(package, n, &copy)) return false;
  if (copy.pinSwaps) {
    copy.pinSwaps = HandToHand(copy.pinSwaps);
    if (!copy.pinSwaps) return false;
  }
  *entry = copy;
  return true;
}

// On success the package takes over the entry's pin-swap handle. The entry must not point into
// this package's own section array, since the resize may move that array before the entry is read.
bool InsertPackageSection(Handle package, const PackageSection* entry, int position) {
  PackageRecord* record = PackageOf(package);
  int count = record->sectionCount;
  if (count >= kMaxSections) return false;
  Size newSize = static_cast<Size>((count + 1) * sizeof(PackageSection));
  if (!record->sections) {
    Handle sections = NewHandle(newSize);
    if (!sections) return false;
    PackageOf(package)->sections = sections;
  } else if (SetHandleSize(record->sections, newSize) != 0) {
    return false;
  }
  record = PackageOf(package);
  if (position < 1 || position > count + 1) position = count + 1;
  PackageSection* sections = HandleAs<PackageSection>(record->sections);
  std::memmove(&sections[position], &sections[position - 1],
               static_cast<size_t>(count - position + 1) * sizeof(PackageSection));
  sections[position - 1] = *entry;
  record->sectionCount = static_cast<uint16_t>(count + 1);
  return true;
}

void DeletePackageSection(Handle package, int n) {
  PackageSection* section = SectionAt(package, n);
  if (!section) return;
  if (section->pinSwaps) DisposeHandle(section->pinSwaps);
  PackageRecord* record = PackageOf(package);
  int count = record->sectionCount;
  // The last section takes the array with it, so a package emptied here holds sections 0 rather
  // than a handle of size 0.
  if (count == 1) {
    DisposeHandle(record->sections);
    record->sections = 0;
    record->sectionCount = 0;
    return;
  }
  PackageSection* sections = HandleAs<PackageSection>(record->sections);
  std::memmove(&sections[n - 1], &sections[n], static_cast<size_t>(count - n) * sizeof(PackageSection));
  record->sectionCount = static_cast<uint16_t>(count - 1);
  // Shrunk only after the move, or the last section would be cut off before it shifted down.
  SetHandleSize(record->sections, static_cast<Size>((count - 1) * sizeof(PackageSection)));
}

Handle NewHiddenConnection(std::string_view text) {
  text = text.substr(0, kMaxHiddenText);
  Handle node = NewHandleClear(kHiddenHeadSize + static_cast<Size>(text.size()));
  if (!node) return 0;
  HiddenConnection* c = HandleAs<HiddenConnection>(node);
  c->length = static_cast<uint8_t>(text.size());
  if (!text.empty()) std::memcpy(c->text, text.data(), text.size());
  return node;
}

// The copied bytes include the link, so the duplicate still points at the original's successor
// until it is linked elsewhere.
Handle DuplicateHiddenConnection(Handle node) { return HandToHand(node); }

void DisposeHiddenConnection(Handle node) {
  if (node) DisposeHandle(node);
}

int CountHiddenConnections(Handle package) {
  int count = 0;
  for (Handle node = PackageOf(package)->firstHiddenConnection; node; node = HandleAs<HiddenConnection>(node)->next)
    ++count;
  return count;
}

Handle GetHiddenConnection(Handle package, int n) {
  Handle node = PackageOf(package)->firstHiddenConnection;
  for (int i = 1; node && i < n; ++i) node = HandleAs<HiddenConnection>(node)->next;
  return n >= 1 ? node : 0;
}

std::string GetHiddenConnectionText(Handle node) {
  Size size = GetHandleSize(node) - kHiddenHeadSize;
  const HiddenConnection* c = HandleAs<HiddenConnection>(node);
  // The smaller of the stored length and the handle's real room is taken, so a short handle is not
  // read past its end.
  size = std::min<Size>(size, c->length);
  return std::string(reinterpret_cast<const char*>(c->text), static_cast<size_t>(std::max<Size>(size, 0)));
}

// Only the length and text are written, so the node keeps its link and its place in the list. A
// failed resize leaves the old text.
bool SetHiddenConnectionText(Handle node, std::string_view text) {
  text = text.substr(0, kMaxHiddenText);
  if (SetHandleSize(node, kHiddenHeadSize + static_cast<Size>(text.size())) != 0) return false;
  HiddenConnection* c = HandleAs<HiddenConnection>(node);
  c->length = static_cast<uint8_t>(text.size());
  if (!text.empty()) std::memcpy(c->text, text.data(), text.size());
  return true;
}

std::string GetHiddenConnectionNet(Handle node) { return ::GetTabField(GetHiddenConnectionText(node), 1); }

// Field 1 is the net, so pin n is field n + 1: in "GND\t7\t14" pin 2 is "14" and pin 3 is not
// there.
bool GetHiddenConnectionPin(Handle node, int n, std::string* pin) {
  std::string text = GetHiddenConnectionText(node);
  if (!HasTabField(text, n + 1)) return false;
  *pin = ::GetTabField(text, n + 1);
  return true;
}

bool IsValidHiddenConnection(Handle node) {
  if (HandleAs<HiddenConnection>(node)->length == 0) return false;
  std::string pin;
  return !TrimBlanks(GetHiddenConnectionNet(node)).empty() && GetHiddenConnectionPin(node, 1, &pin) &&
         !TrimBlanks(pin).empty();
}

void ReverseHiddenConnections(Handle package) {
  Handle reversed = 0;
  Handle node = PackageOf(package)->firstHiddenConnection;
  while (node) {
    Handle next = HandleAs<HiddenConnection>(node)->next;
    HandleAs<HiddenConnection>(node)->next = reversed;
    reversed = node;
    node = next;
  }
  PackageOf(package)->firstHiddenConnection = reversed;
}

// The list links forward only, so the node is put in front of the reversed list: A B becomes B A,
// then C B A, then A B C. The node must not already be in a list, as its link is overwritten.
void AppendHiddenConnection(Handle package, Handle node) {
  ReverseHiddenConnections(package);
  HandleAs<HiddenConnection>(node)->next = PackageOf(package)->firstHiddenConnection;
  PackageOf(package)->firstHiddenConnection = node;
  ReverseHiddenConnections(package);
}

// The node is not disposed; it is left to the caller, still carrying its old link. False means it
// was not in this package's list.
bool UnlinkHiddenConnection(Handle package, Handle node) {
  // The links are fields of packed records: walk with the node before, never
  // through a pointer into one.
  Handle previous = 0, h = PackageOf(package)->firstHiddenConnection;
  while (h && h != node) {
    previous = h;
    h = HandleAs<HiddenConnection>(h)->next;
  }
  if (!h) return false;
  const Handle next = HandleAs<HiddenConnection>(node)->next;
  if (previous)
    HandleAs<HiddenConnection>(previous)->next = next;
  else
    PackageOf(package)->firstHiddenConnection = next;
  return true;
}

}  // namespace packager
