/*
 * Holds application-wide start values and moves settings between the one defaults record,
 * gDesignDefaults, and designs. FillFactoryDefaults clears the record, calls InitDefaultsRecord
 * for layer types and tools, then sets the other values, the names and the layer display.
 * CopyDefaultsToDesign and CopyDesignSettingsToDefaults walk the same list, kSharedSettings, in
 * opposite directions and handle by themselves what differs between the two ways. Names belong to
 * string pools, so they are interned from one pool into the other and not copied as bare entries.
 * While gDesignDefaults is null, the routines leave the record's part of their work undone.
 */
#include "board/shell/settings/DefaultsRecord.h"

#include <cstddef>
#include <cstring>

#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "kit/BitStrings.h"
#include "platform/core/Memory.h"

DefaultsRecord* gDesignDefaults = nullptr;

// ResetDesignGlobals sets both areas again with the same numbers, so a change here has to be made
// there too.
Rect gBoardArea{0, 0, kBoardLimit, kBoardLimit};
Rect gDefaultPlacementArea{18000, 0, kBoardLimit, kBoardLimit};
Str31 gTextLineEnd = {2, '\r', '\n'};
DrillSymbolLetter gDrillSymbolLetters[kDrillSymbolLetterCount];
uint8_t gFramePatterns[4][8];
int32_t gForegroundColour = kColourBlack;
Point gLastClickPoint{-10, -10};

