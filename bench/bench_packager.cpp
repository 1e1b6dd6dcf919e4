// A packaging file of 5,000 packages (each with three sections of its own
// class IDs, pin-swap pairs and a hidden connection). "Open" reads the
// package list (every package's name); "FindByName" finds the last package
// by its name from the top of the list, "FindByClassId" by a class ID of its
// sections (every stored package is read); "EditOne" replaces one package's
// stored form as its window's commit does; "Save" writes the whole file anew
// through the safe writer.
// bench-links: packager_lib Qt6::Gui
#include "bench/BenchFiles.h"
#include "packager/document/PackageDocument.h"
#include "packager/model/PackageModel.h"
#include "packager/model/StoredPackage.h"
#include "packager/windows/PackageListWindow.h"

namespace {

using namespace packager;

constexpr int32_t kPackages = 5000;

Handle StoredPackageNumber(int32_t i) {
  Handle package = NewPackageRecord();
  std::string name = "PKG" + std::to_string(i);
  SetPackageTextField(package, kPackageNameField, name);
  SetPackageTextField(package, kDesignatorPrefixField, "U");
  SetPackageTextField(package, kShapeField, "HDIP");
  SetPackageTextField(package, kFirstParameterField, "14");
  for (int s = 0; s < 3; ++s) {
    PackageSection section{0, uint32_t(100000 + i * 3 + s), NewTextHandle("1\t4\t2\t5\t3\t6"), 3};
    InsertPackageSection(package, &section, 0);
  }
  AppendHiddenConnection(package, NewHiddenConnection("VCC\t14\tGND\t7"));
  Handle stored = SerializePackage(package);
  DisposePackageRecord(package);
  return stored;
}

const FSSpec& FileSpec() {
  static FSSpec spec = [] {
    FSSpec s = bench::SpecOf(bench::PathIn("bench.qpk"));
    PackageDocument* document = NewUnsavedPackageDocument(&s);
    for (int32_t i = 0; i < kPackages; ++i) {
      Handle stored = StoredPackageNumber(i);
      AppendEntry(document, NewPackageEntry(StoredPackageName(stored), stored, 0));
    }
    if (SavePackageFile(document, nullptr) != noErr) std::exit(1);
    DisposePackageDocument(document);
    return s;
  }();
  return spec;
}

PackageDocument* OpenDocument() {
  PackageDocument* document = nullptr;
  if (OpenPackageDocument(&FileSpec(), &document) != noErr) std::exit(1);
  return document;
}

void BM_Open(benchmark::State& state) {
  FileSpec();
  for (auto _ : state) {
    PackageDocument* document = OpenDocument();
    state.PauseTiming();
    if (document->entryCount != kPackages) state.SkipWithError("packages missing");
    DisposePackageDocument(document);
    state.ResumeTiming();
  }
  bench::CountBytes(state, FSSpecPath(FileSpec()));
}

void Find(benchmark::State& state, FindField field, const std::string& text) {
  PackageDocument* document = OpenDocument();
  for (auto _ : state) {
    for (PackageListEntry* e = document->firstEntry; e; e = e->next) e->flags &= uint16_t(~kEntrySelected);
    gFindSettings = {field, FindMode::kMatching, text};
    if (!FindPackage(document, true)) state.SkipWithError("not found");
  }
  DisposePackageDocument(document);
}
void BM_FindByName(benchmark::State& state) { Find(state, FindField::kName, "PKG" + std::to_string(kPackages - 1)); }
void BM_FindByClassId(benchmark::State& state) {
  Find(state, FindField::kClassId, std::to_string(100000 + (kPackages - 1) * 3 + 2));
}

void BM_EditOne(benchmark::State& state) {
  PackageDocument* document = OpenDocument();
  PackageListEntry* entry = EntryAt(document, kPackages / 2);
  for (auto _ : state) {
    Handle package = LoadPackageRecord(GetEntryRecord(entry));
    SetPackageTextField(package, kShapeField, "VDIP");
    SetEntryRecord(entry, SerializePackage(package));
    SetEntryName(entry, GetPackageTextField(package, kPackageNameField));
    DisposePackageRecord(package);
  }
  DisposePackageDocument(document);
}

void BM_Save(benchmark::State& state) {
  PackageDocument* document = OpenDocument();
  SetEntryRecord(EntryAt(document, 1), StoredPackageNumber(1));
  for (auto _ : state) {
    if (SavePackageFile(document, nullptr) != noErr) state.SkipWithError("save failed");
  }
  DisposePackageDocument(document);
  bench::CountBytes(state, FSSpecPath(FileSpec()));
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindByClassId)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
