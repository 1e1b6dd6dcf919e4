/*
 * Turns a design database into report text by running small templates of 16-bit codes, one per
 * report section, and then writes or returns the texts. GenerateReportFiles builds the database
 * once, runs the requested reports one after another and delivers nothing until they have
 * succeeded. For a report, the net or component walk loads a ReportRecord and calls
 * EmitReportSection, whose Runner replaces field codes with values from that record and the
 * ReportJob. The job carries the output, the write position and the current column from section to
 * section, so sections must be emitted in reading order. Failures are raised as codes and come
 * back as OSErr from the enclosing failure frame.
 */
#include "schematic/database/reports/ReportGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/FailureFrames.h"
#include "kit/files/FileSniffing.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

constexpr size_t kStr15 = 15, kStr31 = 31, kStr63 = 63, kStr255 = 255;
constexpr size_t kMaxPinLabel = 17;

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Strips spaces only, so tabs and line ends at either side stay; a text of nothing but spaces
// becomes empty.
std::string Trim(const std::string& text) {
  const size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

// The stored length of each field key's string.
size_t FieldLimit(int32_t key) {
  if (key == kDbFieldSymbolName) return kStr63;
  if (key == kDbFieldRefDes) return kStr31;
  if (key == kDbFieldClass) return kStr15;
  return kStr255;
}

void Raise(OSErr code) { RaiseFailure(code); }

// Interprets one section's codes for one record. Text gathers in a string handed to Run, and Put
// moves it into the job's output.
struct Runner {
  ReportJob* job;
  ReportRecord* record;

  // Writes the text at the write position, overwriting what lies there.
  void Put(const std::string& text) {
    std::string& out = job->output;
    const size_t end = job->writePosition + text.size();
    // Grows the output but never shortens it, because the write position may lie before the end
    // after backspaces. With output "ABCDE" and position 3, putting "X" gives "ABCXE" and position
    // 4.
    if (out.size() < end) out.resize(end);
    out.replace(job->writePosition, text.size(), text);
    job->writePosition = end;
  }

  // Output lines end in CR LF while templates carry a bare CR. A text that already holds CR LF
  // must go to Put directly, or it would gain a second LF.
  static std::string ExpandLineEnds(const std::string& text) {
    std::string out;
    for (char c : text) {
      out += c;
      if (c == '\r') out += '\n';
    }
    return out;
  }

  std::string NumberText(int32_t n) const { return std::to_string(n); }

  std::string DateText() const {
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const std::tm& t = job->now;
    char text[80];
    // The clamps keep the table lookups in range whatever the job's time holds; tm_year counts
    // from 1900.
    std::snprintf(text, sizeof text, "%s, %s %d, %d", kDays[std::clamp(t.tm_wday, 0, 6)],
                  kMonths[std::clamp(t.tm_mon, 0, 11)], t.tm_mday, t.tm_year + 1900);
    return text;
  }

  std::string TimeText() const {
    const std::tm& t = job->now;
    // Hours 0 and 12 both show as 12, so 0:05 becomes "12:05 AM" and 13:05 becomes "1:05 PM".
    const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
    return text;
  }

  std::string PinAttribute(const char* key) const { return GetAttributeField(key, record->pinAttributes); }

  // Codes that map to a stored field key are answered from the record's field array; the rest are
  // looked up in the record's own members or the job.
  std::string FieldValue(int16_t code) const {
    const int32_t key = ReportFieldIndex(code);
    if (key == kDbFieldSpice) {
      std::string spice = record->fields[kDbFieldSpice];
      // Only one marker is replaced by the part's value: the first \V, or the first \v when there
      // is no \V. The inserted value is not scanned again.
      size_t at = spice.find("\\V");
      if (at == std::string::npos) at = spice.find("\\v");
      if (at != std::string::npos) spice.replace(at, 2, record->fields[kDbFieldValue]);
      return spice;
    }
    // REFDES is the record's own designator: in a wire list the previous pin's.
    if (key == kDbFieldRefDes) return record->refDes;
    if (key > 0) return record->fields[size_t(key)];
    switch (code) {
      case kFieldNetName:
        return record->netName;
      case kFieldPinNumber:
        return record->pinNumber;
      case kFieldPinLabel:
        return record->pinLabel;
      case kFieldRefDes2:
        return record->refDes2;
      case kFieldPinNumber2:
        return record->pinNumber2;
      case kFieldPinIO: {
        // An explicit IO attribute wins over the pin flags, and a pin flagged as both input and
        // output reports "I".
        std::string io = PinAttribute("IO");
        if (io.empty() && (record->pinFlags & kDbPinInput)) io = "I";
        if (io.empty() && (record->pinFlags & kDbPinOutput)) io = "O";
        return io;
      }
      case kFieldPinXnf:
        return PinAttribute("XF");
      case kFieldPinUser1:
        return PinAttribute("U1");
      // The codes of numbered fields count downwards, so the second user attribute is one below
      // the first.
      case kFieldPinUser1 - 1:
        return PinAttribute("U2");
      case kFieldPinUser1 - 2:
        return PinAttribute("U3");
      case kFieldPinDelay:
        return NumberText(record->pinWord);
      case kFieldNetNumber:
        // A negative number means the pin is on no net and prints as nothing, while net 0 prints
        // "0".
        return record->netNumber < 0 ? std::string() : NumberText(record->netNumber);
      case kFieldPriority:
        return NumberText(record->priority);
      case kFieldItemNumber:
        return NumberText(record->itemNumber);
      case kFieldWarning:
        return record->warning;
      case kFieldDate:
        return DateText();
      case kFieldTime:
        return TimeText();
      case kFieldDrawing:
        return job->drawingName;
      case kFieldReportName:
        return job->reportName;
      default:
        // An unknown code yields its low byte as one character, so Defined treats such a code as
        // present.
        return std::string(1, char(code & 0xFF));
    }
  }

  // Delay and priority count as defined even when they are 0; other codes are defined when their
  // text is not empty.
  bool Defined(int16_t code) const {
    if (code == kFieldPinDelay || code == kFieldPriority) return true;
    if (code == kFieldNetNumber) return record->netNumber >= 0;
    return !FieldValue(code).empty();
  }

  // Applies the three parameters that follow a closing bracket. A negative target is a field code
  // that decides whether the content appears, a positive one is a column width, and 0 leaves the
  // content alone.
  std::string ApplyBracketItem(std::string content, int16_t target, int16_t mode, int16_t pad) const {
    if (target < 0) {
      // Mode 0 keeps the content when the field has a value, mode -1 when it has none, and any
      // other mode drops it.
      const bool keep = mode == 0 ? Defined(target) : mode == -1 ? !Defined(target) : false;
      return keep ? content : std::string();
    }
    if (target > 0) {
      const size_t width = size_t(target);
      // Content that is too long loses its left end in every mode: "ABCDE" in width 3 becomes
      // "CDE".
      if (content.size() > width) return content.substr(content.size() - width);
      // Mode -1 fills on the right and mode 1 on the left, so "R1" in width 5 becomes "R1   " or "
      // R1". Another mode leaves short content unpadded.
      const std::string fill(width - content.size(), char(pad == kReportCodeNul ? 0 : pad));
      if (mode == -1) return content + fill;
      if (mode == 1) return fill + content;
    }
    return content;
  }

  // Runs codes from *i until the end or the close of the current bracket.
  void Run(const std::vector<int16_t>& codes, size_t* i, bool inBracket, std::string* out) {
    while (*i < codes.size()) {
      const int16_t code = codes[(*i)++];
      if (code == kReportCodeCloseBracket) {
        if (inBracket) return;
        // A closing bracket without an opening one is skipped, and the template goes on.
        continue;
      }
      if (code >= 1 && code <= 255) {
        *out += char(code);
      } else if (code == kReportCodeNul) {
        *out += '\0';
      } else if (code == kReportCodeOpenBracket) {
        std::string inner;
        // The recursive call shares the index, so on return it stands just behind the matching
        // close bracket, or at the end of the codes when the bracket was left open.
        Run(codes, i, true, &inner);
        // The next three codes are taken raw as target, mode and pad character. If the template
        // ends early, the missing ones keep these defaults, which mean no condition, no width and
        // a space.
        int16_t params[3] = {0, 0, ' '};
        for (int16_t& p : params)
          if (*i < codes.size()) p = codes[(*i)++];
        *out += ApplyBracketItem(inner, params[0], params[1], params[2]);
      } else if (code == kFieldInclude || (code <= kFieldInclude1 && code >= kFieldInclude1 - 3)) {
        // An include inside brackets is ignored, since bracket content is still being collected
        // and cannot be written yet.
        if (inBracket) continue;
        // The text gathered so far has to be written before the included text to keep their order.
        // It is then cleared, so EmitReportSection measures and writes only what follows the
        // include.
        Put(ExpandLineEnds(*out));
        out->clear();
        std::string text;
        // Without a callback, or when it returns false, the whole report run is abandoned; an
        // empty include has to return true with an empty text.
        if (!job->include || !job->include(code, &text)) Raise(kErrCancelled);
        Put(text);
      } else if (code < 0) {
        *out += FieldValue(code);
      }
    }
  }
};

}  // namespace

