// The schematic's electrical state as the engineering-change (ECO) exchange
// with the board editor sees it: the design database of the sheet, or of the
// open project, checked against the rules the exchange needs and poured into
// an EcoContext. The export writes that context; the import compares it with
// a file's. Lines of the ECO log go through the caller's sink, so this room
// needs no window.
//
//   EcoContext state{};
//   InitEcoContext(&state, kEcoWithPools);
//   bool ruleErrors = false;
//   EcoCollectSink sink{logLine, setStatus, progress};
//   OSErr err = CollectDesignStateForEco(sheet /* none: the project */, true, &state, &ruleErrors, sink);
//   if (!err && !ruleErrors) ... the state is complete ...
//   DisposeEcoContext(&state);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kit/EcoContext.h"
#include "schematic/database/design/DesignDatabase.h"

// Where the collection reports: a log line (refresh: show it at once), the
// progress window's status text, and the progress procedure of the design
// database (it may raise 995). Any of them may be empty.
struct EcoCollectSink {
  std::function<void(std::string_view line, bool refresh)> logLine;
  std::function<void(std::string_view status)> setStatus;
  DbProgressProc progress;
};

// Seconds from 1904-01-01 to 1970-01-01: ECO revisions count from 1904.
constexpr int64_t kEcoSeconds1904To1970 = 2082844800;

inline constexpr const char kEcoHeadingRuleErrors[] = "Design Rule Errors:";
inline constexpr const char kEcoRuleNetTwice[] = "Net name used more than once:  ";
inline constexpr const char kEcoRuleNoRefDes[] = "Component has no reference designator:  ";
inline constexpr const char kEcoRuleRefDesTwice[] = "Reference designator used more than once:  ";
inline constexpr const char kEcoRuleNoFootprint[] = "Component has no footprint specification:  ";
inline constexpr const char kEcoRulePinOnNets[] = "Pin is contained in more than one net:  ";
inline constexpr const char kEcoRuleSeveralDefaults[] = "Package contains multiple default connections for pin:  ";

// Builds the design database in its ECO form, checks the rules, fills the
// fresh context (its revision, components, instance keys, nets and connections)
// while no rule error has been found, and disposes of the database. The
// checking goes on after the first error so that the log lists every one.
// 0, or the code raised inside (the context may then hold part of the state).
OSErr CollectDesignStateForEco(SheetRecord* sheet, bool checkFootprints, EcoContext* context, bool* ruleErrors,
                               const EcoCollectSink& sink);

// Logs message + name; the first error of a run first writes an empty line
// and the heading, and sets *ruleErrors.
void LogRuleError(std::string_view message, std::string_view name, bool* ruleErrors, const EcoCollectSink& sink);

// The ECO revision of a file or change time (seconds since 1970): seconds
// since 1904, counted as the board editor counts its design's time, so the
// two programs show one source time alike.
uint32_t EcoRevisionOfTime(int64_t unixSeconds);
