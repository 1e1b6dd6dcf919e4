// Reads arbitrary bytes as the schematic editor's preferences file. Whatever
// the file holds, every value the editor uses afterwards lies in its range;
// a file that opens writes back whole and reads again to the same values;
// a damaged one is put aside; nothing is left behind.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kit/FailureFrames.h"
#include "kit/TextStyle.h"
#include "platform/ui/Presenter.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

class QuietPresenter final : public Presenter {
 public:
  void RunModalDialog(DialogRef) override {}
  int16_t ShowMessageBox(const MessageBoxRequest&) override { return 1; }
  void StatusMessageChanged(const StatusMessageState&) override {}
  void Delay(int32_t) override {}
};

// The file as the input gives it, alone in its folder.
void PlaceFile(const uint8_t* data, size_t size) {
  FSSpec spec{};
  GetPrefsFileSpec(&spec);
  FUZZ_CHECK(spec.folder[0]);
  // Files put aside as damaged by earlier inputs go too.
  std::error_code ignored;
  std::filesystem::remove_all(spec.folder, ignored);
  std::filesystem::create_directories(spec.folder, ignored);
  FILE* file = std::fopen(FSSpecPath(spec).c_str(), "wb");
  FUZZ_CHECK(file);
  if (size) FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  SetPresenter(new QuietPresenter);
  ::setenv("XDG_CONFIG_HOME", (fuzz::ScratchFolder() + "/config").c_str(), 1);
  InitFailureFrames(16);
  InitTextStyles();
  // Program-wide state (fonts, pools) exists before the leak watch starts.
  PlaceFile(nullptr, 0);
  LoadSchematicPreferences();
  ResetSchematicPreferences();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  PlaceFile(data, size);
  LoadSchematicPreferences();
  FUZZ_CHECK(gSchematicPrefs);
  SchematicPrefsRecord record = *gSchematicPrefs;
  SheetPlotterSettings plotter = gSheetPlotterSettings;
  FUZZ_CHECK(!ValidatePrefsRecord(&record));
  FUZZ_CHECK(!ValidatePlotterSettings(&plotter));
  if (PreferencesFileOpen(&gSchematicPrefsFile)) {
    MarkPreferencesDirty(kPrefsEveryBit);
    SaveSchematicPreferences();
    LoadSchematicPreferences();
    FUZZ_CHECK(std::memcmp(gSchematicPrefs, &record, sizeof record) == 0);
    FUZZ_CHECK(std::memcmp(&gSheetPlotterSettings, &plotter, sizeof plotter) == 0);
  }
  ResetSchematicPreferences();
  return 0;
}