namespace {

constexpr int16_t kNamePoolQuantum = 256;

// The two hex digits of each byte of text, into bytes.
void PatternFromHex(const char* text, uint8_t pattern[8]) {
  // Takes 0..9 and capital A..F only: 'E' gives 69 - 65 + 10 = 14, and "EE" packs to 14 << 4 | 14
  // = 238. The text must hold 16 digits, as no end is looked for.
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (int i = 0; i < 8; ++i) pattern[i] = uint8_t(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
}

}  // namespace

void InitDefaultsRecord() {
  DefaultsRecord* d = gDesignDefaults;
  if (!d) return;
  // Tool sets, types and second words are cleared first, so that the default routines called in
  // the second loop start from empty sets.
  for (int16_t n = 1; n <= kDataLayerCount; ++n) {
    std::memset(d->fabTools[n - 1].bits, 0, sizeof(LayerSet6));
    d->layerAttributes[n - 1] = 0;
    d->secondLayerWords[n - 1] = 0;
  }
  // Clears the check tools by copying the fabrication sets while these are still zero. After the
  // second loop has filled them, the same copy would carry fabrication bits into the check tools.
  std::memcpy(d->checkTools, d->fabTools, sizeof d->fabTools);
  for (int16_t n = 1; n <= kDataLayerCount; ++n) {
    d->layerAttributes[n - 1] = DefaultLayerType(n);
    DefaultFabToolSet(n, &d->fabTools[n - 1]);
    DefaultCheckToolSet(n, &d->checkTools[n - 1]);
  }
}

void ResetLayerDisplay(int16_t which, LayerDisplaySettings* block) {
  // A null block is allowed: then only the two program-wide colours at the end are reset.
  if (block) {
    static const int16_t kMode0Settings[9] = {1, 1, 1, 1, 2, 3, 4, 4, 4};
    static const int32_t kMode2Colours[8] = {kColourWhite,  kColourGreen, kColourBlack, kColourRed,
                                             kColourYellow, kColourCyan,  kColourBlue,  kColourMagenta};
    for (int k = 0; k < 33; ++k) {
      LayerDisplayEntry& e = block->entries[k];
      if (which == 0 || which == 3) {
        // Only the first nine entries have a setting of their own; for example entry 5 gets
        // pattern 3, and entries 9 to 32 get 1.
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
        // Entries 0 to 7 take the listed colours, so entry 3 is red; the rest are black.
        e.modes[2].colour = k < 8 ? kMode2Colours[k] : kColourBlack;
        e.modes[2].patternId = 1;
        e.modes[2].pattern = 1;
      }
    }
    // Modes 0 and 1 share the black-and-white background, so resetting either one resets it for
    // both; mode 2 has its own.
    if (which == 0 || which == 1 || which == 3) block->bwBackground = kColourWhite;
    if (which == 2 || which == 3) block->colourBackground = kColourWhite;
    // These three fields belong to no single mode and are reset for every value of which.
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
  // Looks the pool up through gDesignDefaults when it runs, so it frees the one the record holds
  // at that time. The field is zeroed afterwards, which makes a second run harmless; that matters
  // because each call of NewDefaultsNamePool registers this routine again.
  if (gDesignDefaults && gDesignDefaults->namePool) DisposeStringPool(gDesignDefaults->namePool);
  if (gDesignDefaults) gDesignDefaults->namePool = 0;
}

// The caller must store the result in the record's namePool, since the release at exit finds the
// pool only there.
StringPool NewDefaultsNamePool() {
  ReleaseAtExit(ReleaseDefaultsNamePool);
  return NewStringPool(gApplicationZone, kNamePoolQuantum);
}

}  // namespace

// The order matters: the pool is saved before the record is cleared, InitDefaultsRecord sets the
// layer types that the default layer lookups near the end read, and the pool must exist before
// names are interned.
void FillFactoryDefaults() {
  DefaultsRecord* d = gDesignDefaults;
  if (!d) return;
  // Everything without a factory value is zero; the name pool is kept.
  StringPool pool = d->namePool;
  std::memset(d, 0, sizeof *d);
  // Without this the handle would be lost in the clearing, and a second pool would be made below
  // while the first stayed allocated.
  d->namePool = pool;
  // Has to follow the memset, which would otherwise wipe the layer types and tool sets it fills
  // in.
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
  // Spacing and the surface-mount pad width, length and space each keep two custom values; slot 0
  // starts at 50 and slot 1 at 75 in all four.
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
  // Every option bit starts on, including bit 0 for all checks.
  std::memset(d->validateOptions, 0xFF, sizeof d->validateOptions);
  // The factory view sets are empty, and CopyDefaultsToDesign would hand viewLayers on as it
  // stands to both view sets of a design.
  std::memset(d->viewLayers, 0, sizeof d->viewLayers);
  std::memset(d->viewLayers2, 0, sizeof d->viewLayers2);
  d->viewWord = 0;
  // Clearing the record is not enough for the reserved fields: this one starts at -1, and
  // reserved828 and reserved830 further down at 135 and 50.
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
  // Wide enough for the status bar's 32 layer cells, where the layer a new
  // footprint's outline goes on (the top legend, layer 1) is chosen.
  d->footprintEditorFrame = {40, 25, 460, 705};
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
  // Ten pads on each of the four sides make 40. At a pitch of 50 the first and last pad of a side
  // lie 9 x 50 = 450 apart, less than the span of 600.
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
  // Leaves pga and metric at 0, so the generator starts with a BGA and its dialogs do not start in
  // millimetres.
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
    // Layers 3 and 6 keep both flags clear. Of the others, layer 4 gets bit 0 alone, while layer
    // 5, being odd, gets bits 0 and 1.
    if (n == 3 || n == 6) continue;
    BitSet(flags, 0);
    if (n % 2) BitSet(flags, 1);
  }
  std::memset(d->allowedTraceLayers, 0, sizeof d->allowedTraceLayers);
  // Bit n - 1 stands for layer n, so bits 2 and 5 offer layers 3 and 6 to the router, the same two
  // that the loop above passes over. A change of routing layers has to touch both places.
  BitSet(d->allowedTraceLayers, 2);
  BitSet(d->allowedTraceLayers, 5);

  d->reserved1620 = 0;
  // A pool kept from before is used again, so calling this repeatedly does not pile up pools.
  if (!d->namePool) d->namePool = NewDefaultsNamePool();
  for (int16_t n = 1; n <= kDataLayerCount; ++n) {
    Str255 name;
    DataLayerDefaultName(name, n);
    // One buffer serves the three names of a layer in turn, so each has to be interned before the
    // next is written.
    InternNameEntry(name, &d->dataLayerNames[n - 1], d->namePool);
    FabToolDefaultName(name, n);
    InternNameEntry(name, &d->fabToolNames[n - 1], d->namePool);
    CheckToolDefaultName(name, n);
    InternNameEntry(name, &d->checkToolNames[n - 1], d->namePool);
  }

