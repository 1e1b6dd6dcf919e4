// Collecting the schematic's state for the ECO exchange: the rule checks and
// the filling of the context (see EcoCollect.h).
#include "schematic/database/eco/EcoCollect.h"

#include <string>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "schematic/database/eco/EcoSteps.h"

namespace {

// A length-prefixed copy (ECO names hold at most 255 bytes).
struct EcoName {
  explicit EcoName(std::string_view text) { StringToPStr(std::string(text.substr(0, 255)), bytes); }
  operator ConstStringPtr() const { return bytes; }
  Str255 bytes;
};

void Log(const EcoCollectSink& sink, std::string_view line, bool refresh) {
  if (sink.logLine) sink.logLine(line, refresh);
}

std::string FieldOf(const DesignDatabase& db, int32_t c, int32_t key) {
  std::string text;
  db.GetComponentField(c, key, &text);
  return text;
}

// The nets added to the context so far, by the database's net: the context's
// own search by name walks its pool and its nets, once for every pin. Nothing
// is added while two nets share a name (the rule check finds that first), so
// a net of the database is a name of the context.
using EcoNetsByName = std::vector<Handle>;

// Adds the component, one pin key per placed instance, and its connections.
void AddComponentToContext(DesignDatabase& db, int32_t c, const std::vector<DbPinEntry>& pins, EcoContext* context,
                           EcoNetsByName* nets) {
  const std::string refDes = FieldOf(db, c, kDbFieldRefDes);
  const int32_t number = AddEcoComponentName(context, EcoName(refDes), EcoName(FieldOf(db, c, kDbFieldSymbolName)));
  if (number < 0) RaiseFailure(kErrNoMemory);
  const std::string value = FieldOf(db, c, kDbFieldShape) + "\t" + FieldOf(db, c, kDbFieldPinCount) + "\t" +
                            FieldOf(db, c, kDbFieldSpacing) + "\t" + FieldOf(db, c, kDbFieldHeight);
  EcoComponent* component = AddEcoComponent(context, uint16_t(number), EcoName(value));
  if (!component) RaiseFailure(kErrNoMemory);
  for (const DbInstance& instance : db.components[size_t(c)].instances) {
    const int32_t serial = int32_t(instance.second);
    const int32_t drawing = serial < 0 ? -1 : int32_t(instance.first);
    if (!AddEcoPin(context, drawing, serial, component)) RaiseFailure(kErrNoMemory);
  }
  for (const DbPinEntry& pin : pins) {
    if (pin.net < 0) continue;
    Handle& net = (*nets)[size_t(pin.net)];
    if (!net) net = AddEcoNet(context, EcoName(db.nets[size_t(pin.net)].name));
    if (!net) RaiseFailure(kErrNoMemory);
    const int32_t index = AddEcoAttribute(context, net, uint16_t(number), EcoName(pin.number));
    if (index < 0) RaiseFailure(kErrNoMemory);
    if (pin.flags & kDbPinHidden) EcoAttributePointer(context, index)->flags |= kEcoPinDefaultConnection;
  }
}

void CheckAndCollect(DesignDatabase& db, bool checkFootprints, EcoContext* context, bool* ruleErrors,
                     const EcoCollectSink& sink) {
  context->sourceTime = EcoRevisionOfTime(db.latestChange);
  if (sink.setStatus) sink.setStatus("Verifying design rules...");
  db.MarkDuplicateComponents(true, checkFootprints);
  db.MarkDuplicateNetNames(true);
  for (const DbNetEntry& net : db.nets)
    if (net.used && (net.flags & kDbNetNameRepeated)) LogRuleError(kEcoRuleNetTwice, net.name, ruleErrors, sink);
  const int32_t count = db.ComponentCount();
  EcoNetsByName nets(db.nets.size());
  for (int32_t c = 0; c < count; ++c) {
    if (db.progress) db.progress(true, c == count / 2);
    const uint16_t flags = db.components[size_t(c)].flags;
    // A part without a designator is named by its symbol in every line about it.
    std::string name = FieldOf(db, c, kDbFieldRefDes);
    if (flags & kDbKeyEmpty) {
      name = FieldOf(db, c, kDbFieldSymbolName);
      LogRuleError(kEcoRuleNoRefDes, name, ruleErrors, sink);
    }
    if (flags & kDbKeyRepeated) LogRuleError(kEcoRuleRefDesTwice, name, ruleErrors, sink);
    if (flags & kDbNoFootprint) LogRuleError(kEcoRuleNoFootprint, name, ruleErrors, sink);
    const std::vector<DbPinEntry>& pins = db.LoadComponentPins(c);
    const std::string* previous = nullptr;  // a pin on several nets has an entry per net: one line
    for (const DbPinEntry& pin : pins) {
      const bool again = previous && *previous == pin.number;
      previous = &pin.number;
      if (again) continue;
      if (pin.flags & kDbPinOnSeveralNets)
        LogRuleError(kEcoRulePinOnNets, name + "  pin  " + pin.number, ruleErrors, sink);
      if (pin.flags & kDbPinSeveralDefaults)
        LogRuleError(kEcoRuleSeveralDefaults, name + "  pin  " + pin.number, ruleErrors, sink);
    }
    if (!*ruleErrors) AddComponentToContext(db, c, pins, context, &nets);
    db.ReleaseComponent(c);
  }
}

}  // namespace

uint32_t EcoRevisionOfTime(int64_t unixSeconds) {
  const int64_t seconds = unixSeconds + kEcoSeconds1904To1970;
  return seconds < 0 ? 0u : seconds > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(seconds);
}

void LogRuleError(std::string_view message, std::string_view name, bool* ruleErrors, const EcoCollectSink& sink) {
  if (!*ruleErrors) {
    Log(sink, "", true);
    Log(sink, kEcoHeadingRuleErrors, true);
    *ruleErrors = true;
  }
  Log(sink, std::string(message) + std::string(name), false);
}

OSErr CollectDesignStateForEco(SheetRecord* sheet, bool checkFootprints, EcoContext* context, bool* ruleErrors,
                               const EcoCollectSink& sink) {
  *ruleErrors = false;
  Log(sink, "Collecting current design state information...", true);
  // The names of the design and of the state are interned through an index
  // of each pool rather than by a search of all of it.
  StringPoolIndexing indexing;
  DesignDatabase db;
  OSErr err = BuildDesignDatabase(sheet, true, sink.progress, &db);
  if (err) return err;
  err = ArmFailureFrame([&] { CheckAndCollect(db, checkFootprints, context, ruleErrors, sink); });
  DisposeDesignDatabase(&db);
  return err;
}