// Copies the templates of one report kind out of their handles. A section without a handle stays
// unset, which differs from one that is present but has no codes.
ReportKindSections SectionsOfFormat(const ReportFormat& format, int16_t kind) {
  ReportKindSections out;
  for (int16_t s = 0; s < kReportSectionCount; ++s) {
    Handle codes = ReportSection(format, kind, s);
    if (!codes) continue;
    const int16_t* words = HandleAs<int16_t>(codes);
    out.sections[size_t(s)].emplace(words, words + GetHandleSize(codes) / Size(sizeof(int16_t)));
  }
  return out;
}

// Maps a template code to its key in the record's field array, or -1 when the code has no entry
// there.
int32_t ReportFieldIndex(int16_t code) {
  switch (code) {
    case kFieldPartName:
      return kDbFieldSymbolName;
    case kFieldRefDes:
      return kDbFieldRefDes;
    case kFieldShape:
      return kDbFieldShape;
    case kFieldPinCount:
      return kDbFieldPinCount;
    case kFieldSpacing:
      return kDbFieldSpacing;
    case kFieldHeight:
      return kDbFieldHeight;
    case kFieldClass:
      return kDbFieldClass;
    case kFieldValue:
      return kDbFieldValue;
    case kFieldAttributes:
      return kDbFieldValueAttribute;
    case kFieldSpice:
      return kDbFieldSpice;
    case kFieldEdge:
      return kDbFieldEdge;
    case kFieldNetXnf:
      return kDbFieldNetXnf;
    default:
      break;
  }
  // Codes run downwards while keys run upwards: kFieldUser1 - 2 gives kDbFieldUser1 + 2. Both
  // groups hold nine fields.
  if (code <= kFieldUser1 && code >= kFieldUser1 - 8) return kDbFieldUser1 + (kFieldUser1 - code);
  if (code <= kFieldNetUser1 && code >= kFieldNetUser1 - 8) return kDbFieldNetUser1 + (kFieldNetUser1 - code);
  return -1;
}

