// A packaging file of 5,000 packages, and one of 20,000 (each with three
// sections of its own class IDs, pin-swap pairs and a hidden connection). "Open" reads the
// package list (every package's name); "FindByName" finds the last package
// by its name from the top of the list, "FindByClassId" by a class ID of its
// sections (every stored package is read); "EditOne" replaces one package's
// stored form as its window's commit does; "Save" writes the whole file anew
// through the safe writer.
// bench-links: packager_lib Qt6::Gui
#include <map>
#include <string>

#include "bench/BenchFiles.h"
#include "packager/document/PackageDocument.h"
#include "packager/model/PackageModel.h"
#include "packager/model/StoredPackage.h"
#include "packager/windows/PackageListWindow.h"

namespace {

using namespace packager;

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

int32_t Packages(const benchmark::State& state) { return int32_t(state.range(0)); }

// The file of that many packages, written once.
const FSSpec& FileSpec(int32_t packages) {
  static std::map<int32_t, FSSpec> specs;
  auto found = specs.find(packages);
  if (found != specs.end()) return found->second;
  FSSpec s = bench::SpecOf(bench::PathIn("bench" + std::to_string(packages) + ".qpk"));
  PackageDocument* document = NewUnsavedPackageDocument(&s);
  for (int32_t i = 0; i < packages; ++i) {
    Handle stored = StoredPackageNumber(i);
    AppendEntry(document, NewPackageEntry(StoredPackageName(stored), stored, 0));
  }
  if (SavePackageFile(document, nullptr) != noErr) std::exit(1);
  DisposePackageDocument(document);
  return specs[packages] = s;
}

PackageDocument* OpenDocument(int32_t packages) {
  PackageDocument* document = nullptr;
  if (OpenPackageDocument(&FileSpec(packages), &document) != noErr) std::exit(1);
  return document;
}

void BM_Open(benchmark::State& state) {
  FileSpec(Packages(state));
  for (auto _ : state) {
    PackageDocument* document = OpenDocument(Packages(state));
    state.PauseTiming();
    if (document->entryCount != Packages(state)) state.SkipWithError("packages missing");
    DisposePackageDocument(document);
    state.ResumeTiming();
  }
  bench::CountBytes(state, FSSpecPath(FileSpec(Packages(state))));
}

void Find(benchmark::State& state, FindField field, const std::string& text) {
  PackageDocument* document = OpenDocument(Packages(state));
  for (auto _ : state) {
    for (PackageListEntry* e = document->firstEntry; e; e = e->next) e->flags &= uint16_t(~kEntrySelected);
    gFindSettings = {field, FindMode::kMatching, text};
    if (!FindPackage(document, true)) state.SkipWithError("not found");
  }
  DisposePackageDocument(document);
}
void BM_FindByName(benchmark::State& state) {
  Find(state, FindField::kName, "PKG" + std::to_string(Packages(state) - 1));
}
void BM_FindByClassId(benchmark::State& state) {
  Find(state, FindField::kClassId, std::to_string(100000 + (Packages(state) - 1) * 3 + 2));
}

void BM_EditOne(benchmark::State& state) {
  PackageDocument* document = OpenDocument(Packages(state));
  PackageListEntry* entry = EntryAt(document, Packages(state) / 2);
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
  PackageDocument* document = OpenDocument(Packages(state));
  SetEntryRecord(EntryAt(document, 1), StoredPackageNumber(1));
  for (auto _ : state) {
    if (SavePackageFile(document, nullptr) != noErr) state.SkipWithError("save failed");
  }
  DisposePackageDocument(document);
  bench::CountBytes(state, FSSpecPath(FileSpec(Packages(state))));
}

void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("packages")->Arg(5000)->Arg(20000); }

BENCHMARK(BM_Open)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindByName)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindByClassId)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditOne)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
