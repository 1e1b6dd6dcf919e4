// The package reference file: "OpenAndIndex" opens a file of 5,000 packages
// (four sections each, 50 classes) and reads its index; "OpenAndRebuild"
// opens the same packages without an index writable and closes them, which
// links every class chain and writes the index (the file is put back between
// runs, untimed). "AutoPackage" packages 2,000 selected gates of those
// classes on one sheet from the indexed file (the sheet is built anew
// between runs, untimed), renumbering a pin of each. Each again four times
// as large: 20,000 packages, and 8,000 gates from them; and AutoPackage with
// only one of the two grown (8,000 gates from 5,000 packages, 2,000 from
// 20,000), to tell which one its cost follows. "AutoPackageProject" packages
// the gates of a project from its window: 20 sheets of 100 gates, and 80
// (the project is built anew between runs, untimed), from the 5,000-package
// file. "Unpackage" takes 2,000 and 8,000 packaged gates of one sheet out of
// their packages again (packaged untimed). "AutoPackageDistinctNames" and
// "AutoPackageProjectDistinctNames" package gates whose packages each hide a
// name of their own (a net and pin no other package shares), so the list of
// names grows with the packages: 2,000 and 8,000 gates on one sheet, and a
// project of 20 and 80 sheets of 100 gates, from a file of 2,000 packages,
// four sections of one class each, one package a class.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "tests/schematic/support/PackageFileFixtures.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kSections = 4;
constexpr int32_t kClasses = 50;

// The packages of a file of that many.
const std::vector<package_fixture::Package>& Library(int32_t packages) {
  static std::map<int32_t, std::vector<package_fixture::Package>> libraries;
  std::vector<package_fixture::Package>& library = libraries[packages];
  if (library.empty()) library = package_fixture::ManyPackages(packages, kSections, kClasses);
  return library;
}

FSSpec WriteLibrary(const std::string& name, int32_t packages, package_fixture::IndexForm form) {
  std::string path = bench::PathIn(std::to_string(packages) + name);
  if (!bench::WriteWholeFile(path, package_fixture::PackageFileBytes(Library(packages), form).bytes, false))
    std::exit(1);
  return bench::SpecOf(path);
}

int32_t Packages(const benchmark::State& state) { return int32_t(state.range(0)); }

// Packages each of four sections of a class its own (from 1000), each hiding
// a name no other one hides.
constexpr int32_t kDistinctPackages = 2000;
constexpr uint32_t kDistinctFirstClass = 1000;
FSSpec WriteDistinctLibrary() {
  std::vector<package_fixture::Package> library;
  for (int32_t i = 0; i < kDistinctPackages; ++i) {
    const uint32_t classId = kDistinctFirstClass + uint32_t(i);
    library.push_back({"D" + std::to_string(i) + "\tU\tDIP\t14",
                       {{classId, "1\t2"}, {classId, "1\t2"}, {classId, "1\t2"}, {classId, "1\t2"}},
                       {"N" + std::to_string(i) + "\t14"}});
  }
  const std::string path = bench::PathIn("distinct.QPK");
  if (!bench::WriteWholeFile(
          path, package_fixture::PackageFileBytes(library, package_fixture::IndexForm::kCurrent).bytes, false))
    std::exit(1);
  return bench::SpecOf(path);
}

void BM_OpenAndIndex(benchmark::State& state) {
  FSSpec spec = WriteLibrary("indexed.QPK", Packages(state), package_fixture::IndexForm::kCurrent);
  for (auto _ : state) {
    PackageReferenceState file{};
    ElementArray index = 0;
    if (OpenPackageReferenceFile(&spec, true, &file) || ReadPackageIndex(&file, &index) ||
        CountElements(index) != kClasses)
      state.SkipWithError("open failed");
    DisposePackageIndex(index);
    ClosePackageReferenceFile(&file);
  }
  state.counters["packages"] = Packages(state);
}

void BM_OpenAndRebuild(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FSSpec spec = WriteLibrary("plain.QPK", Packages(state), package_fixture::IndexForm::kNone);
    state.ResumeTiming();
    PackageReferenceState file{};
    if (OpenPackageReferenceFile(&spec, false, &file) || ClosePackageReferenceFile(&file))
      state.SkipWithError("rebuild failed");
  }
  state.counters["packages"] = Packages(state);
}

// Adds that many gates to the sheet, gate i (from 1) of the class classOf(i),
// each with a designator and the pin each section's pin swap renumbers.
template <typename ClassOf>
void AddGates(SheetRecord* sheet, int32_t components, bool selected, ClassOf classOf) {
  for (int32_t i = 1; i <= components; ++i) {
    SheetComponent* c =
        sheet_fixture::AddComponent(sheet, int16_t(i), Point{int16_t(i % 300), int16_t(i / 300)}, "GATE");
    c->stored.classId = classOf(i);
    if (selected) c->stored.componentFlags[0] |= kComponentSelected;
    sheet_fixture::AddText(sheet, kTextRefDes, "U?", int16_t(i));
    SetTextFlagsWord(sheet_fixture::AddText(sheet, 1, "2", int16_t(i)), kTextFlagFree);
  }
}