// The result points into the record itself and lasts only as long as the record; a key outside the
// range gives nullptr.
std::string* GetReportField(ReportRecord* record, int32_t key) {
  return key >= 1 && key <= kLastNetField ? &record->fields[size_t(key)] : nullptr;
}

// Swaps the reference net with net 0, so the reference is reported as 0 and the numbers stay
// distinct. With reference 5, net 5 becomes 0, net 0 becomes 5 and net 3 stays 3.
int16_t ReportNetNumber(const ReportJob& job, int32_t net) {
  if (net < 0) return -1;
  if (net == job.referenceNet) return 0;
  if (net == 0 && job.referenceNet >= 0) return int16_t(job.referenceNet);
  return int16_t(net);
}

// Takes the line width from the digits in the width section. The result is 80 without a valid
// number and at least 32 otherwise, so "20" gives 32 and "0100" leaves 80.
void InitReportWidth(ReportJob* job) {
  job->column = 0;
  job->width = 80;
  if (!job->sections->Has(kSectionWidth)) return;
  std::string text;
  // Control and field codes are skipped, so a line end after the number does no harm; a space is
  // kept and makes the text invalid.
  for (int16_t code : *job->sections->sections[kSectionWidth])
    if (code >= 32 && code <= 255) text += char(code);
  // Only a number written exactly as its own decimal form counts.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return;
  // At most nine digits get this far, which keeps stoi within the range of int.
  const int32_t width = std::stoi(text);
  if (std::to_string(width) != text) return;
  job->width = std::max(width, 32);
}

