#include "board/routing/files/DesignBackups.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/database/files/DesignFile.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/checking/DrcReport.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "kit/files/FileSniffing.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Ticks.h"

namespace {

constexpr size_t kFirstCopyBaseMax = 26;
constexpr size_t kFirstCopyNameLimit = 31;
constexpr uint16_t kGetPrefsCommand = 2222;

// The design file's name without its ".QBD".
std::string DesignStem(const std::string& name) {
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back(0);
  StripFileSuffix(".QBD", buffer.data());
  return buffer.data();
}

bool SpecBeside(const DesignRecord* design, const std::string& name, FSSpec* spec) {
  return FSMakeFSSpec(design->fileSpec.folder, name, spec) == noErr;
}

// Something stands under the name: a file, or a link (even a dangling one).
bool NameTaken(const FSSpec& spec) {
  struct stat st;
  return ::lstat(FSSpecPath(spec).c_str(), &st) == 0;
}

bool HasFile(const DesignRecord* design) { return design->fileSpec.folder[0] && design->fileSpec.name[0]; }

void StampFirstChange(DesignRecord* design) { ViewState(design)->firstChangeTick = TickCount(); }

bool SaveUnderOwnName(DesignRecord* design) { return SaveDesignCommand(design, 1, false); }

void CopySettings(const DesignRecord* from, DesignRecord* to) {
  to->toolLineWidth = from->toolLineWidth;
  to->snapToGridFlag = from->snapToGridFlag;
  to->gridShown = from->gridShown;
  to->rulersShown = from->rulersShown;
  to->placeGridStep = from->placeGridStep;
  to->sheetFrameWidth = from->sheetFrameWidth;
  to->sheetFrameHeight = from->sheetFrameHeight;
  to->defaultViaOD = from->defaultViaOD;
  to->defaultViaID = from->defaultViaID;
  to->padGap = from->padGap;
  to->minimumAnnularRing = from->minimumAnnularRing;
  std::memcpy(to->visibleLayers, from->visibleLayers, sizeof to->visibleLayers);
  std::memcpy(to->visibleLayers2, from->visibleLayers2, sizeof to->visibleLayers2);
  to->windowSettings = from->windowSettings;
  // The words of the window part that travel with the settings.
  to->settingBytes[0] = from->settingBytes[0];
  to->settingBytes[1] = from->settingBytes[1];
  to->settingsCopyValue = from->settingsCopyValue;
  for (int i = 0; i < 30; ++i) {
    to->fabTools[i] = from->fabTools[i];
    to->checkTools[i] = from->checkTools[i];
  }
  // The layer order: the layer types of the data layers and their companions.
  std::memcpy(to->layerAttributes, from->layerAttributes, sizeof to->layerAttributes);
  std::memcpy(to->secondLayerWords, from->secondLayerWords, sizeof to->secondLayerWords);
  std::memcpy(to->allowedTraceLayers, from->allowedTraceLayers, sizeof to->allowedTraceLayers);
  to->drillSymbolMode = from->drillSymbolMode;
  to->drillSymbolSizeLimit = from->drillSymbolSizeLimit;
  to->hideThermalRats = from->hideThermalRats;
  to->showPrintDialogs = from->showPrintDialogs;
  to->showPlotDialogs = from->showPlotDialogs;
  if (from->viaStackMarker != 0) {
    to->viaStackMarker = from->viaStackMarker;
    to->viaStackCount = from->viaStackCount;
    std::memcpy(to->viaStackRects, from->viaStackRects, sizeof to->viaStackRects);
    std::memcpy(to->viaStacks, from->viaStacks, sizeof to->viaStacks);
  }
  for (int i = 0; i < 32; ++i)
    CopyNameBetweenBlocks(from->dataLayerNames[i], from->labelPool, &to->dataLayerNames[i], to->labelPool);
  for (int i = 0; i < 30; ++i) {
    CopyNameBetweenBlocks(from->fabToolNames[i], from->labelPool, &to->fabToolNames[i], to->labelPool);
    CopyNameBetweenBlocks(from->checkToolNames[i], from->labelPool, &to->checkToolNames[i], to->labelPool);
  }
  // The display block: colours and patterns of the layers, the ruler colour.
  to->layerDisplayTable = from->layerDisplayTable;
}

uint8_t FileServicesHandler(MenuCommandContext* c) {
  if (c->id == kGetPrefsCommand && c->kind == kDesignWindowKind && gCurrentDesign) {
    DesignRecord* design = gCurrentDesign;
    if (CopySettingsFromDesign(nullptr)) {
      // The dispatcher writes its working copy of the view settings back
      // after the command: it must carry the copied ones.
      SettingsWorkingCopy* copy = c->copy;
      copy->settings = design->windowSettings;
      copy->padGap = design->padGap;
      std::memcpy(copy->visibleLayers, design->visibleLayers, 4);
      std::memcpy(copy->savedLayers, design->visibleLayers2, 4);
      RefreshWindowAppearance(kDesignWindowKind);
    }
    return 1;
  }
  return 0;
}

}  // namespace