  // Looks the slots up by layer type in the table InitDefaultsRecord has just filled. The results
  // are stored as plain numbers and do not follow later changes of the types. Outline and power
  // mask both search for type 26 with the same arguments and so start on the same layer.
  d->defaultDrillLayer = FindLayerSlot(d->layerAttributes, 27, 1);
  d->defaultOutlineLayer = FindLayerSlot(d->layerAttributes, 26, 1);
  d->defaultPowerMaskLayer = FindLayerSlot(d->layerAttributes, 26, 1);
  d->defaultSolderMaskLayer = FindLayerSlot(d->layerAttributes, 25, 1);

  // Resets all three modes and, as a side effect, the program-wide foreground and highlight
  // colours.
  ResetLayerDisplay(3, &d->layerDisplay);
  // ResetLayerDisplay does not touch displayMode, which is still zero from the clearing, so colour
  // mode has to be set here.
  d->layerDisplay.displayMode = kDisplayColour;
  // The default print record, the preferences text style and the remembered
  // dialog locations are reset by the preferences code that owns them.
}

void ResetDesignGlobals() {
  // Only the pointer is dropped; the design itself is neither closed nor freed here, so its owner
  // must still hold it.
  gCurrentDesign = nullptr;
  gBoardArea = {0, 0, kBoardLimit, kBoardLimit};
  gDefaultPlacementArea = {18000, 0, kBoardLimit, kBoardLimit};
}

// Every value is assigned afresh, so text line end, drill letters, patterns, colours and click
// point return to their start state on a repeated call.
void InitGlobalDefaults() {
  gTextLineEnd[0] = 2;
  gTextLineEnd[1] = '\r';
  gTextLineEnd[2] = '\n';
  static const DrillSymbolLetter kLetters[kDrillSymbolLetterCount] = {
      {28, 'A'},  {32, 'B'},  {35, 'C'},  {40, 'D'},  {52, 'E'},  {63, 'F'},  {78, 'G'},
      {102, 'H'}, {125, 'J'}, {140, 'K'}, {156, 'L'}, {171, 'M'}, {187, 'N'}, {218, 'P'},
      {250, 'Q'}, {312, 'R'}, {375, 'S'}, {390, 'T'}, {500, 'U'}};
  std::memcpy(gDrillSymbolLetters, kLetters, sizeof kLetters);
  // Each string starts one byte later in the same repeating sequence than the one before, so
  // stepping through the four patterns moves the stripes by one row at a time.
  PatternFromHex("EEDDBB77EEDDBB77", gFramePatterns[0]);
  PatternFromHex("DDBB77EEDDBB77EE", gFramePatterns[1]);
  PatternFromHex("BB77EEDDBB77EEDD", gFramePatterns[2]);
  PatternFromHex("77EEDDBB77EEDDBB", gFramePatterns[3]);
  if (gBoardShellHooks.initPlotterSettings) gBoardShellHooks.initPlotterSettings();
  gForegroundColour = kColourBlack;
  gHighlightColour = kColourWhite;
  gLastClickPoint = {-10, -10};
  InitGeneratorSettings();
  // Gives an existing record its layer types and tools only; the other factory values come from
  // FillFactoryDefaults.
  InitDefaultsRecord();
}

// ---- Copies between the defaults and a design ----------------------------------