// Runs the section's template, checks the result against the line width, emits a break first if
// needed, resolves backspaces and writes the text. The record is modified, because its texts are
// trimmed in place.
void EmitReportSection(ReportJob* job, ReportRecord* record, int16_t section) {
  Runner runner{job, record};
  if (!job->sections->Has(section)) {
    // A format without a break section still gets a plain line end when a line overflows; other
    // missing sections write nothing.
    if (section == kSectionBreak) {
      job->column = 0;
      runner.Put("\r\n");
    }
    return;
  }
  for (int32_t key = 1; key <= kDbFieldSpice; ++key) record->fields[size_t(key)] = Trim(record->fields[size_t(key)]);
  for (std::string* s : {&record->refDes, &record->netName, &record->pinNumber, &record->pinLabel, &record->refDes2,
                         &record->pinNumber2})
    *s = Trim(*s);

  std::string out;
  size_t i = 0;
  runner.Run(*job->sections->sections[size_t(section)], &i, false, &out);

  // Returns the column after the output without changing the job, so it can be run again after a
  // break. From column 78 with width 80, three characters reach 81 and set the flag.
  auto advance = [&](int32_t column, bool* passed) {
    for (char c : out) {
      if (c == '\r')
        column = 0;
      else if (c == '\b')
        column = std::max(0, column - 1);
      else
        ++column;
      if (column > job->width) *passed = true;
    }
    return column;
  };
  bool passed = false;
  // The break section itself is exempt from the overflow check, otherwise a wide one would call
  // itself without end. After the break the column is measured again from where the break left it;
  // output wider than a full line then still runs over.
  int32_t column = advance(job->column, &passed);
  if (passed && section != kSectionBreak) {
    // The break goes in front of the whole overflowing output, never inside it.
    EmitReportSection(job, record, kSectionBreak);
    column = advance(job->column, &passed);
  }
  job->column = column;

  // A backspace removes the character before it in this output. Those with nothing left to remove
  // are counted and reach back into text already written.
  std::string kept;
  size_t back = 0;
  for (char c : out) {
    if (c != '\b')
      kept += c;
    else if (!kept.empty())
      kept.pop_back();
    else
      ++back;
  }
  // Two extra backspaces followed by "X" at position 10 write the "X" at 8, which lets a section
  // replace the separator the previous one left. They step over output bytes, where a line end
  // takes two, and the minimum stops the unsigned position from wrapping below 0.
  job->writePosition -= std::min(back, job->writePosition);
  runner.Put(Runner::ExpandLineEnds(kept));
}

