#include "board/shell/settings/DefaultsRecord.h"

#include <cstring>

#include "board/shell/settings/GeneratorSettings.h"
#include "kit/BitStrings.h"
#include "platform/core/Memory.h"

DefaultsRecord* gDesignDefaults = nullptr;

Rect gBoardArea{0, 0, kBoardLimit, kBoardLimit};
Rect gDefaultPlacementArea{18000, 0, kBoardLimit, kBoardLimit};
Str31 gTextLineEnd = {2, '\r', '\n'};
DrillSymbolLetter gDrillSymbolLetters[kDrillSymbolLetterCount];
uint8_t gFramePatterns[4][8];
int32_t gForegroundColour = kColourBlack;
Point gLastClickPoint{-10, -10};

namespace {
void NoPlotterSettings() {}
}  // namespace

void (*gInitPlotterSettingsHook)() = NoPlotterSettings;

namespace {

constexpr int16_t kNamePoolQuantum = 256;

// The two hex digits of each byte of text, into bytes.
void PatternFromHex(const char* text, uint8_t pattern[8]) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (int i = 0; i < 8; ++i)
    pattern[i] = uint8_t(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
}

void CopyName(const NameEntry& from, Handle fromPool, NameEntry* to, Handle toPool) {
  Str255 name;
  name[0] = 0;
  if (fromPool) GetNameEntryPString(from, fromPool, name);
  NameEntry entry;
  InternNameEntry(name, &entry, toPool);
  *to = entry;
}

}  // namespace

void InitDefaultsRecord() {
  DefaultsRecord* d = gDesignDefaults;
  if (!d) return;
  for (int16_t n = 1; n <= kDataLayerCount; ++n) {
    std::memset(d->fabTools[n - 1].bits, 0, sizeof(LayerSet6));
    d->layerAttributes[n - 1] = 0;
    d->secondLayerWords[n - 1] = 0;
  }
  std::memcpy(d->checkTools, d->fabTools, sizeof d->fabTools);
  for (int16_t n = 1; n <= kDataLayerCount; ++n) {
    d->layerAttributes[n - 1] = DefaultLayerType(n);
    DefaultFabToolSet(n, &d->fabTools[n - 1]);
    DefaultCheckToolSet(n, &d->checkTools[n - 1]);
  }
}

void ResetLayerDisplay(int16_t which, LayerDisplaySettings* block) {
  if (block) {
    static const int16_t kMode0Settings[9] = {1, 1, 1, 1, 2, 3, 4, 4, 4};
    static const int32_t kMode2Colours[8] = {kColourWhite, kColourGreen,  kColourBlack,
                                             kColourRed,   kColourYellow, kColourCyan,
                                             kColourBlue,  kColourMagenta};
    for (int k = 0; k < 33; ++k) {
      LayerDisplayEntry& e = block->entries[k];
      if (which == 0 || which == 3) {
        int16_t s = k < 9 ? kMode0Settings[k] : 1;
        e.modes[0].colour = kColourBlack;
        e.modes[0].patternId = s;
        e.modes[0].pattern = s;
      }
      if (which == 1 || which == 3) {
        e.modes[1].colour = kColourBlack;
        e.modes[1].patternId = 1;
        e.modes[1].pattern = 1;
      }
      if (which == 2 || which == 3) {
        e.modes[2].colour = k < 8 ? kMode2Colours[k] : kColourBlack;
        e.modes[2].patternId = 1;
        e.modes[2].pattern = 1;
      }
    }
    if (which == 0 || which == 1 || which == 3) block->bwBackground = kColourWhite;
    if (which == 2 || which == 3) block->colourBackground = kColourWhite;
    block->secondColour = kColourWhite;
    block->resetFlag = 1;
    block->gridColour = kColourBlack;
  }
  gForegroundColour = kColourBlack;
  gHighlightColour = kColourWhite;
}

namespace {

// The program's defaults record lives as long as the program, and its name
// pool with it (a test's own record gives back its own pool).
void ReleaseDefaultsNamePool() {
  if (gDesignDefaults && gDesignDefaults->namePool) DisposeStringPool(gDesignDefaults->namePool);
  if (gDesignDefaults) gDesignDefaults->namePool = 0;
}

StringPool NewDefaultsNamePool() {
  ReleaseAtExit(ReleaseDefaultsNamePool);
  return NewStringPool(gApplicationZone, kNamePoolQuantum);
}

}  // namespace