namespace {

// A setting the defaults and a design share: where it lies in each record and
// how many bytes it takes there. The records are packed, so a field is never
// reached through a reference or a pointer of its type: its bytes are copied.
// Where the defaults keep a 16-bit design word as a 32-bit one, the design
// takes the low 16 bits and the defaults take the design's value widened.
struct SharedSetting {
  // Offsets are in bytes from the start of each record, so the copies can add them to a byte
  // pointer.
  int32_t defaults, defaultsSize;
  int32_t design, designSize;
};

// Offsets and sizes are taken from the fields themselves, so the list follows a moved or resized
// field without being edited. Types are not compared: two fields of equal size are copied byte for
// byte whatever they hold.
#define QUORL_SHARED(defaultsField, designField)                                                      \
  SharedSetting {                                                                                     \
    int32_t(offsetof(DefaultsRecord, defaultsField)), int32_t(sizeof(DefaultsRecord::defaultsField)), \
        int32_t(offsetof(DesignRecord, designField)), int32_t(sizeof(DesignRecord::designField))      \
  }

// The one list both copies walk. What travels one way only (the tools, the
// view sets, the display mode, the names) the copies do themselves.
constexpr SharedSetting kSharedSettings[] = {
    QUORL_SHARED(defaultViaOD, defaultViaOD),
    QUORL_SHARED(defaultViaID, defaultViaID),
    QUORL_SHARED(defaultViaLayer, defaultViaLayer),
    QUORL_SHARED(plotOptionBits, plotOptionBits),
    QUORL_SHARED(windowSettings, windowSettings),
    QUORL_SHARED(padGap, padGap),
    QUORL_SHARED(layerAttributes, layerAttributes),
    QUORL_SHARED(secondLayerWords, secondLayerWords),
    QUORL_SHARED(allowedTraceLayers, allowedTraceLayers),
    QUORL_SHARED(minimumAnnularRing, minimumAnnularRing),
    QUORL_SHARED(plotOrigin, plotOrigin),
    QUORL_SHARED(plotCompensationX, plotCompensation[0]),
    QUORL_SHARED(plotCompensationY, plotCompensation[1]),
    QUORL_SHARED(datums, datums),
    QUORL_SHARED(printSettings, printSettings),
    QUORL_SHARED(elementDrawStyle, elementDrawStyle),
    QUORL_SHARED(textSettings, textSettings),
    QUORL_SHARED(textSize, textSize),
    QUORL_SHARED(settingBytes, settingBytes),
    QUORL_SHARED(toolLineWidth, toolLineWidth),
    QUORL_SHARED(snapToGridFlag, snapToGridFlag),
    QUORL_SHARED(gridShown, gridShown),
    QUORL_SHARED(rulersShown, rulersShown),
    QUORL_SHARED(reserved1029, reserved61),
    QUORL_SHARED(trackGridStep, trackGridStep),
    QUORL_SHARED(placeGridStep, placeGridStep),
    QUORL_SHARED(usePlaceGrid, usePlaceGrid),
    QUORL_SHARED(reserved1039, reserved71),
    QUORL_SHARED(defaultDrillLayer, defaultDrillLayer),
    QUORL_SHARED(defaultOutlineLayer, defaultOutlineLayer),
    QUORL_SHARED(defaultPowerMaskLayer, defaultPowerMaskLayer),
    QUORL_SHARED(defaultSolderMaskLayer, defaultSolderMaskLayer),
    QUORL_SHARED(diagonalSpokes, diagonalSpokes),
    QUORL_SHARED(hideThermalRats, hideThermalRats),
    QUORL_SHARED(showPrintDialogs, showPrintDialogs),
    QUORL_SHARED(showPlotDialogs, showPlotDialogs),
    QUORL_SHARED(layerDisplay, layerDisplayTable),
};

#undef QUORL_SHARED

// The value of a 16- or 32-bit word (a design word and its wider defaults
// counterpart), from and to bytes.
int32_t WordAt(const uint8_t* at, int32_t size) {
  // The 16-bit case goes through a signed type, so a stored -1 widens to -1 and not to 65535. Any
  // size other than 2 is read as four bytes, which SharedSettingsFit guarantees for the listed
  // settings.
  if (size == 2) {
    int16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

void PutWordAt(uint8_t* at, int32_t size, int32_t value) {
  // Narrowing keeps the low 16 bits: 50 stays 50, but 70000 would arrive as 70000 - 65536 = 4464.
  if (size == 2) {
    const int16_t v = int16_t(value);
    std::memcpy(at, &v, 2);
  } else {
    std::memcpy(at, &value, 4);
  }
}

// Equal sizes are copied raw, which suits whole structures and arrays; only a 16-bit word facing a
// 32-bit one goes through a value. padGap, for example, shrinks from four bytes to two on its way
// to a design and widens again on the way back.
void CopySetting(const uint8_t* from, int32_t fromSize, uint8_t* to, int32_t toSize) {
  if (fromSize == toSize)
    std::memcpy(to, from, size_t(toSize));
  else
    PutWordAt(to, toSize, WordAt(from, fromSize));
}

// Checked at compile time for each pair: sizes must be equal, or both must be 2 or 4, the widths
// WordAt and PutWordAt handle. A new entry that breaks this stops the build.
constexpr bool SharedSettingsFit() {
  for (const SharedSetting& s : kSharedSettings) {
    const bool words = (s.defaultsSize == 2 || s.defaultsSize == 4) && (s.designSize == 2 || s.designSize == 4);
    if (s.defaultsSize != s.designSize && !words) return false;
  }
  return true;
}
static_assert(SharedSettingsFit(), "a shared setting differs in size and is not a 16- or 32-bit word");

}  // namespace

// Does not bring the names; CopyDefaultNamesToDesign does that separately, as it needs the
// design's label pool.
void CopyDefaultsToDesign(DesignRecord* g) {
  const DefaultsRecord* d = gDesignDefaults;
  if (!d || !g) return;
  const auto* from = reinterpret_cast<const uint8_t*>(d);
  auto* to = reinterpret_cast<uint8_t*>(g);
  for (const SharedSetting& s : kSharedSettings)
    CopySetting(from + s.defaults, s.defaultsSize, to + s.design, s.designSize);
  for (int16_t i = 0; i < kToolSlots; ++i) {
    // Index i holds tool i + 1, so tools 1 to 30 are copied and the last two are emptied, even if
    // the defaults hold something there.
    if (i < kToolsOffered) {
      g->fabTools[i] = d->fabTools[i];
      g->checkTools[i] = d->checkTools[i];
    } else {
      g->fabTools[i] = {};
      g->checkTools[i] = {};
    }
  }
  // Both view sets of the design take the defaults' view.
  std::memcpy(g->visibleLayers, d->viewLayers, sizeof g->visibleLayers);
  // The defaults' own viewLayers2 is not used here, although CopyDesignSettingsToDefaults fills
  // it; a second view set that differed in the source design is therefore not passed on to a new
  // one.
  std::memcpy(g->visibleLayers2, d->viewLayers, sizeof g->visibleLayers2);
  // The block copied through the list contains the mode as well, but the design also keeps it in a
  // field of its own, which has to be set to match.
  g->displayMode = d->layerDisplay.displayMode;
}

void CopyDefaultNamesToDesign(DesignRecord* g) {
  const DefaultsRecord* d = gDesignDefaults;
  if (!d || !g) return;
  // Runs over all 32 slots, so the names of tools 31 and 32 are copied although their tool sets
  // are cleared in the design. Unlike the reverse copy, this makes no pool when one is missing.
  for (int16_t i = 0; i < kToolSlots; ++i) {
    CopyNameBetweenBlocks(d->dataLayerNames[i], d->namePool, &g->dataLayerNames[i], g->labelPool);
    CopyNameBetweenBlocks(d->fabToolNames[i], d->namePool, &g->fabToolNames[i], g->labelPool);
    CopyNameBetweenBlocks(d->checkToolNames[i], d->namePool, &g->checkToolNames[i], g->labelPool);
  }
}

void CopyDesignSettingsToDefaults(const DesignRecord* g) {
  DefaultsRecord* d = gDesignDefaults;
  if (!d || !g) return;
  const auto* from = reinterpret_cast<const uint8_t*>(g);
  auto* to = reinterpret_cast<uint8_t*>(d);
  for (const SharedSetting& s : kSharedSettings)
    CopySetting(from + s.design, s.designSize, to + s.defaults, s.defaultsSize);
  // The defaults' tools 31 and 32 are left as they are, neither copied nor cleared.
  for (int16_t i = 0; i < kToolsOffered; ++i) {
    d->fabTools[i] = g->fabTools[i];
    d->checkTools[i] = g->checkTools[i];
  }
  std::memcpy(d->viewLayers, g->visibleLayers, sizeof d->viewLayers);
  // Here each view set goes to its own counterpart. The design's separate displayMode is not read:
  // the defaults take the mode that lies inside the display block copied above.
  std::memcpy(d->viewLayers2, g->visibleLayers2, sizeof d->viewLayers2);

  // The pool has to exist before the loop below interns names into it, and a record that was only
  // cleared has none.
  if (!d->namePool) d->namePool = NewDefaultsNamePool();
  for (int16_t i = 0; i < kToolSlots; ++i) {
    CopyNameBetweenBlocks(g->dataLayerNames[i], g->labelPool, &d->dataLayerNames[i], d->namePool);
    // Data-layer names are taken for all 32 slots, but tool names stop after 30, in step with the
    // tool sets above.
    if (i >= kToolsOffered) continue;
    CopyNameBetweenBlocks(g->fabToolNames[i], g->labelPool, &d->fabToolNames[i], d->namePool);
    CopyNameBetweenBlocks(g->checkToolNames[i], g->labelPool, &d->checkToolNames[i], d->namePool);
  }
}