namespace {

// Writes and counts a warning through the warning section, or does nothing when warnings are off.
// The record should already describe the item concerned, as the template can print its other
// fields too.
void Warn(ReportJob* job, ReportRecord* record, const std::string& message) {
  if (!job->writeWarnings) return;
  record->warning = Cut(message, kStr255);
  ++job->warnings;
  EmitReportSection(job, record, kSectionWarning);
  // Cleared so that the warning field is empty in the sections that follow.
  record->warning.clear();
}

void Poll(const ReportJob* job) {
  if (job->poll) job->poll();
}

void Advance(const ReportJob* job) {
  if (job->advance) job->advance();
}

void LoadComponentFields(const DesignDatabase& db, int32_t c, ReportRecord* record) {
  // Assigned in place: a net list loads the fields of every pin's component.
  const DbFieldTexts& fields = db.components[size_t(c)].fields;
  for (int32_t key = 1; key <= kLastComponentField; ++key) {
    const std::string& text = fields.Get(key);
    record->fields[size_t(key)].assign(text, 0, std::min(text.size(), size_t(FieldLimit(key))));
  }
  // Kept apart from the field array because the wire list puts the previous pin's designator here.
  record->refDes = record->fields[kDbFieldRefDes];
}

// Fills the net part of the record. Everything is reset first, so a pin on no net (-1) does not
// show the values of the net loaded before it.
void LoadNet(const ReportJob& job, int32_t net, ReportRecord* record) {
  const DesignDatabase& db = *job.db;
  record->netNumber = ReportNetNumber(job, net);
  record->netName.clear();
  record->priority = 0;
  for (int32_t key = kDbFieldNetXnf; key <= kLastNetField; ++key) record->fields[size_t(key)].clear();
  if (net < 0) return;
  const DbNetEntry& entry = db.nets[size_t(net)];
  record->netName = Cut(entry.name, kStr31);
  record->priority = entry.priority == kDbNoPriority ? int16_t(0) : entry.priority;
  for (int32_t key = kDbFieldNetXnf; key <= kLastNetField; ++key) {
    std::string text;
    db.GetNetField(net, key, &text);
    record->fields[size_t(key)] = Cut(text, kStr255);
  }
}

// Splits the stored label into the visible label and the attributes that PinAttribute reads. The
// pin number is left to the caller, because a wire list keeps it in pinNumber2.
void LoadPin(const DbPinEntry& pin, ReportRecord* record) {
  std::string label, attributes;
  SplitNameAtSeparator(pin.label, &label, &attributes);
  record->pinLabel = Cut(label, kMaxPinLabel);
  record->pinAttributes = Cut(attributes, kStr255);
  record->pinFlags = pin.flags;
  record->pinWord = pin.delay;
}

// The designator is passed in because in a wire list record->refDes belongs to the previous pin.
void PinWarnings(ReportJob* job, ReportRecord* record, const DbPinEntry& pin, const std::string& refDes) {
  if (pin.flags & kDbPinOnSeveralNets)
    Warn(job, record, "Pin is contained in more than one net:  " + refDes + " pin " + pin.number);
  if (pin.flags & kDbPinSeveralDefaults)
    Warn(job, record, "Package contains multiple default connections for pin:  " + refDes + " pin " + pin.number);
}

// Writes the net list or the wire list, net by net in the order of the name index. The five
// Advance calls must agree with ReportKindSteps.
void CheckNetRules(ReportJob* job) {
  DesignDatabase& db = *job->db;
  const bool wires = job->kind == kWireListReport;
  ReportRecord record;
  db.SortComponentsByField(kDbFieldRefDes);
  Advance(job);
  db.SortNetIndexByPriority();
  Advance(job);
  db.AssignNetComponents();
  Advance(job);
  EmitReportSection(job, &record, kSectionHeader);
  Advance(job);
  for (int32_t net : db.netNameIndex) {
    Poll(job);
    const DbNetEntry& entry = db.nets[size_t(net)];
    ++record.itemNumber;
    LoadNet(*job, net, &record);
    if (entry.flags & kDbNetNameRepeated) Warn(job, &record, "Net name used more than once:  " + record.netName);
    if (entry.flags & kDbNetPinCountA) Warn(job, &record, "Net contains only one pin:  " + record.netName);
    int32_t count = 0;
    std::string previousRefDes = record.refDes;
    for (int32_t c : entry.members) {
      Poll(job);
      LoadComponentFields(db, c, &record);
      if (wires) {
        record.refDes2 = record.refDes;
        // Loading the component has just overwritten refDes, so the start of the wire is put back
        // from the saved copy. For pins U1.3, U2.5 and U3.1 the first writes nothing, the second
        // writes U1.3 to U2.5 as the first wire, and the third writes U2.5 to U3.1.
        record.refDes = previousRefDes;
      }
      for (const DbPinEntry& pin : db.LoadComponentPins(c)) {
        // A member component usually has pins on other nets as well; these are passed over and not
        // counted.
        if (pin.net != net) continue;
        ++count;
        (wires ? record.pinNumber2 : record.pinNumber) = Cut(pin.number, kStr31);
        LoadPin(pin, &record);
        PinWarnings(job, &record, pin, wires ? record.refDes2 : record.refDes);
        if (!wires) {
          EmitReportSection(job, &record, count == 1 ? kSectionFirstPin : kSectionPins);
          continue;
        }
        if (count > 1) EmitReportSection(job, &record, count == 2 ? kSectionFirstWire : kSectionWires);
        // The end of this wire becomes the start of the next, also when both pins sit on the same
        // component.
        record.refDes = record.refDes2;
        record.pinNumber = record.pinNumber2;
      }
      previousRefDes = record.refDes;
      db.ReleaseComponent(c);
    }
    // A net with a single pin has no wire to show, so its pin is listed once with dashes as the
    // far end.
    if (wires && count == 1) {
      record.refDes2 = "--";
      record.pinNumber2 = "--";
      EmitReportSection(job, &record, kSectionFirstWire);
    }
    // Written for every net, even one without pins, so that a format can close the line it began.
    EmitReportSection(job, &record, kSectionTerminator);
  }
  EmitReportSection(job, &record, kSectionFooter);
  Advance(job);
}

// Only the first code of the pin sort section matters; a missing, empty or unrecognised one sorts
// by pin number.
int16_t PinSortMode(const ReportKindSections& sections) {
  if (!sections.Has(kSectionPinSort) || sections.sections[kSectionPinSort]->empty()) return kPinsByNumber;
  switch (sections.sections[kSectionPinSort]->front()) {
    case kFieldNetName:
      return kPinsByNetName;
    case kFieldNetNumber:
      return kPinsByNetNumber;
    case kFieldPriority:
      return kPinsByPriority;
    case kFieldPinLabel:
      return kPinsByLabel;
    case kFieldPinDelay:
      return kPinsByDelay;
    default:
      return kPinsByNumber;
  }
}

// Writes the part list or the pin list, component by component. Its three Advance calls must agree
// with ReportKindSteps.
void CheckComponentRules(ReportJob* job) {
  DesignDatabase& db = *job->db;
  const bool pinList = job->kind == kPinListReport;
  ReportRecord record;
  // The first code names the sort field. If the section is absent or the code maps to no stored
  // field, the database order stays as it is.
  if (job->sections->Has(kSectionSort) && !job->sections->sections[kSectionSort]->empty()) {
    const int32_t key = ReportFieldIndex(job->sections->sections[kSectionSort]->front());
    if (key >= 1) db.SortComponentsByField(key);
  }
  Advance(job);
  const int16_t mode = PinSortMode(*job->sections);
  db.referenceNet = job->referenceNet;
  EmitReportSection(job, &record, kSectionHeader);
  Advance(job);
  for (int32_t c = db.NextUsedComponent(-1); c >= 0; c = db.NextUsedComponent(c)) {
    Poll(job);
    ++record.itemNumber;
    LoadComponentFields(db, c, &record);
    const uint16_t flags = db.components[size_t(c)].flags;
    // A component without a designator is named by its symbol, since there is nothing else to
    // identify it by in the message.
    if (flags & kDbKeyEmpty)
      Warn(job, &record, "Component has no reference designator:  " + record.fields[kDbFieldSymbolName]);
    if (flags & kDbKeyRepeated) Warn(job, &record, "Reference designator used more than once:  " + record.refDes);
    if (!pinList) {
      EmitReportSection(job, &record, kSectionPart);
    } else {
      db.SortComponentPins(c, mode, false);
      bool first = true;
      for (const DbPinEntry& pin : db.LoadComponentPins(c)) {
        Poll(job);
        record.pinNumber = Cut(pin.number, kStr31);
        LoadPin(pin, &record);
        // Pin and net are loaded before the warnings, whose template may print their fields as
        // well.
        LoadNet(*job, pin.net, &record);
        PinWarnings(job, &record, pin, record.refDes);
        EmitReportSection(job, &record, first ? kSectionFirstPin : kSectionPins);
        first = false;
      }
      EmitReportSection(job, &record, kSectionTerminator);
    }
    db.ReleaseComponent(c);
  }
  EmitReportSection(job, &record, kSectionFooter);
  Advance(job);
}

}  // namespace