// A sheet of that many selected gates of the library's classes; the current sheet.
SheetRecord* GateSheet(int32_t components) {
  SheetRecord* sheet = NewSheetRecord();
  gCurrentSheet = sheet;
  AddGates(sheet, components, true, [](int32_t i) { return uint32_t(100 + i % kClasses); });
  return sheet;
}

void BM_AutoPackage(benchmark::State& state) {
  const int32_t components = int32_t(state.range(1));
  FSSpec spec = WriteLibrary("auto.QPK", Packages(state), package_fixture::IndexForm::kCurrent);
  if (OpenPackageReference(true, &spec)) state.SkipWithError("open failed");
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = GateSheet(components);
    state.ResumeTiming();
    AutoPackage(false);
    state.PauseTiming();
    int32_t packaged = 0;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      packaged += (c->stored.componentFlags[0] & kComponentPackaged) != 0;
    if (packaged != components) state.SkipWithError("not every component was packaged");
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  ClosePackageReference();
  state.counters["components"] = components;
}

void BM_Unpackage(benchmark::State& state) {
  const int32_t components = int32_t(state.range(0));
  FSSpec spec = WriteLibrary("auto.QPK", 5000, package_fixture::IndexForm::kCurrent);
  if (OpenPackageReference(true, &spec)) state.SkipWithError("open failed");
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = GateSheet(components);
    AutoPackage(false);
    state.ResumeTiming();
    UnpackageSymbols(false);
    state.PauseTiming();
    if (sheet->firstPackage) state.SkipWithError("a package was left");
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  ClosePackageReference();
  state.counters["components"] = components;
}

// Packages the gates of a project of that many sheets (gate i of the
// project, from 1, of class classOf(i)) from its window.
template <typename ClassOf>
void AutoPackageProject(benchmark::State& state, const FSSpec& spec, ClassOf classOf) {
  const int32_t sheets = int32_t(state.range(0));
  constexpr int32_t kGatesPerSheet = 100;
  if (OpenPackageReference(true, &spec)) state.SkipWithError("open failed");
  FSSpec project = bench::SpecOf(bench::PathIn("design.SPR"));
  for (auto _ : state) {
    state.PauseTiming();
    SetUpProjectState(project);
    std::vector<SheetRecord*> loaded;
    for (int32_t s = 0; s < sheets; ++s) {
      SheetRecord* sheet = NewSheetRecord();
      AddGates(sheet, kGatesPerSheet, false, [&](int32_t i) { return classOf(s * kGatesPerSheet + i); });
      FSSpec file = bench::SpecOf(bench::PathIn("s" + std::to_string(s) + ".SCM"));
      int32_t number = 0;
      if (AddSheetToProject(&file, sheet, &number)) state.SkipWithError("sheet not added");
      loaded.push_back(sheet);
    }
    state.ResumeTiming();
    AutoPackage(true);
    state.PauseTiming();
    int32_t packaged = 0;
    for (SheetRecord* sheet : loaded)
      for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
        packaged += (c->stored.componentFlags[0] & kComponentPackaged) != 0;
    if (packaged != sheets * kGatesPerSheet) state.SkipWithError("not every component was packaged");
    CloseProjectState();
    state.ResumeTiming();
  }
  ClosePackageReference();
  state.counters["components"] = sheets * kGatesPerSheet;
}

void BM_AutoPackageProject(benchmark::State& state) {
  AutoPackageProject(state, WriteLibrary("auto.QPK", 5000, package_fixture::IndexForm::kCurrent),
                     [](int32_t i) { return uint32_t(100 + i % kClasses); });
}

// Four gates a class: each package takes the four of its class.
uint32_t DistinctClassOf(int32_t i) { return kDistinctFirstClass + uint32_t((i - 1) / 4); }

void BM_AutoPackageProjectDistinctNames(benchmark::State& state) {
  AutoPackageProject(state, WriteDistinctLibrary(), DistinctClassOf);
}

void BM_AutoPackageDistinctNames(benchmark::State& state) {
  const int32_t components = int32_t(state.range(0));
  FSSpec spec = WriteDistinctLibrary();
  if (OpenPackageReference(true, &spec)) state.SkipWithError("open failed");
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = NewSheetRecord();
    gCurrentSheet = sheet;
    AddGates(sheet, components, true, DistinctClassOf);
    state.ResumeTiming();
    AutoPackage(false);
    state.PauseTiming();
    int32_t names = 0;
    for (Handle h = sheet->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next) ++names;
    if (names != components / 4) state.SkipWithError("not every package hides its own name");
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  ClosePackageReference();
  state.counters["components"] = components;
}

BENCHMARK(BM_OpenAndIndex)->ArgName("packages")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndRebuild)->ArgName("packages")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoPackage)
    ->ArgNames({"packages", "components"})
    ->Args({5000, 2000})
    ->Args({20000, 8000})
    ->Args({5000, 8000})
    ->Args({20000, 2000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpackage)->ArgName("components")->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoPackageProject)->ArgName("sheets")->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoPackageDistinctNames)->ArgName("components")->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoPackageProjectDistinctNames)->ArgName("sheets")->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