void FillFactoryDefaults() {
  DefaultsRecord* d = gDesignDefaults;
  if (!d) return;
  // Everything without a factory value is zero; the name pool is kept.
  StringPool pool = d->namePool;
  std::memset(d, 0, sizeof *d);
  d->namePool = pool;
  InitDefaultsRecord();

  d->layoutStamp = kDefaultsLayoutStamp;
  d->reserved2 = 0;
  d->reserved6 = 0;
  d->beepLevel = 2;
  d->defaultViaOD = 50;
  d->defaultViaID = 35;
  d->defaultViaLayer = 2;
  d->plotOptionBits = 0x1010;
  d->reserved24[0] = d->reserved24[1] = 0;

  WindowSettings& w = d->windowSettings;
  std::memset(&w, 0, sizeof w);
  w.gridStyle = 1;
  w.customPlaceGrid = 200;
  w.customPadWidth[0] = w.customPadWidth[1] = 112;
  w.customLineWidth[0] = 5;
  w.customLineWidth[1] = 12;
  w.customHoleSize[0] = 125;
  w.customHoleSize[1] = 250;
  w.toRadius = 150;
  w.toLeads = 14;
  w.toStartAngle = 0;
  w.toStepAngle = 90;
  w.icPins = 1;
  w.icPadWidth = 45;
  w.icRowSpacing = 300;
  w.soicPins = 1;
  w.soicPadWidth = 28;
  w.soicRowSpacing = 150;
  w.customTextSize = 70;
  w.customSpacing[0] = w.customSmtPadWidth[0] = w.customSmtPadLength[0] = 50;
  w.customSmtPadSpace[0] = 50;
  w.customSpacing[1] = w.customSmtPadWidth[1] = w.customSmtPadLength[1] = 75;
  w.customSmtPadSpace[1] = 75;
  w.customScale = 10;
  w.soicPadSpace = 50;
  w.icPadSpace = 100;
  w.customTraceGrid = 10;

  d->padGap = 10;
  d->minimumAnnularRing = 7;
  d->footprintDatum = {1000, 1000};
  d->textSuppressBelow = 5.0;
  d->autoRefLabeling = 0;
  d->noAutoNetNaming = 0;
  d->refLabelsVisible = 1;
  d->nameLabelsVisible = 0;
  d->reserved744 = 0;
  d->autoCompress = 0;
  d->relabelAfterPaste = 1;
  d->printLayoutFlag = 0;
  d->printSetting = 0;
  d->printLayoutWidth = 10000;
  d->printLayoutHeight = 7500;
  d->photoTopDCode = 249;
  d->photoSequentialDCodes = 1;
  d->photoApertureLimit = 400;
  d->photoRS274XHeader = 1;
  std::memset(d->validateOptions, 0xFF, sizeof d->validateOptions);
  std::memset(d->viewLayers, 0, sizeof d->viewLayers);
  std::memset(d->viewLayers2, 0, sizeof d->viewLayers2);
  d->viewWord = 0;
  d->reserved816 = -1;
  d->routerGrid = 25;
  d->minGap = 10;
  d->reserved822 = 0;
  d->routeOnGrid = 1;
  d->reserved824[0] = 0;
  d->routeLineWidth = 15;
  d->reserved828 = 135;
  d->reserved830 = 50;
  d->autoConnectPlanes = 0;
  d->placeNetsOnOneLayer = 1;
  d->netListMergeMode = 4;
  d->reserved900 = 0;
  d->netListLayer = 15;
  d->defaultTraceWidth = 10;
  d->backupInterval = 36000;
  d->backupsToKeep = 3;
  d->autoBackup = 1;
  d->maximiseMainWindow = 1;
  static const int16_t kPresetWords[6] = {100, 1, 500, 100, 1, 50};
  std::memcpy(d->presetWords, kPresetWords, sizeof kPresetWords);
  d->photoNoPositiveThermals = 1;
  d->presetByte = 1;
  d->presetWord930 = 1;
  d->footprintEditorFrame = {40, 25, 350, 300};
  d->plotOrigin = {0, 0};
  d->plotCompensationX = 0;
  d->plotCompensationY = 0;
  std::memset(d->datums, 0, sizeof d->datums);
  std::memset(&d->printSettings, 0, sizeof d->printSettings);
  d->elementDrawStyle = 0;
  d->textSettings[0] = d->textSettings[1] = 0;
  d->textSize = 90;
  d->settingBytes[0] = d->settingBytes[1] = 0;
  d->toolLineWidth = 20;
  d->snapToGridFlag = 1;
  d->gridShown = 1;
  d->rulersShown = 1;
  d->reserved1029 = 0;
  d->trackGridStep = 100;
  d->placeGridStep = 100;
  d->usePlaceGrid = 1;
  std::memset(d->reserved1039, 0, sizeof d->reserved1039);
  d->drawGridLast = 0;
  d->displayByLayers = 1;
  d->reserved1624 = 0;
  CustomChipCarrierPattern& cc = d->chipCarrier;
  cc.pin1Offset = 5;
  cc.verticalCount = 10;
  cc.horizontalCount = 10;
  cc.verticalPitch = 50.0;
  cc.horizontalPitch = 50.0;
  cc.verticalSpan = 600.0;
  cc.horizontalSpan = 600.0;
  cc.padLength = 100.0;
  cc.padWidth = 25.0;
  cc.drill = 0.0;
  cc.metric = 1;
  d->drillSymbolMode = 1;
  d->drillSymbolSizeLimit = 40;
  d->diagonalSpokes = 1;
  d->hideThermalRats = 1;
  d->showPrintDialogs = 1;
  d->showPlotDialogs = 1;
  d->printPageOption = 0;
  GridArrayPattern& ga = d->gridArray;
  std::memset(&ga, 0, sizeof ga);
  ga.viaOn45 = 1;
  ga.viaLayer = 2;
  ga.padLayer = 3;
  ga.pinsPerEdge = 15;
  ga.padDiameter = 70.0;
  ga.viaDiameter = 50.0;
  ga.drill = 27.0;
  ga.pitch = 100.0;
  ga.spare = 100.0;
  d->pickPlaceReference = 0;
  d->pickPlaceRotation = 0;

  // Two flags per data layer: bit 0 on every layer but the routing layers 3
  // and 6, bit 1 besides on the odd ones among them.
  for (int16_t n = 1; n <= kDataLayerCount; ++n) {
    uint8_t* flags = d->routingLayerFlags[n - 1];
    flags[0] = flags[1] = 0;
    if (n == 3 || n == 6) continue;
    BitSet(flags, 0);
    if (n % 2) BitSet(flags, 1);
  }
  std::memset(d->allowedTraceLayers, 0, sizeof d->allowedTraceLayers);
  BitSet(d->allowedTraceLayers, 2);
  BitSet(d->allowedTraceLayers, 5);

  d->reserved1620 = 0;
  if (!d->namePool) d->namePool = NewDefaultsNamePool();
  for (int16_t n = 1; n <= kDataLayerCount; ++n) {
    Str255 name;
    DataLayerDefaultName(name, n);
    InternNameEntry(name, &d->dataLayerNames[n - 1], d->namePool);
    FabToolDefaultName(name, n);
    InternNameEntry(name, &d->fabToolNames[n - 1], d->namePool);
    CheckToolDefaultName(name, n);
    InternNameEntry(name, &d->checkToolNames[n - 1], d->namePool);
  }

  d->defaultDrillLayer = FindLayerSlot(d->layerAttributes, 27, 1);
  d->defaultOutlineLayer = FindLayerSlot(d->layerAttributes, 26, 1);
  d->defaultPowerMaskLayer = FindLayerSlot(d->layerAttributes, 26, 1);
  d->defaultSolderMaskLayer = FindLayerSlot(d->layerAttributes, 25, 1);

  ResetLayerDisplay(3, &d->layerDisplay);
  d->layerDisplay.displayMode = kDisplayColour;
  // The default print record, the preferences text style and the remembered
  // dialog locations are reset by the preferences code that owns them.
}