// Must equal the number of Advance calls made in CheckNetRules (5) and CheckComponentRules (3), or
// the progress total drifts from the steps reported.
int32_t ReportKindSteps(int16_t kind) { return kind == kNetListReport || kind == kWireListReport ? 5 : 3; }

// Runs one report into job->output. A failure raised below, such as a refused include, ends the
// walk and becomes the return value, and the output may then be partial.
OSErr RunReportKind(ReportJob* job) {
  return ArmFailureFrame([&] {
    InitReportWidth(job);
    // Warnings need both the rule checks and a section to print them with; otherwise none are
    // counted either.
    job->writeWarnings = job->ruleChecks && job->sections->Has(kSectionWarning);
    if (job->kind == kNetListReport || job->kind == kWireListReport)
      CheckNetRules(job);
    else
      CheckComponentRules(job);
  });
}

OSErr WriteReportFile(const FSSpec* spec, const std::string& text, SafeWriteName name) {
  return SafeWriteWholeFile(spec, text.data(), int32_t(text.size()), name);
}

OSErr WriteReport(const FSSpec* spec, ReportJob* job) {
  if (OSErr err = RunReportKind(job)) return err;
  return WriteReportFile(spec, job->output);
}

namespace {

struct MemberRun {
  int16_t kind;
  std::string name;       // a file name in the report's folder; "" the report's own
  int32_t temporary = 0;  // 1-4: the text is kept for INCLUDE1-4 instead
};

// Lists the reports to run, in order. A selection of 0 or more is itself a report kind; a negative
// one is looked up as a custom report, and an unknown one gives an empty list, which
// GenerateReportFiles reports as no output.
std::vector<MemberRun> MembersOf(const ReportRequest& request) {
  if (request.selection >= 0) return {MemberRun{request.selection, ""}};
  const CustomReport* report = FindCustomReport(*request.format, request.selection);
  std::vector<MemberRun> runs;
  if (!report || !report->members) return runs;
  const Handle members = report->members;
  const size_t count = size_t(GetHandleSize(members)) / sizeof(ReportMember);
  for (size_t i = 0; i < count; ++i) {
    const ReportMember& m = HandleAs<ReportMember>(members)[i];
    MemberRun run{int16_t(m.kind - kReportMemberKindBase), PStrToString(m.name)};
    // The single marker character stands for the report's own file name, which the rest of the
    // code expresses as an empty name.
    if (run.name.size() == 1 && uint8_t(run.name[0]) == kReportNameMarker) run.name.clear();
    // A name that exactly matches one of the temporary names marks the text as material for a
    // later include rather than a file.
    for (int32_t t = 1; t <= kReportTempFiles; ++t) {
      char temp[16];
      std::snprintf(temp, sizeof temp, kReportTempNameFormat, int(t));
      if (run.name == temp) run.temporary = t;
    }
    runs.push_back(run);
  }
  return runs;
}

}  // namespace

