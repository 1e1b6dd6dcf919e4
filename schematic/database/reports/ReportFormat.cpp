// The compiled report format in memory and its stored form in the preferences.
#include "schematic/database/reports/ReportFormat.h"

#include <cstring>

#include "kit/DataStream.h"
#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"

ReportFormat gReportFormat{};

namespace {

// The stored form's counts: the highest kind and the highest section.
constexpr int16_t kStoredHighestKind = kReportKindCount - 1;
constexpr int16_t kStoredHighestSection = kReportSectionCount - 1;
constexpr int16_t kStoredCustomReportMark = 0;
constexpr uint16_t kStoredEndMark = 0xFFFF;

Handle* SectionSlots(const ReportFormat& format) { return reinterpret_cast<Handle*>(HandleData(format.sections)); }

// Byte 0 of a Str63 is its length, and 63 characters is the room after it.
bool Str63Fits(const unsigned char* text) { return text[0] <= 63; }

void DisposeCustomReports(Handle first) {
  while (first) {
    // The link and the members are fetched before the block that holds them is freed.
    Handle next = HandleAs<CustomReport>(first)->next;
    DisposeHandle(HandleAs<CustomReport>(first)->members);
    DisposeHandle(first);
    first = next;
  }
}

void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

// Reads one handle block; 0 stays 0 (the stored "no handle").
Handle ReadBlock(StreamRef in) {
  Handle h = 0;
  OSErr err = ReadHandleBlock(in, 0, &h);
  if (err) {
    DisposeHandle(h);
    // End of file or an invalid parameter here means the stored bytes are wrong, so both become
    // the damaged code; other errors keep their own.
    RaiseFailure(err == kErrEndOfFile || err == kErrInvalidParameter ? kErrReportFormatDamaged : err);
  }
  return h;
}

bool MemberBlockRunnable(Handle members) {
  Size size = GetHandleSize(members);
  // Whole records of 66 bytes and at least one: 132 bytes are two members, 100 bytes are refused.
  if (size == 0 || size % Size(sizeof(ReportMember)) != 0) return false;
  const ReportMember* member = HandleAs<ReportMember>(members);
  for (Size i = 0; i < size / Size(sizeof(ReportMember)); ++i) {
    int16_t kind = member[i].kind - kReportMemberKindBase;
    if (kind < 0 || kind >= kReportKindCount || !Str63Fits(member[i].name) || member[i].name[0] == 0) return false;
  }
  return true;
}

}  // namespace

Handle ReportSection(const ReportFormat& format, int32_t kind, int32_t section) {
  if (!format.sections || kind < 0 || kind >= kReportKindCount || section < 0 || section >= kReportSectionCount)
    return 0;
  // Kind 2 with section 3 is slot 2 * 13 + 3 = 29.
  return SectionSlots(format)[kind * kReportSectionCount + section];
}

const CustomReport* FindCustomReport(const ReportFormat& format, int32_t selection) {
  if (selection >= 0) return nullptr;
  Handle report = format.customReports;
  // Selection -3 steps twice, at n = -1 and n = -2, and so ends on the third report; a list that
  // runs out first gives null.
  for (int32_t n = -1; report && n > selection; --n) report = HandleAs<CustomReport>(report)->next;
  return report ? HandleAs<CustomReport>(report) : nullptr;
}

void ClearReportFormat(ReportFormat* format) { std::memset(format, 0, sizeof *format); }

// Also takes a partly built format, as LoadReportFormatFromPrefs has after a failure: the section
// block may be missing and slots may still be 0. The slots are freed before the block that holds
// them.
void DisposeReportFormat(ReportFormat* format) {
  if (format->sections) {
    for (int32_t i = 0; i < kReportSectionHandles; ++i) DisposeHandle(SectionSlots(*format)[i]);
    DisposeHandle(format->sections);
  }
  DisposeCustomReports(format->customReports);
  ClearReportFormat(format);
}

bool CheckReportCodes(const int16_t* codes, int32_t count) {
  int32_t depth = 0;
  for (int32_t i = 0; i < count; ++i) {
    int16_t code = codes[i];
    if (code >= 1 && code <= kReportCodeNul) continue;
    if (IsReportField(code)) continue;
    if (code == kReportCodeOpenBracket) {
      ++depth;
      continue;
    }
    // The close and its three parameters take four words. In -2000, -1000, -2001, 10, 1, 32 the
    // close stands at i = 2 with count 6, so 6 - 2 = 4 is just enough.
    if (code != kReportCodeCloseBracket || depth == 0 || count - i < 4) return false;
    int16_t target = codes[i + 1], mode = codes[i + 2], pad = codes[i + 3];
    bool width = target >= 1 && target <= kMaxJustifyWidth;
    if (!width && !IsReportField(target)) return false;
    if (mode < -1 || mode > 1) return false;
    if (pad < 1 || pad > kReportCodeNul) return false;
    --depth;
    // Steps over the parameters, which would otherwise be judged as codes: a mode of 0 or -1 would
    // be refused, and a width of 10 would pass as a character.
    i += 3;
  }
  return depth == 0;
}

