// How the schematic's file operations, flattening and reports grow with the
// design. A sheet holds N four-pin components in pairs, two 2-pin nets to
// each pair and a global net on every fifth pair
// (tests/schematic/support/DesignSheets.h, BuildPairedSheet), in two shapes:
// "distinct", every net of a name of its own; "rejoined", the global nets
// sharing a hundred names and every net labelled, so that the ASCII import
// joins nets by name and splits them again, renaming their labels.
// Designs: one sheet of 1,000, 5,000 and 20,000 components; 100,000 as a
// project of five sheets of 20,000 (a sheet numbers its components in 16
// bits, so no sheet holds 100,000) and as a project of 200 sheets of 500.
// The benchmarks run design by design, so that each is built once.
//
//   FirstOpen: each sheet file opened in a fresh process, as the first open
//     there (fresh memory, no font yet measured; the installed fonts listed,
//     as the editor lists them in its Font menu when it starts): the median
//     of single runs;
//     CopyWithCp beside it, cp of the same files started on its own.
//   Save: the safe save of each sheet, flushed to disk.
//   AsciiExport / AsciiImport: the ASCII database of each sheet written, and
//     read into a new sheet (its disposal not timed); CopyAndFlush beside
//     them, cp of the ASCII files and a flush of the copies.
//     FreshImportFirst / FreshImportSecond: the import of the ASCII files in
//     a fresh process, and once more there after the first results went:
//     the second should take what the first took.
//   Flatten: the design database built; NetList / PartsList: built and the
//     report written; EcoExport: the ECO state gathered, checked and written.
//
//   SavePaired, AsciiExportPaired, AsciiImportPaired, FlattenPaired and the
//     three after it: those operations again on the 5k and the 20k sheet of
//     each shape, timed in pairs one right after the other (MeasurePaired),
//     last of all.
//
// Beside each time, "pages": the pages the system made for the benchmark's
// process per run (CountingPages).
//
// After the table every benchmark's 20k/5k ratio is printed for each shape:
// about 4 when it grows linearly; of the medians of the runs, and of the
// least of them (the runs least disturbed by other work on the machine);
// then the ratios of the pairs.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/BenchReports.h"
#include "bench/BenchScaling.h"
#include "kit/EcoContext.h"
#include "platform/draw/Fonts.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/reports/ReportGenerator.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

constexpr int kFirstOpenRuns = 15;
// The 5k and 20k sheets, whose times are compared, are measured this many
// times: a burst of other work on the machine lands on one size's run and
// not the other's, so one run each is not enough to compare them.
constexpr int kComparedRuns = 5;
// Pairs of the 5k and the 20k sheet measured one right after the other.
constexpr int kPairedRuns = 15;

// A design: its sheets, and for more than one the project that holds them.
struct Design {
  int32_t sheets = 0, components = 0;
  bool rejoined = false;
  std::vector<SheetRecord*> records;
  std::vector<std::string> files;  // the saved sheets
  std::vector<std::string> ascii;  // their ASCII databases
  std::string Name(int32_t s) const {
    return "d" + std::to_string(sheets) + "x" + std::to_string(components) + "r" + std::to_string(int(rejoined)) + "s" +
           std::to_string(s);
  }
};

// The one design in memory: a project's sheets are the project's, so
// another design closes the project before it is built.
Design& Current() {
  static Design design;
  return design;
}

void DropDesign() {
  Design& d = Current();
  if (d.sheets == 1 && !d.records.empty()) DisposeSheetRecord(d.records[0]);
  if (d.sheets > 1) CloseProjectState();
  gCurrentSheet = nullptr;
  d = Design{};
}