// Works in two phases: all members are first run into memory, and only when that succeeds are
// texts returned or files written. A template error in the last member therefore leaves no earlier
// file behind.
OSErr GenerateReportFiles(const ReportRequest& request, ReportOutcome* outcome) {
  *outcome = ReportOutcome{};
  const std::vector<MemberRun> runs = MembersOf(request);
  DesignDatabase db;
  if (OSErr err = BuildDesignDatabase(request.sheet, false, request.progress, &db)) return err;
  // Indexed from 1 like the includes; slot 0 is unused.
  std::array<std::optional<std::string>, kReportTempFiles + 1> kept;
  struct Output {
    FSSpec spec;
    std::string text;
    // A member's own name comes from the format, not from the person: it is
    // written beside the report without asking, so a link planted under it is
    // refused rather than followed.
    SafeWriteName name;
  };
  std::vector<Output> outputs;
  OSErr err = ArmFailureFrame([&] {
    if (request.ruleChecks) {
      db.MarkDuplicateComponents(false, false);
      db.MarkDuplicateNetNames(false);
    }
    const int32_t reference = db.FindFirstNetByName("GND");
    for (const MemberRun& run : runs) {
      const ReportKindSections sections = SectionsOfFormat(*request.format, run.kind);
      bool any = false;
      // A kind for which the format has no section at all ends the run, with a flag in the outcome
      // that tells this from an ordinary cancel.
      for (const auto& section : sections.sections) any = any || section.has_value();
      if (!any) {
        outcome->emptyTemplate = true;
        RaiseFailure(kErrCancelled);
      }
      ReportJob job;
      job.db = &db;
      job.kind = run.kind;
      job.sections = &sections;
      job.ruleChecks = request.ruleChecks;
      job.referenceNet = reference;
      job.drawingName = request.drawingName;
      job.reportName = FSSpecName(request.reportFile);
      job.now = request.now;
      job.poll = request.poll;
      if (request.progress) job.advance = [&request] { request.progress(true, true); };
      // Declining to choose a file includes an empty text and lets the report go on, but a
      // numbered include whose text has not been made yet stops it. A member that fills an include
      // must thus come before the one that uses it.
      job.include = [&](int16_t code, std::string* text) {
        if (code == kFieldInclude) {
          if (!request.chooseInclude || !request.chooseInclude(text)) text->clear();
          return true;
        }
        // The include codes run downwards, so kFieldInclude1 - 2 gives slot 3.
        const size_t n = size_t(kFieldInclude1 - code) + 1;
        if (!kept[n]) {
          outcome->missingInclude = int16_t(n);
          return false;
        }
        *text = *kept[n];
        return true;
      };
      // Raised again into the outer frame, so one failing member ends the whole loop and control
      // still reaches the disposal of the database.
      if (OSErr runErr = RunReportKind(&job)) RaiseFailure(runErr);
      outcome->warnings += job.warnings;
      if (run.temporary) {
        kept[size_t(run.temporary)] = std::move(job.output);
        continue;
      }
      // A named member keeps the folder of the chosen report file and changes just the file name.
      FSSpec spec = request.reportFile;
      if (!run.name.empty()) {
        Str255 name;
        StringToPStr(run.name.c_str(), name);
        std::memcpy(spec.name, name, sizeof spec.name);
      }
      outputs.push_back(
          {spec, std::move(job.output), run.name.empty() ? SafeWriteName::kChosen : SafeWriteName::kDerived});
    }
    // Reached when the custom report is unknown or empty, or when its members are all temporary
    // texts.
    if (outputs.empty()) {
      outcome->noOutput = true;
      RaiseFailure(kErrCancelled);
    }
  });
  // Placed after the frame so that the database is released on failure as well as on success.
  DisposeDesignDatabase(&db);
  if (err) return err;
  if (request.toMemory) {
    for (auto& output : outputs) outcome->texts.push_back(std::move(output.text));
  } else {
    // Stops at the first file that cannot be written. Those written before it stay on disk and are
    // listed in outcome->files, and the failed one is put in unwritten.
    for (const Output& output : outputs) {
      if (OSErr writeErr = WriteReportFile(&output.spec, output.text, output.name)) {
        outcome->unwritten = output.spec;
        return writeErr;
      }
      outcome->files.push_back(FSSpecPath(output.spec));
    }
  }
  if (request.progress) request.progress(false, true);
  return noErr;
}