void ResetDesignGlobals() {
  gCurrentDesign = nullptr;
  gBoardArea = {0, 0, kBoardLimit, kBoardLimit};
  gDefaultPlacementArea = {18000, 0, kBoardLimit, kBoardLimit};
}

void InitGlobalDefaults() {
  gTextLineEnd[0] = 2;
  gTextLineEnd[1] = '\r';
  gTextLineEnd[2] = '\n';
  static const DrillSymbolLetter kLetters[kDrillSymbolLetterCount] = {
      {28, 'A'},  {32, 'B'},  {35, 'C'},  {40, 'D'},  {52, 'E'},  {63, 'F'},  {78, 'G'},
      {102, 'H'}, {125, 'J'}, {140, 'K'}, {156, 'L'}, {171, 'M'}, {187, 'N'}, {218, 'P'},
      {250, 'Q'}, {312, 'R'}, {375, 'S'}, {390, 'T'}, {500, 'U'}};
  std::memcpy(gDrillSymbolLetters, kLetters, sizeof kLetters);
  PatternFromHex("EEDDBB77EEDDBB77", gFramePatterns[0]);
  PatternFromHex("DDBB77EEDDBB77EE", gFramePatterns[1]);
  PatternFromHex("BB77EEDDBB77EEDD", gFramePatterns[2]);
  PatternFromHex("77EEDDBB77EEDDBB", gFramePatterns[3]);
  if (gInitPlotterSettingsHook) gInitPlotterSettingsHook();
  gForegroundColour = kColourBlack;
  gHighlightColour = kColourWhite;
  gLastClickPoint = {-10, -10};
  InitGeneratorSettings();
  InitDefaultsRecord();
}