Design& DesignOf(const benchmark::State& state) {
  const int32_t sheets = int32_t(state.range(0)), components = int32_t(state.range(1));
  const bool rejoined = state.range(2) != 0;
  Design& d = Current();
  if (d.sheets == sheets && d.components == components && d.rejoined == rejoined) return d;
  DropDesign();
  d.sheets = sheets;
  d.components = components;
  d.rejoined = rejoined;
  if (sheets > 1) SetUpProjectState(bench::SpecOf(bench::PathIn(d.Name(0) + ".SPR")));
  for (int32_t s = 1; s <= sheets; ++s) {
    SheetRecord* sheet = design_test::BuildPairedSheet(
        s, components, rejoined ? design_test::kRejoinedShape : design_test::PairedShape{});
    const std::string file = bench::PathIn(d.Name(s) + ".SCM");
    FSSpec spec = bench::SpecOf(file);
    if (!SafeSaveSchematic(sheet, &spec, false)) std::exit(1);
    int32_t n = 0;
    if (sheets > 1 && AddSheetToProject(&spec, sheet, &n) != noErr) std::exit(1);
    const std::string text = bench::PathIn(d.Name(s) + ".ASC");
    FSSpec textSpec = bench::SpecOf(text);
    gCurrentSheet = sheet;
    if (!ExportSchematicAscii(sheet, &textSpec, AsciiExportOptions{})) std::exit(1);
    d.records.push_back(sheet);
    d.files.push_back(file);
    d.ascii.push_back(text);
  }
  gCurrentSheet = d.records[0];
  return d;
}

int64_t TotalSize(const std::vector<std::string>& files) {
  int64_t total = 0;
  for (const std::string& f : files) total += bench::FileSize(f);
  return total;
}

// ---- Files ------------------------------------------------------------------------------------

// The child's side of FirstOpen: the files opened one after the other in
// this fresh process; the seconds they took, on stdout.
int OpenInThisProcess(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitMemoryManager(0, 256);
  static QGuiApplication app(argc, argv);
  // The editor knows the installed fonts before a person opens anything (it
  // lists them in its Font menu as it starts): so does this process.
  (void)GetInstalledFontNames();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 2; i < argc; ++i) {
    FSSpec spec = bench::SpecOf(argv[i]);
    SheetRecord* sheet = nullptr;
    if (OpenSchematicFile(&spec, 0, &sheet) != noErr || !sheet) return 1;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.9f\n", took.count());
  return 0;
}

// Each iteration runs this program again with the mode and the files, and
// takes the seconds on line `line` of what it printed as the iteration's time.
void TimeInFreshProcess(benchmark::State& state, const char* mode, const std::vector<std::string>& files, int line) {
  const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
  QStringList args{mode};
  for (const std::string& f : files) args << QString::fromStdString(f);
  for (auto _ : state) {
    QProcess p;
    p.start(self, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
      state.SkipWithError("the child run failed");
      break;
    }
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    state.SetIterationTime(lines.value(line).toDouble());
  }
  state.counters["bytes"] = double(TotalSize(files));
}

void BM_FirstOpen(benchmark::State& state) { TimeInFreshProcess(state, "--first-open", DesignOf(state).files, 0); }

void BM_CopyWithCp(benchmark::State& state) {
  Design& d = DesignOf(state);
  for (auto _ : state)
    for (size_t i = 0; i < d.files.size(); ++i)
      if (!bench::CopyWithCp(d.files[i], bench::PathIn("copy" + std::to_string(i) + ".SCM")))
        state.SkipWithError("cp failed");
  state.counters["bytes"] = double(TotalSize(d.files));
}

void BM_Save(benchmark::State& state) {
  Design& d = DesignOf(state);
  for (auto _ : state)
    for (size_t i = 0; i < d.records.size(); ++i) {
      FSSpec spec = bench::SpecOf(bench::PathIn("save" + std::to_string(i) + ".SCM"));
      if (!SafeSaveSchematic(d.records[i], &spec, false)) state.SkipWithError("save failed");
    }
  state.counters["bytes"] = double(TotalSize(d.files));
}