// Two fixed steps, three per sheet and the steps of each member: two sheets with a net list and a
// pin list give 2 + 6 + 5 + 3 = 16.
int32_t ReportProgressSteps(const ReportRequest& request, int32_t sheets) {
  int32_t steps = 2 + 3 * sheets;
  for (const MemberRun& run : MembersOf(request)) steps += ReportKindSteps(run.kind);
  return steps;
}

// The suffix is stripped in place in a C string, hence the writable copy with its own terminator.
// The second suffix is tried only when the first was not removed.
std::string ReportBaseName(const std::string& documentName) {
  std::vector<char> name(documentName.begin(), documentName.end());
  name.push_back('\0');
  if (!StripFileSuffix(".SCM", name.data())) StripFileSuffix(".SPR", name.data());
  return name.data();
}

// The table is indexed by report kind, so its order must follow the kind values; a kind outside it
// gets "RPT". The result has no dot.
const char* ReportKindExtension(int16_t kind) {
  static const char* const kExtensions[] = {"NET", "PRT", "WIR", "PIN"};
  return kind >= 0 && kind <= kPinListReport ? kExtensions[kind] : "RPT";
}

// Shares the order of the extension table, but a kind outside it gives an empty word.
const char* ReportKindFooterWord(int16_t kind) {
  static const char* const kWords[] = {"NETLIST", "PARTLIST", "WIRELIST", "PINLIST"};
  return kind >= 0 && kind <= kPinListReport ? kWords[kind] : "";
}