std::string BackupFileName(const std::string& designFileName, int16_t n) {
  return DesignStem(designFileName) + ".BACKUP" + std::to_string(n) + ".qbd";
}

std::string FirstCopyName(const std::string& designFileName, int16_t exclamations) {
  return std::string(size_t(exclamations), '!') + "org_" +
         designFileName.substr(0, std::min(designFileName.size(), kFirstCopyBaseMax));
}

bool MakeFirstBackup(DesignRecord* design) {
  if (!design) return false;
  if (!HasFile(design)) {
    if (!SaveDesignCommand(design, 1, true)) return false;
    StampFirstChange(design);
    return true;
  }
  const FSSpec own = design->fileSpec;
  const std::string name = FSSpecName(own);
  FSSpec copy{};
  OSErr err = kErrFileExists;
  for (int16_t marks = 0;; ++marks) {
    const std::string candidate = FirstCopyName(name, marks);
    // Every name under the limit is taken: an earlier first copy is never
    // replaced.
    if (candidate.size() >= kFirstCopyNameLimit && marks > 0) break;
    if (!SpecBeside(design, candidate, &copy)) break;
    if (NameTaken(copy)) continue;
    // Copied, not moved: the design file itself is then saved over through
    // the safe writer, which keeps its permissions, group, link and other
    // names as every save does.
    err = CopyFileToDerivedName(&own, &copy);
    if (err == noErr || err == kErrFileNotFound) break;
  }
  if (err == kErrFileNotFound) return false;
  if (err) {
    ReportFileError(err, copy, "written");
    return false;
  }
  if (SaveUnderOwnName(design)) {
    StampFirstChange(design);
    return true;
  }
  // The design file is as it was: the copy of it goes, so that the next
  // backup makes the first copy again.
  FSpDelete(&copy);
  return false;
}

bool RotateBackups(DesignRecord* design) {
  if (!design || !HasFile(design) || !gDesignDefaults) return false;
  DesignViewState* view = ViewState(design);
  const int16_t keep = gDesignDefaults->backupsToKeep;
  const std::string name = FSSpecName(design->fileSpec);
  FSSpec backups[kMostBackups + 1];
  for (int16_t n = 1; n <= kMostBackups; ++n)
    if (!SpecBeside(design, BackupFileName(name, n), &backups[n])) return false;
  auto fewer = [&] {
    if (view->backupsMade > 0) --view->backupsMade;
  };
  if (FSpExists(&backups[3])) {
    if (FSpDelete(&backups[3])) return false;
    fewer();
  }
  for (int16_t n = 2; n >= 1; --n) {
    if (!FSpExists(&backups[n])) continue;
    if (keep <= n) {
      if (FSpDelete(&backups[n])) return false;
      fewer();
    } else if (FSpRename(&backups[n], &backups[n + 1])) {
      return false;
    }
  }
  if (keep < 1) return true;
  const FSSpec own = design->fileSpec;
  // Copied, not moved: the save below keeps what every save keeps.
  if (OSErr err = CopyFileToDerivedName(&own, &backups[1])) {
    if (err != kErrFileNotFound) ReportFileError(err, backups[1], "written");
    return false;
  }
  const int16_t made = view->backupsMade;
  if (view->backupsMade < keep) ++view->backupsMade;
  if (SaveUnderOwnName(design)) {
    StampFirstChange(design);
    return true;
  }
  // The design file is as it was; the copy of it is not a backup.
  FSpDelete(&backups[1]);
  view->backupsMade = made;
  return false;
}

bool CopySettingsFromDesign(const FSSpec* spec) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  FSSpec chosen{};
  if (spec) {
    chosen = *spec;
  } else if (!ChooseDesignFile(&chosen, false)) {
    return false;
  }
  DesignRecord* other = nullptr;
  const int32_t code = ArmFailureFrame([&] {
    if (OSErr err = LoadDesignFile(&chosen, &other)) RaiseFailure(err);
    CopySettings(other, design);
    // The backup state of the other design, as its settings carry it.
    DesignViewState* to = ViewState(design);
    DesignViewState* from = ViewState(other);
    to->initialBackupDone = from->initialBackupDone;
    to->backupsMade = from->backupsMade;
    to->firstChangeTick = from->firstChangeTick;
    to->rulerOrigin = from->rulerOrigin;
    to->pageBreaksShown = from->pageBreaksShown;
    EndDrcReport(design);
    if (design->viaStackMarker == 0) InitViaStacks(design);
  });
  if (other) {
    DisposeStringPool(other->labelPool);
    MemPoolFree(other->pool);
  }
  if (code) return false;
  MarkDesignChanged();
  return true;
}

void InstallDesignFileServices() {
  gBoardEditingHooks.makeInitialBackup = MakeFirstBackup;
  gBoardEditingHooks.rotateBackups = RotateBackups;
  MenuGroupHandlers(2200).PutInFront("design settings", FileServicesHandler);
}