void BM_AsciiExport(benchmark::State& state) {
  Design& d = DesignOf(state);
  for (auto _ : state)
    for (size_t i = 0; i < d.records.size(); ++i) {
      FSSpec spec = bench::SpecOf(bench::PathIn("export" + std::to_string(i) + ".ASC"));
      gCurrentSheet = d.records[i];
      if (!ExportSchematicAscii(d.records[i], &spec, AsciiExportOptions{})) state.SkipWithError("export failed");
    }
  state.counters["bytes"] = double(TotalSize(d.ascii));
}

// cp of the ASCII files and a flush of each copy: the floor of a writer
// that leaves the bytes on disk.
void BM_CopyAndFlush(benchmark::State& state) {
  Design& d = DesignOf(state);
  for (auto _ : state)
    for (size_t i = 0; i < d.ascii.size(); ++i) {
      const std::string copy = bench::PathIn("copy" + std::to_string(i) + ".ASC");
      if (!bench::CopyWithCp(d.ascii[i], copy)) state.SkipWithError("cp failed");
      const int fd = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 || ::fsync(fd) != 0) state.SkipWithError("no flush");
      if (fd >= 0) ::close(fd);
    }
  state.counters["bytes"] = double(TotalSize(d.ascii));
}

void BM_AsciiImport(benchmark::State& state) {
  Design& d = DesignOf(state);
  for (auto _ : state)
    for (const std::string& file : d.ascii) {
      FSSpec spec = bench::SpecOf(file);
      AsciiImportResult result;
      if (!ImportSchematicAsciiFile(&spec, &result)) {
        state.SkipWithError(("import failed: " + AsciiImportErrorText(result.errorCode)).c_str());
        return;
      }
      state.PauseTiming();
      DisposeSheetRecord(result.sheet);
      state.ResumeTiming();
    }
  state.counters["bytes"] = double(TotalSize(d.ascii));
}

// The child's side of ImportInFreshProcess: the ASCII files imported one
// after the other in this fresh process, twice over (the first results
// disposed before the second round); the seconds of each round, on stdout.
int ImportTwiceInThisProcess(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitMemoryManager(0, 256);
  static QGuiApplication app(argc, argv);
  for (int round = 0; round < 2; ++round) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<SheetRecord*> sheets;
    for (int i = 2; i < argc; ++i) {
      FSSpec spec = bench::SpecOf(argv[i]);
      AsciiImportResult result;
      if (!ImportSchematicAsciiFile(&spec, &result)) return 1;
      sheets.push_back(result.sheet);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.9f\n", took.count());
    for (SheetRecord* sheet : sheets) DisposeSheetRecord(sheet);
  }
  return 0;
}

// The first or the second import of the ASCII files in a fresh process: the
// second, after the first was disposed, should take what the first took.
void ImportInFreshProcess(benchmark::State& state, int round) {
  TimeInFreshProcess(state, "--import-twice", DesignOf(state).ascii, round);
}
void BM_FreshImportFirst(benchmark::State& state) { ImportInFreshProcess(state, 0); }
void BM_FreshImportSecond(benchmark::State& state) { ImportInFreshProcess(state, 1); }

// ---- The design database --------------------------------------------------------------------

// The single sheet, or none for the project.
SheetRecord* Flattened(Design& d) { return d.sheets == 1 ? d.records[0] : nullptr; }

void BM_Flatten(benchmark::State& state) {
  Design& d = DesignOf(state);
  for (auto _ : state) {
    DesignDatabase db;
    if (BuildDesignDatabase(Flattened(d), false, nullptr, &db) != noErr) state.SkipWithError("build failed");
    state.counters["components"] = double(db.components.size());
    state.counters["nets"] = double(db.netNameIndex.size());
    DisposeDesignDatabase(&db);
  }
}