// ---- Copies between the defaults and a design ----------------------------------

void CopyDefaultsToDesign(DesignRecord* g) {
  const DefaultsRecord* d = gDesignDefaults;
  if (!d || !g) return;
  g->defaultViaOD = int16_t(d->defaultViaOD);
  g->defaultViaID = int16_t(d->defaultViaID);
  g->defaultViaLayer = d->defaultViaLayer;
  g->plotOptionBits = d->plotOptionBits;
  g->windowSettings = d->windowSettings;
  g->padGap = int16_t(d->padGap);
  for (int16_t i = 0; i < kToolSlots; ++i) {
    if (i < kToolsOffered) {
      g->fabTools[i] = d->fabTools[i];
      g->checkTools[i] = d->checkTools[i];
    } else {
      g->fabTools[i] = {};
      g->checkTools[i] = {};
    }
  }
  std::memcpy(g->layerAttributes, d->layerAttributes, sizeof g->layerAttributes);
  std::memcpy(g->secondLayerWords, d->secondLayerWords, sizeof g->secondLayerWords);
  std::memcpy(g->allowedTraceLayers, d->allowedTraceLayers, sizeof g->allowedTraceLayers);
  g->minimumAnnularRing = int16_t(d->minimumAnnularRing);
  std::memcpy(g->visibleLayers, d->viewLayers, sizeof g->visibleLayers);
  std::memcpy(g->visibleLayers2, d->viewLayers, sizeof g->visibleLayers2);
  g->plotOrigin = d->plotOrigin;
  g->plotCompensation[0] = int16_t(d->plotCompensationX);
  g->plotCompensation[1] = int16_t(d->plotCompensationY);
  std::memcpy(g->datums, d->datums, sizeof g->datums);
  g->printSettings = d->printSettings;
  g->elementDrawStyle = d->elementDrawStyle;
  g->textSettings[0] = d->textSettings[0];
  g->textSettings[1] = d->textSettings[1];
  g->textSize = d->textSize;
  g->settingBytes[0] = d->settingBytes[0];
  g->settingBytes[1] = d->settingBytes[1];
  g->toolLineWidth = d->toolLineWidth;
  g->snapToGridFlag = d->snapToGridFlag;
  g->gridShown = d->gridShown;
  g->rulersShown = d->rulersShown;
  g->reserved61 = d->reserved1029;
  g->trackGridStep = d->trackGridStep;
  g->placeGridStep = d->placeGridStep;
  g->usePlaceGrid = d->usePlaceGrid;
  std::memcpy(g->reserved71, d->reserved1039, sizeof g->reserved71);
  g->defaultDrillLayer = d->defaultDrillLayer;
  g->defaultOutlineLayer = d->defaultOutlineLayer;
  g->defaultPowerMaskLayer = d->defaultPowerMaskLayer;
  g->defaultSolderMaskLayer = d->defaultSolderMaskLayer;
  g->diagonalSpokes = d->diagonalSpokes;
  g->hideThermalRats = d->hideThermalRats;
  g->showPrintDialogs = d->showPrintDialogs;
  g->showPlotDialogs = d->showPlotDialogs;
  g->layerDisplayTable = d->layerDisplay;
  g->displayMode = d->layerDisplay.displayMode;
}

