// The package reference file: "OpenAndIndex" opens a file of 5,000 packages
// (four sections each, 50 classes) and reads its index; "OpenAndRebuild"
// opens the same packages without an index writable and closes them, which
// links every class chain and writes the index (the file is put back between
// runs, untimed). "AutoPackage" packages 2,000 selected gates of those
// classes on one sheet from the indexed file (the sheet is built anew
// between runs, untimed), renumbering a pin of each.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include "bench/BenchFiles.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "tests/schematic/support/PackageFileFixtures.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kPackages = 5000;
constexpr int32_t kSections = 4;
constexpr int32_t kClasses = 50;
constexpr int32_t kComponents = 2000;

const std::vector<package_fixture::Package>& Library() {
  static auto packages = package_fixture::ManyPackages(kPackages, kSections, kClasses);
  return packages;
}

FSSpec WriteLibrary(const std::string& name, package_fixture::IndexForm form) {
  std::string path = bench::PathIn(name);
  if (!bench::WriteWholeFile(path, package_fixture::PackageFileBytes(Library(), form).bytes, false)) std::exit(1);
  return bench::SpecOf(path);
}

void BM_OpenAndIndex(benchmark::State& state) {
  FSSpec spec = WriteLibrary("indexed.QPK", package_fixture::IndexForm::kCurrent);
  for (auto _ : state) {
    PackageReferenceState file{};
    ElementArray index = 0;
    if (OpenPackageReferenceFile(&spec, true, &file) || ReadPackageIndex(&file, &index) ||
        CountElements(index) != kClasses)
      state.SkipWithError("open failed");
    DisposePackageIndex(index);
    ClosePackageReferenceFile(&file);
  }
  state.counters["packages"] = kPackages;
}

void BM_OpenAndRebuild(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FSSpec spec = WriteLibrary("plain.QPK", package_fixture::IndexForm::kNone);
    state.ResumeTiming();
    PackageReferenceState file{};
    if (OpenPackageReferenceFile(&spec, false, &file) || ClosePackageReferenceFile(&file))
      state.SkipWithError("rebuild failed");
  }
  state.counters["packages"] = kPackages;
}

void BM_AutoPackage(benchmark::State& state) {
  FSSpec spec = WriteLibrary("auto.QPK", package_fixture::IndexForm::kCurrent);
  if (OpenPackageReference(true, &spec)) state.SkipWithError("open failed");
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = NewSheetRecord();
    gCurrentSheet = sheet;
    for (int32_t i = 1; i <= kComponents; ++i) {
      SheetComponent* c = sheet_fixture::AddComponent(sheet, int16_t(i), Point{int16_t(i % 300), int16_t(i / 300)}, "GATE");
      c->stored.classId = uint32_t(100 + i % kClasses);
      c->stored.componentFlags[0] |= kComponentSelected;
      sheet_fixture::AddText(sheet, kTextRefDes, "U?", int16_t(i));
      // The gate's pin, which each section's pin swap renumbers.
      SetTextFlagsWord(sheet_fixture::AddText(sheet, 1, "2", int16_t(i)), kTextFlagFree);
    }
    state.ResumeTiming();
    AutoPackage(false);
    state.PauseTiming();
    int32_t packaged = 0;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      packaged += (c->stored.componentFlags[0] & kComponentPackaged) != 0;
    if (packaged != kComponents) state.SkipWithError("not every component was packaged");
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  ClosePackageReference();
  state.counters["components"] = kComponents;
}

BENCHMARK(BM_OpenAndIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoPackage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