// The net list or the parts list of the sheet written once.
std::string ReportPath(int16_t kind) { return bench::PathIn(kind == kNetListReport ? "bench.NET" : "bench.PRT"); }
bool ReportOnce(SheetRecord* sheet, int16_t kind) {
  static const ReportKindSections netList = bench::NetListFormat(), partsList = bench::PartsListFormat();
  return bench::WriteReportOnce(sheet, kind, kind == kNetListReport ? netList : partsList,
                                bench::SpecOf(ReportPath(kind)), "bench");
}
void Report(benchmark::State& state, int16_t kind) {
  SheetRecord* sheet = Flattened(DesignOf(state));
  for (auto _ : state)
    if (!ReportOnce(sheet, kind)) state.SkipWithError("report failed");
  bench::CountBytes(state, ReportPath(kind));
}
void BM_NetList(benchmark::State& state) { Report(state, kNetListReport); }
void BM_PartsList(benchmark::State& state) { Report(state, kPartsListReport); }

// The ECO state of the sheet (none: the project) gathered, checked and
// written to memory once; its bytes, 0 when any step failed.
size_t ExportEcoOnce(SheetRecord* sheet) {
  EcoContext eco{};
  InitEcoContext(&eco, kEcoWithPools);
  bool ruleErrors = false;
  size_t bytes = 0;
  if (!CollectDesignStateForEco(sheet, true, &eco, &ruleErrors, EcoCollectSink{}) && !ruleErrors) {
    Handle block = NewHandle(0);
    StreamRef stream = nullptr;
    OpenStream(kStreamBlock, int32_t(block), &stream);
    if (!WriteEcoStream(stream, &eco)) bytes = size_t(GetStreamLength(stream));
    CloseStream(stream);
    DisposeHandle(block);
  }
  DisposeEcoContext(&eco);
  return bytes;
}

void BM_EcoExport(benchmark::State& state) {
  Design& d = DesignOf(state);
  if (d.sheets * d.components > kMaxEcoComponents) {
    state.SkipWithError("an ECO state numbers its components in 16 bits");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state)
    if (!(bytes = ExportEcoOnce(Flattened(d)))) {
      state.SkipWithError("the state was not gathered or not written");
      break;
    }
  state.counters["bytes"] = double(bytes);
}

// ---- The 20k/5k ratios measured in pairs --------------------------------------------------------

// The two single sheets whose times are compared, of one shape, built apart
// from the designs above, each with its ASCII database.
struct PairSide {
  SheetRecord* sheet = nullptr;
  std::string file, ascii;
};
struct SheetPair {
  int shape = -1;
  PairSide small, large;
};
SheetPair& Pair() {
  static SheetPair pair;
  return pair;
}
void DropPair() {
  SheetPair& p = Pair();
  for (PairSide* side : {&p.small, &p.large})
    if (side->sheet) DisposeSheetRecord(side->sheet);
  gCurrentSheet = nullptr;
  p = SheetPair{};
}
PairSide BuildPairSide(int shape, int32_t components) {
  PairSide side;
  side.sheet =
      design_test::BuildPairedSheet(1, components, shape ? design_test::kRejoinedShape : design_test::PairedShape{});
  const std::string name = bench::PathIn("pair" + std::to_string(components) + "r" + std::to_string(shape));
  side.file = name + ".SCM";
  side.ascii = name + ".ASC";
  FSSpec file = bench::SpecOf(side.file), ascii = bench::SpecOf(side.ascii);
  gCurrentSheet = side.sheet;
  if (!SafeSaveSchematic(side.sheet, &file, false) || !ExportSchematicAscii(side.sheet, &ascii, AsciiExportOptions{}))
    std::exit(1);
  return side;
}

