// Applies arbitrary bytes, read as an ECO file, to a project of two sheets
// as File > Import ECO... applies a file to the open project (the first byte
// chooses the options: bit 0 components matched by designator, bit 1 and by
// footprint, bit 2 names may change, bit 3 component changes only). Every
// question is answered with its first button: the sheets not in memory are
// copied, and an import only partly done is reverted. Whatever the file says,
// every sheet file opens afterwards, and a pre-import copy left beside the
// sheets is one the log names.
#include <cstdint>
#include <filesystem>
#include <string>

#include "circuiteditor/CircuitEditorHooks.h"
#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "platform/core/Resources.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Presenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/eco/EcoImport.h"
#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

constexpr int32_t kConfirmAlertDialogId = 303;

// Questions (dialog 303) take their first button; other dialogs and message
// boxes end as a person would end them at once.
class AnsweringPresenter final : public Presenter {
 public:
  void RunModalDialog(DialogRef d) override {
    if (GetDialogId(d) == kConfirmAlertDialogId) ForceEndDialog(d, 1);
  }
  int16_t ShowMessageBox(const MessageBoxRequest&) override { return 1; }
  void StatusMessageChanged(const StatusMessageState&) override {}
  void Delay(int32_t) override {}
};

const std::string& ProjectFolder() {
  static const std::string folder = fuzz::ScratchFolder() + "/project";
  return folder;
}

FSSpec InFolder(const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(ProjectFolder(), name, &spec);
  return spec;
}

// The two sheets (two resistors each on a net, IN on one and OUT on the
// other) and the project holding them, written once.
std::string gSheetA, gSheetB, gProjectBytes;

void MakeProjectFiles() {
  std::error_code ignored;
  std::filesystem::remove_all(ProjectFolder(), ignored);
  std::filesystem::create_directories(ProjectFolder(), ignored);
  FUZZ_CHECK(design_test::SaveTwoResistorSheet(InFolder("a.SCM"), "R1", "R2", "IN"));
  FUZZ_CHECK(design_test::SaveTwoResistorSheet(InFolder("b.SCM"), "R3", "R4", "OUT"));
  const FSSpec project = InFolder("p.SPR");
  FUZZ_CHECK(CreateProject(&project));
  for (const char* name : {"a.SCM", "b.SCM"}) {
    const FSSpec sheet = InFolder(name);
    int32_t s = 0;
    FUZZ_CHECK(AddSheetToProject(&sheet, nullptr, &s) == noErr);
  }
  FUZZ_CHECK(UpdateProjectFile() == noErr);
  CloseProject();
  gSheetA = fuzz::FileBytes(InFolder("a.SCM"));
  gSheetB = fuzz::FileBytes(InFolder("b.SCM"));
  gProjectBytes = fuzz::FileBytes(InFolder("p.SPR"));
}

void PutBack(const char* name, const std::string& bytes) {
  const FSSpec spec = InFolder(name);
  FSpDelete(&spec);
  FUZZ_CHECK(FSpCreate(&spec, 0, 0, 0) == noErr);
  int16_t file = 0;
  FUZZ_CHECK(FSpOpenDF(&spec, fsRdWrPerm, &file) == noErr);
  int32_t count = int32_t(bytes.size());
  FUZZ_CHECK(FSWrite(file, &count, bytes.data()) == noErr);
  FSClose(file);
}

void Import(const uint8_t* data, size_t size) {
  // The project as it was before each input, nothing else in its folder.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(ProjectFolder(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  PutBack("a.SCM", gSheetA);
  PutBack("b.SCM", gSheetB);
  PutBack("p.SPR", gProjectBytes);
  const FSSpec project = InFolder("p.SPR");
  FUZZ_CHECK(OpenProject(&project, false));

  EcoImportRun run;
  run.project = true;
  run.options = uint16_t(data[0] & 0x0F);
  InitEcoContext(&run.file, kEcoWithPools);
  const FSSpec eco = fuzz::ScratchFile("input.ECO", data + 1, size - 1);
  if (ReadEcoFile(&eco, &run.file, true) == noErr) {
    RunEcoImport(&run, "p", eco);
  } else {
    DisposeEcoContext(&run.file);
  }
  std::string log;
  if (gEcoLog.window) EcoLogText(&log);
  CloseEcoLog();
  CloseProjectSheets(0, kCloseDiscarding);
  CloseProject();

  for (const char* name : {"a.SCM", "b.SCM"}) {
    const FSSpec sheetSpec = InFolder(name);
    SheetRecord* sheet = nullptr;
    FUZZ_CHECK(OpenSchematicFile(&sheetSpec, 0, &sheet) == noErr);
    DisposeSheetRecord(sheet);
  }
  for (const auto& entry : std::filesystem::directory_iterator(ProjectFolder(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ZQ_ECOBK.", 0) == 0) FUZZ_CHECK(log.find(entry.path().string()) != std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  ::setenv("XDG_CONFIG_HOME", (fuzz::ScratchFolder() + "/config").c_str(), 1);
  SetPresenter(new AnsweringPresenter);
  SetResourceProgram(kSchematicProgram);
  SetApplicationName(kSchematicAppName);
  gSchematicEditorHooks.programStart = InstallCircuitEditorHooks;  // as the program's main sets it
  SchematicEarlyInit();
  FUZZ_CHECK(SchematicAppInit());
  MakeProjectFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  Import(data, size);
  return 0;
}