Handle SaveReportFormatToPrefs(const ReportFormat& format) {
  if (!format.sections) return 0;
  Handle stored = NewHandle(0);
  if (!stored) return 0;
  StreamRef out = nullptr;
  OSErr err = OpenStream(kStreamBlock, int32_t(stored), &out);
  if (!err) {
    // Check raises out of the lambda and the frame hands the code back here, so the stream is
    // closed and the handle freed on the failing path too.
    err = ArmFailureFrame([&] {
      Check(WriteStream(out, format.name, sizeof format.name));
      Check(WriteStream(out, format.offered, sizeof format.offered));
      Check(WriteStreamWord(out, int16_t(format.reserved)));
      Check(WriteStreamWord(out, kStoredHighestKind));
      Check(WriteStreamWord(out, kStoredHighestSection));
      // The highest kind and section come first, from kind 3, section 12 down to kind 0, section
      // 0. LoadReportFormatFromPrefs reads in the same order, and the blocks carry no index of
      // their own.
      for (int32_t kind = kStoredHighestKind; kind >= 0; --kind)
        for (int32_t section = kStoredHighestSection; section >= 0; --section)
          Check(WriteHandleBlock(out, ReportSection(format, kind, section)));
      for (Handle report = format.customReports; report; report = HandleAs<CustomReport>(report)->next) {
        Check(WriteStreamWord(out, kStoredCustomReportMark));
        // Handles mean nothing once stored: the copy carries none, so that
        // the same format always stores as the same bytes.
        CustomReport copy = *HandleAs<CustomReport>(report);
        copy.next = 0;
        copy.members = 0;
        Check(WriteStreamLong(out, int32_t(sizeof copy)));
        Check(WriteStream(out, &copy, sizeof copy));
        Check(WriteHandleBlock(out, HandleAs<CustomReport>(report)->members));
      }
      Check(WriteStreamWord(out, int16_t(kStoredEndMark)));
    });
    // Asked while the stream is still open; the handle is then set to the length written.
    int32_t length = GetStreamLength(out);
    CloseStream(out);
    if (!err) err = SetHandleSize(stored, length);
  }
  if (err) {
    DisposeHandle(stored);
    return 0;
  }
  return stored;
}

OSErr LoadReportFormatFromPrefs(Handle stored, ReportFormat* format) {
  ClearReportFormat(format);
  if (!stored) return kErrReportFormatDamaged;
  // Everything is built here and copied to *format at the very end, so a failure leaves the
  // caller's record cleared.
  ReportFormat built{};
  StreamRef in = nullptr;
  OSErr err = OpenStream(kStreamBlock, int32_t(stored), &in);
  if (err) return err;
  Handle lastReport = 0;
  err = ArmFailureFrame([&] {
    auto damaged = [](bool bad) {
      if (bad) RaiseFailure(kErrReportFormatDamaged);
    };
    auto readExactly = [&](void* into, int32_t count) {
      OSErr code = ReadStreamExactly(in, into, count);
      damaged(code == kErrEndOfFile);
      Check(code);
    };
    readExactly(built.name, sizeof built.name);
    damaged(!Str63Fits(built.name));
    readExactly(built.offered, sizeof built.offered);
    for (uint8_t offered : built.offered) damaged(offered > 1);
    readExactly(&built.reserved, sizeof built.reserved);
    int16_t highestKind = 0, highestSection = 0;
    readExactly(&highestKind, 2);
    readExactly(&highestSection, 2);
    // The counts index the block of 52 handles: anything but the format's own
    // would read past it.
    damaged(highestKind != kStoredHighestKind || highestSection != kStoredHighestSection);
    built.sections = NewHandleClear(kReportSectionHandles * Size(sizeof(Handle)));
    if (!built.sections) RaiseFailure(kErrNoMemory);
    for (int32_t kind = highestKind; kind >= 0; --kind) {
      for (int32_t section = highestSection; section >= 0; --section) {
        Handle codes = ReadBlock(in);
        // Put in its slot before it is checked, so that a bad block is freed with the rest of
        // built.
        SectionSlots(built)[kind * kReportSectionCount + section] = codes;
        if (!codes) continue;
        Size size = GetHandleSize(codes);
        damaged(size == 0 || size % 2 != 0 || !CheckReportCodes(HandleAs<int16_t>(codes), int32_t(size / 2)));
      }
    }
    for (;;) {
      uint16_t mark = 0;
      readExactly(&mark, 2);
      if (mark == kStoredEndMark) break;
      damaged(mark != kStoredCustomReportMark);
      Handle report = ReadBlock(in);
      damaged(!report);
      // Linked before its checks for the same reason: DisposeReportFormat then finds it.
      if (lastReport)
        HandleAs<CustomReport>(lastReport)->next = report;
      else
        built.customReports = report;
      lastReport = report;
      // Until its own fields are checked, the block's handles mean nothing.
      if (GetHandleSize(report) != Size(sizeof(CustomReport))) {
        SetHandleSize(report, sizeof(CustomReport));
        std::memset(HandleData(report), 0, sizeof(CustomReport));
        RaiseFailure(kErrReportFormatDamaged);
      }
      CustomReport* custom = HandleAs<CustomReport>(report);
      // The stored bytes are no handles of this run. They are cleared before the next read can
      // fail, since the disposal follows both.
      custom->next = 0;
      custom->members = 0;
      Handle members = ReadBlock(in);
      HandleAs<CustomReport>(report)->members = members;
      // Fetched again, as reading the members allocates and may move the report's block.
      custom = HandleAs<CustomReport>(report);
      // The name must have text, while an empty suffix is accepted.
      damaged(!Str63Fits(custom->name) || !Str63Fits(custom->suffix) || custom->name[0] == 0);
      damaged(members && !MemberBlockRunnable(members));
    }
    damaged(StreamBytesLeft(in) != 0);
  });
  CloseStream(in);
  if (err) {
    DisposeReportFormat(&built);
    return err;
  }
  *format = built;
  return noErr;
}