// The seconds the operation took, negative when it failed.
template <class Operation>
double Timed(Operation operation) {
  const auto start = std::chrono::steady_clock::now();
  if (!operation()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration is a pair: the operation timed on the 5k sheet and on the
// 20k sheet within a fraction of a second of each other, so that a burst of
// other work on the machine falls on both sizes alike, where the benchmarks
// above measure one size minutes after the other. Each timed run follows an
// untimed one on the same sheet, as a timed run above follows the run
// before it, and the pairs alternate which size comes first. Counters: the
// medians and the least of each size's times, their ratios, and the median
// of the pairs' own ratios.
void MeasurePaired(benchmark::State& state, double (*once)(const PairSide&)) {
  const int shape = int(state.range(0));
  if (Pair().shape != shape) {
    DropDesign();
    DropPair();
    Pair() = SheetPair{shape, BuildPairSide(shape, 5000), BuildPairSide(shape, 20000)};
  }
  const SheetPair& pair = Pair();
  auto timed = [&](const PairSide& side) {
    gCurrentSheet = side.sheet;
    return once(side) < 0 ? -1 : once(side);
  };
  std::vector<double> small, large, ratios;
  for (auto _ : state) {
    const bool smallFirst = small.size() % 2 == 0;
    const double first = timed(smallFirst ? pair.small : pair.large);
    const double second = timed(smallFirst ? pair.large : pair.small);
    if (first < 0 || second < 0) {
      state.SkipWithError("the operation failed");
      return;
    }
    small.push_back(smallFirst ? first : second);
    large.push_back(smallFirst ? second : first);
    ratios.push_back(large.back() / small.back());
    state.SetIterationTime(first + second);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  const double least5k = bench::LeastOfRuns(small), least20k = bench::LeastOfRuns(large);
  state.counters["5k_ms"] = median(small) * 1e3;
  state.counters["20k_ms"] = median(large) * 1e3;
  state.counters["least_5k_ms"] = least5k * 1e3;
  state.counters["least_20k_ms"] = least20k * 1e3;
  state.counters["ratio"] = median(large) / median(small);
  state.counters["least_ratio"] = least20k / least5k;
  state.counters["pairs_ratio"] = median(ratios);
}

void BM_SavePaired(benchmark::State& state) {
  MeasurePaired(state, [](const PairSide& side) {
    FSSpec spec = bench::SpecOf(side.file);
    return Timed([&] { return SafeSaveSchematic(side.sheet, &spec, false); });
  });
}
void BM_AsciiExportPaired(benchmark::State& state) {
  MeasurePaired(state, [](const PairSide& side) {
    FSSpec spec = bench::SpecOf(bench::PathIn("pairexport.ASC"));
    return Timed([&] { return ExportSchematicAscii(side.sheet, &spec, AsciiExportOptions{}); });
  });
}
// The imported sheet's disposal is not timed, as in AsciiImport.
void BM_AsciiImportPaired(benchmark::State& state) {
  MeasurePaired(state, [](const PairSide& side) {
    FSSpec spec = bench::SpecOf(side.ascii);
    AsciiImportResult result;
    const double took = Timed([&] { return ImportSchematicAsciiFile(&spec, &result); });
    if (result.sheet) DisposeSheetRecord(result.sheet);
    return took;
  });
}
void BM_FlattenPaired(benchmark::State& state) {
  MeasurePaired(state, [](const PairSide& side) {
    return Timed([&] {
      DesignDatabase db;
      const bool built = BuildDesignDatabase(side.sheet, false, nullptr, &db) == noErr;
      DisposeDesignDatabase(&db);
      return built;
    });
  });
}
void BM_NetListPaired(benchmark::State& state) {
  MeasurePaired(state,
                [](const PairSide& side) { return Timed([&] { return ReportOnce(side.sheet, kNetListReport); }); });
}
void BM_PartsListPaired(benchmark::State& state) {
  MeasurePaired(state,
                [](const PairSide& side) { return Timed([&] { return ReportOnce(side.sheet, kPartsListReport); }); });
}
void BM_EcoExportPaired(benchmark::State& state) {
  MeasurePaired(state, [](const PairSide& side) { return Timed([&] { return ExportEcoOnce(side.sheet) > 0; }); });
}

// The benchmark run, with the pages the system made for this process while
// it ran, per iteration, as the counter "pages": fresh memory an operation
// touched (the first benchmark of a design also counts the design's
// building; the pages of a fresh process are its own, not counted here).
void CountingPages(void (*run)(benchmark::State&), benchmark::State& state) {
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  run(state);
  ::getrusage(RUSAGE_SELF, &after);
  state.counters["pages"] = double(after.ru_minflt + after.ru_majflt - before.ru_minflt - before.ru_majflt) /
                            double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Every benchmark of a design after the other, design by design.
void RegisterAll() {
  struct Size {
    int32_t sheets, components;
  };
  const Size sizes[] = {{1, 1000}, {1, 5000}, {1, 20000}, {5, 20000}, {200, 500}};
  using Function = void (*)(benchmark::State&);
  struct Operation {
    const char* name;
    Function run;
    bool fresh, cp;
  };
  const Operation operations[] = {
      {"BM_FirstOpen", BM_FirstOpen, true, false},
      {"BM_CopyWithCp", BM_CopyWithCp, false, true},
      {"BM_Save", BM_Save, false, false},
      {"BM_AsciiExport", BM_AsciiExport, false, false},
      {"BM_CopyAndFlush", BM_CopyAndFlush, false, false},
      {"BM_AsciiImport", BM_AsciiImport, false, false},
      {"BM_FreshImportFirst", BM_FreshImportFirst, true, false},
      {"BM_FreshImportSecond", BM_FreshImportSecond, true, false},
      {"BM_Flatten", BM_Flatten, false, false},
      {"BM_NetList", BM_NetList, false, false},
      {"BM_PartsList", BM_PartsList, false, false},
      {"BM_EcoExport", BM_EcoExport, false, false},
  };
  for (int shape = 0; shape < 2; ++shape)
    for (const Size& size : sizes)
      for (const Operation& o : operations) {
        auto* b =
            benchmark::RegisterBenchmark(o.name, [run = o.run](benchmark::State& state) { CountingPages(run, state); })
                ->ArgNames({"sheets", "components", "rejoined"})
                ->Args({size.sheets, size.components, shape})
                ->Unit(benchmark::kMillisecond);
        if (o.fresh) b->UseManualTime();
        const bool compared = size.sheets == 1 && (size.components == 5000 || size.components == 20000);
        if (o.fresh || o.cp)
          b->Iterations(1)->Repetitions(kFirstOpenRuns)->ReportAggregatesOnly(true);
        else if (compared)
          b->Repetitions(kComparedRuns)->ReportAggregatesOnly(true);
        b->ComputeStatistics("least", bench::LeastOfRuns);
      }
  const std::pair<const char*, Function> paired[] = {{"BM_SavePaired", BM_SavePaired},
                                                     {"BM_AsciiExportPaired", BM_AsciiExportPaired},
                                                     {"BM_AsciiImportPaired", BM_AsciiImportPaired},
                                                     {"BM_FlattenPaired", BM_FlattenPaired},
                                                     {"BM_NetListPaired", BM_NetListPaired},
                                                     {"BM_PartsListPaired", BM_PartsListPaired},
                                                     {"BM_EcoExportPaired", BM_EcoExportPaired}};
  for (int shape = 0; shape < 2; ++shape)
    for (const auto& [name, run] : paired)
      benchmark::RegisterBenchmark(name, run)
          ->ArgNames({"rejoined"})
          ->Args({shape})
          ->Iterations(kPairedRuns)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--first-open") == 0) return OpenInThisProcess(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--import-twice") == 0) return ImportTwiceInThisProcess(argc, argv);
  bench::StartRun(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  bench::ScalingReporter reporter(
      {{"sheets:1/components:5000/rejoined:0", "sheets:1/components:20000/rejoined:0", "distinct 20k/5k"},
       {"sheets:1/components:5000/rejoined:1", "sheets:1/components:20000/rejoined:1", "rejoined 20k/5k"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  DropDesign();
  DropPair();
  bench::FinishRun();
  return 0;
}