void CopyDefaultNamesToDesign(DesignRecord* g) {
  const DefaultsRecord* d = gDesignDefaults;
  if (!d || !g) return;
  for (int16_t i = 0; i < kToolSlots; ++i) {
    CopyName(d->dataLayerNames[i], d->namePool, &g->dataLayerNames[i], g->labelPool);
    CopyName(d->fabToolNames[i], d->namePool, &g->fabToolNames[i], g->labelPool);
    CopyName(d->checkToolNames[i], d->namePool, &g->checkToolNames[i], g->labelPool);
  }
}

void CopyDesignSettingsToDefaults(const DesignRecord* g) {
  DefaultsRecord* d = gDesignDefaults;
  if (!d || !g) return;
  d->defaultViaOD = g->defaultViaOD;
  d->defaultViaID = g->defaultViaID;
  d->defaultViaLayer = g->defaultViaLayer;
  d->plotOptionBits = g->plotOptionBits;
  d->windowSettings = g->windowSettings;
  d->padGap = g->padGap;
  for (int16_t i = 0; i < kToolsOffered; ++i) {
    d->fabTools[i] = g->fabTools[i];
    d->checkTools[i] = g->checkTools[i];
  }
  std::memcpy(d->layerAttributes, g->layerAttributes, sizeof d->layerAttributes);
  std::memcpy(d->secondLayerWords, g->secondLayerWords, sizeof d->secondLayerWords);
  std::memcpy(d->allowedTraceLayers, g->allowedTraceLayers, sizeof d->allowedTraceLayers);
  d->minimumAnnularRing = g->minimumAnnularRing;
  std::memcpy(d->viewLayers, g->visibleLayers, sizeof d->viewLayers);
  std::memcpy(d->viewLayers2, g->visibleLayers2, sizeof d->viewLayers2);
  d->plotOrigin = g->plotOrigin;
  d->plotCompensationX = g->plotCompensation[0];
  d->plotCompensationY = g->plotCompensation[1];
  std::memcpy(d->datums, g->datums, sizeof d->datums);
  d->printSettings = g->printSettings;
  d->elementDrawStyle = g->elementDrawStyle;
  d->textSettings[0] = g->textSettings[0];
  d->textSettings[1] = g->textSettings[1];
  d->textSize = g->textSize;
  d->settingBytes[0] = g->settingBytes[0];
  d->settingBytes[1] = g->settingBytes[1];
  d->toolLineWidth = g->toolLineWidth;
  d->snapToGridFlag = g->snapToGridFlag;
  d->gridShown = g->gridShown;
  d->rulersShown = g->rulersShown;
  d->reserved1029 = g->reserved61;
  d->trackGridStep = g->trackGridStep;
  d->placeGridStep = g->placeGridStep;
  d->usePlaceGrid = g->usePlaceGrid;
  std::memcpy(d->reserved1039, g->reserved71, sizeof d->reserved1039);
  d->defaultDrillLayer = g->defaultDrillLayer;
  d->defaultOutlineLayer = g->defaultOutlineLayer;
  d->defaultPowerMaskLayer = g->defaultPowerMaskLayer;
  d->defaultSolderMaskLayer = g->defaultSolderMaskLayer;
  d->diagonalSpokes = g->diagonalSpokes;
  d->hideThermalRats = g->hideThermalRats;
  d->showPrintDialogs = g->showPrintDialogs;
  d->showPlotDialogs = g->showPlotDialogs;
  d->layerDisplay = g->layerDisplayTable;

  if (!d->namePool) d->namePool = NewDefaultsNamePool();
  for (int16_t i = 0; i < kToolSlots; ++i) {
    CopyName(g->dataLayerNames[i], g->labelPool, &d->dataLayerNames[i], d->namePool);
    if (i >= kToolsOffered) continue;
    CopyName(g->fabToolNames[i], g->labelPool, &d->fabToolNames[i], d->namePool);
    CopyName(g->checkToolNames[i], g->labelPool, &d->checkToolNames[i], d->namePool);
  }
}
