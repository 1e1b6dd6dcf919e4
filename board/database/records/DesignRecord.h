// The design record: one open board design, the root of its lists and the
// holder of its settings, allocated in the design's own pool.
//
// It falls into a run-time part, rebuilt on every load, and a stored block of
// 22322 bytes at its end that the board design file holds byte for byte (in
// the file the block begins at offset 32). The run-time part may hold real
// pointers; the stored block never does. Offsets named in the comments of the
// stored block count from the start of the block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignSettings.h"
#include "board/database/records/FabTools.h"
#include "kit/ElementArray.h"
#include "kit/NodeList.h"
#include "kit/StringPool.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"

struct TextRecord;  // texts of a design, kept by the editing code
struct TextStyle;   // text styles of the kit

constexpr int32_t kStoredDesignSize = 22322;
// The run-time part: 2334 bytes of its own and two of the platform's file
// specifications (the design file and its log), whose folder paths may be as
// long as the system allows.
constexpr int32_t kDesignRecordSize = 2334 + 2 * int32_t(sizeof(FSSpec)) + kStoredDesignSize;
constexpr uint16_t kDesignFileVersion = 818;
constexpr uint32_t kDesignGuard = 0xAAAAAAAA;
constexpr int16_t kViaStackCount = 16;

// The position of the stored block inside the record.
constexpr int32_t StoredDesignOffset() { return kDesignRecordSize - kStoredDesignSize; }

#pragma pack(push, 2)

// The print trailer written after a saved design file.
struct PrintTrailer {
  uint16_t one;     // 1
  uint16_t size;    // 42
  uint16_t marker;  // 0xFFFF
  uint32_t flags;   // 1: an engineering-change file was written
  uint8_t printSettings[10];
  Handle printRecord;  // the design's print record
  uint8_t further[18];
};
static_assert(sizeof(PrintTrailer) == 42);
static_assert(offsetof(PrintTrailer, flags) == 6);
static_assert(offsetof(PrintTrailer, printRecord) == 20);

// One size of the drill templates: how many holes have it and the symbol
// number they carry (1..32 in the order the sizes were met).
struct DrillSymbolSlot {
  int16_t size;
  int16_t count;
  int16_t number;
  int16_t spare;
};
static_assert(sizeof(DrillSymbolSlot) == 8);

// The first 36 bytes of the stored block, as the design file reader takes
// them before the rest.
struct StoredDesignHeader {
  uint32_t storedSize;       // 22322
  uint32_t fileLength;       // counted at the last save (the print trailer begins here)
  uint32_t directoryOffset;  // file offset of the section directory
  uint32_t saveCounter;      // +1 on every save
  uint32_t designSerial;     // *DOCSERNUM
  uint16_t reserved20;
  uint16_t fileVersion;  // 818 (*DOCFILEVERSION)
  uint32_t reserved24;
  uint8_t reserved28[8];
};
static_assert(sizeof(StoredDesignHeader) == 36);
static_assert(offsetof(StoredDesignHeader, designSerial) == 16);
static_assert(offsetof(StoredDesignHeader, fileVersion) == 22);

struct DesignRecord {
  // ==== Run-time part ==========================================================
  Zone pool;                   // the design's memory pool, holding the record
  void* window;                // the design window (kind 264); its user data points here
  void* toolPaletteWindow;     // pane: tool palette
  void* statusBarWindow;       // pane: status bar
  Handle paletteImages[6];     // image strips of the tool palette
  Handle spareImage;           // not set at creation
  Handle currentPaletteImage;  // the strip the tool palette shows
  Handle statusBarImage;       // image strip of the status bar
  unsigned char name[18];      // length-prefixed, at most 17 characters
  FSSpec fileSpec;             // the design file (empty for a new design)
  PrintTrailer printTrailer;
  uint8_t reserved1422[2];

  // Editing state, laid out by the editing code: selection bounds, counts and
  // mode, current object, element, net, link and tie, pending text entry,
  // undo record, pick-up state.
  uint8_t editingState[1200];

  Handle objectListHead;  // DesignObject handles linked through `next`
  Handle objectListTail;
  ElementArray netStore;  // 50-byte NetRecords; slot 0 a dummy
  uint8_t reserved2636[4];
  TextRecord* textListHead;
  TextRecord* textListTail;
  Handle objectNumberPool;  // bit arrays of the numbers in use: bit n-1 for n
  Handle netNumberPool;
  Handle linkNumberPool;
  Handle fourthNumberPool;  // made at creation, not stored
  StringPool labelPool;     // names, reference designators, layer and tool labels
  uint8_t reserved2676[4];
  NodeList textStyles;      // TextStyle nodes used by the texts
  TextStyle* defaultStyle;  // size 90 at creation

  // Drawing and tool state.
  uint8_t elementDrawStyle;  // drawing-state flag, from the defaults at creation
  uint8_t reserved2697;
  int16_t displayMode;  // display mode of the layer display, from the defaults
  // Current scale, tool kind and layer, the editing field cleared after a
  // load, design-rule and output state: laid out by the editing, routing and
  // output code.
  uint8_t drawingState[882];

  ElementArray masterReferenceTable;  // master-reference pairs

  // The design's session log.
  FSSpec logFileSpec;
  int32_t logFileRef;
  uint8_t logOpen;
  uint8_t logEnabled;

  // The design file as it was when the design was read from it or last saved
  // into it: a save asks before it replaces a file changed on disk since.
  FileIdentity fileIdentity;

  uint32_t guard;  // kDesignGuard, just before the stored block

  // ==== Stored block =============================================================
  uint32_t storedSize;       //    0  22322
  uint32_t fileLength;       //    4  counted at the last save
  uint32_t directoryOffset;  //    8  file offset of the section directory
  uint32_t saveCounter;      //   12
  uint32_t designSerial;     //   16  *DOCSERNUM
  uint16_t reserved20;       //   20
  uint16_t fileVersion;      //   22  818 (*DOCFILEVERSION)
  uint32_t reserved24;       //   24
  uint8_t reserved28[8];     //   28
  // Bits: 0 modified, 2 and 7 editing, 4 set after a load and by text
  // optimisation, 5 needs a full data compress, 9 possibly damaged.
  uint8_t designFlags[2];                  //   36
  Rect windowFrame;                        //   38  *WINDOWFRAME
  int16_t textSettings[2];                 //   46
  int16_t textSize;                        //   50  applied by the text size command
  uint8_t settingBytes[2];                 //   52  carried by the settings copy
  int32_t toolLineWidth;                   //   54  *DEFAULTLINE
  uint8_t snapToGridFlag;                  //   58  *GRIDSNAP
  uint8_t gridShown;                       //   59  *DRAWGRID
  uint8_t rulersShown;                     //   60  *DRAWRULE
  uint8_t reserved61;                      //   61
  int32_t trackGridStep;                   //   62  *TGRIDINTERVAL
  int32_t placeGridStep;                   //   66  *PGRIDINTERVAL
  uint8_t usePlaceGrid;                    //   70  *USEPLACEGRID
  uint8_t reserved71[3];                   //   71
  int32_t labelBytesUsed;                  //   74
  int16_t printKind;                       //   78  0 normal; 1..3 the special prints
  int32_t sheetFrameWidth;                 //   80  board frame extent, horizontal (at most 32000)
  int32_t sheetFrameHeight;                //   84  vertical
  int16_t settingWord88;                   //   88
  int16_t settingsWords[21];               //   90  of the settings dialogs
  uint8_t vectorFont;                      //  132  *SETVECTORFONT
  uint8_t reserved133;                     //  133
  Point plotOrigin;                        //  134  *PLOTORIGINXY
  int16_t plotCompensation[2];             //  138  *PLOTCOMPXY, x then y
  int16_t defaultViaOD;                    //  142  *DEFAULTVIA OD=
  int16_t defaultViaID;                    //  144  ID=
  int16_t plotOptionBits;                  //  146
  WindowSettings windowSettings;           //  148  *CUSTOMMENU
  int16_t padGap;                          //  326  thermal pad gap (*MASKGAP)
  int32_t settingsCopyValue;               //  328  carried by the settings copy
  uint8_t reserved332[194];                //  332
  PrintSettings printSettings;             //  526  *PRINTPREFS
  int16_t minimumAnnularRing;              //  574  *MINLAND=
  uint8_t textLayerSet[4];                 //  576  *LAYERTXTFLAGS
  DrillSymbolSlot drillSizeTable[32];      //  580 symbol numbers of the drill templates' sizes
  int16_t drillSizeCount;                  //  836 entries of it in use
  uint8_t solderMaskOptions[3];            //  838 all vias, line graphics, leave out selected
  uint8_t reserved841[335];                //  841
  Point viewOrigin;                        // 1176  *PPANEORIGINXY
  int16_t viewScale;                       // 1180  2..100 (*PPANESCALE)
  int16_t docVersion;                      // 1182  *DOCVERSION
  int16_t settingWord1184;                 // 1184
  int16_t defaultViaLayer;                 // 1186  *DEFAULTVIALAYER
  uint8_t objectLayerSet[4];               // 1188  *LAYEROBJFLAGS
  uint8_t netLayerSet[4];                  // 1192  *LAYERNETFLAGS
  uint8_t visibleLayers[4];                // 1196  *LAYERVISFLAGS
  uint8_t visibleLayers2[4];               // 1200  *LAYERVIS2FLAGS
  int16_t drawLayersMode;                  // 1204  *DRAWLAYERSMODE
  Point datums[3];                         // 1206  DATUM1XY: .. DATUM3XY:
  uint8_t datumsShown;                     // 1218  DRAWDATUMXY:
  uint8_t reserved1219;                    // 1219
  uint8_t statistics1[22];                 // 1220  *STATS
  uint8_t furtherSettings[64];             // 1242
  uint8_t statistics2[72];                 // 1306  *STATS
  uint8_t reserved1378[4];                 // 1378
  uint32_t masterReferenceSerial;          // 1382  *INDEXSERNUM, counts down
  FabToolSet fabTools[32];                 // 1386  *FABTOOLS
  CheckToolSet checkTools[32];             // 1578  *CHKTOOLS
  int16_t layerAttributes[32];             // 1770  layer type of data layers 1..32 (*LAYERATTRIB)
  int16_t secondLayerWords[32];            // 1834
  int16_t viaStackMarker;                  // 1898  1 once the design has its via stacks
  int16_t viaStackCount;                   // 1900  STACKSINUSE, 1..16
  Rect viaStackRects[16];                  // 1902  VIASTACKDEF
  DesignElement viaStacks[16][32];         // 2030  per stack and layer, kind 0 when absent
  NameEntry dataLayerNames[32];            // 20462 *LAYERLABELS
  NameEntry fabToolNames[32];              // 20654
  NameEntry checkToolNames[32];            // 20846
  uint8_t allowedTraceLayers[4];           // 21038 *ROUTELAYERS
  int16_t defaultDrillLayer;               // 21042 DFLTDRILLLYR
  int16_t defaultOutlineLayer;             // 21044 DFLTOUTLINELYR
  int16_t defaultPowerMaskLayer;           // 21046 DFLTPWRMASKLYR
  int16_t defaultSolderMaskLayer;          // 21048 DFLTSLDRMASKLYR
  int16_t drillSymbolMode;                 // 21050 MODEDRILLSYMB
  int16_t drillSymbolSizeLimit;            // 21052 SIZELIMTDRILLSYM
  uint8_t hideThermalRats;                 // 21054 HIDETHERMALRATS
  uint8_t showPrintDialogs;                // 21055 SHOWPRNTDIALOGS
  uint8_t showPlotDialogs;                 // 21056 SHOWPLOTDIALOGS
  uint8_t singleTextPassPlot;              // 21057 SINGLETEXTPASSPLT
  LayerDisplaySettings layerDisplayTable;  // 21058 *COLORPREFS
  uint8_t selectionPattern[8];             // 22276 fill pattern of ties and links
  uint8_t displayFlags[2];                 // 22284 toggled by the settings dialogs
  uint8_t diagonalSpokes;                  // 22286 45-degree thermal cross
  uint8_t reserved22287[35];               // 22287
};

#pragma pack(pop)

static_assert(sizeof(DesignRecord) == kDesignRecordSize);
static_assert(offsetof(DesignRecord, storedSize) == StoredDesignOffset());
static_assert(offsetof(DesignRecord, guard) + 4 == StoredDesignOffset());
// Pointers of the run-time part sit on their natural boundaries.
static_assert(offsetof(DesignRecord, window) % 8 == 0);
static_assert(offsetof(DesignRecord, textListHead) % 8 == 0);
static_assert(offsetof(DesignRecord, textStyles) % 8 == 0);
static_assert(offsetof(DesignRecord, defaultStyle) % 8 == 0);

#define QUORL_STORED_AT(field, offset) \
  static_assert(offsetof(DesignRecord, field) - StoredDesignOffset() == (offset), #field)
QUORL_STORED_AT(fileLength, 4);
QUORL_STORED_AT(directoryOffset, 8);
QUORL_STORED_AT(saveCounter, 12);
QUORL_STORED_AT(designSerial, 16);
QUORL_STORED_AT(fileVersion, 22);
QUORL_STORED_AT(designFlags, 36);
QUORL_STORED_AT(windowFrame, 38);
QUORL_STORED_AT(textSettings, 46);
QUORL_STORED_AT(textSize, 50);
QUORL_STORED_AT(settingBytes, 52);
QUORL_STORED_AT(toolLineWidth, 54);
QUORL_STORED_AT(snapToGridFlag, 58);
QUORL_STORED_AT(gridShown, 59);
QUORL_STORED_AT(rulersShown, 60);
QUORL_STORED_AT(trackGridStep, 62);
QUORL_STORED_AT(placeGridStep, 66);
QUORL_STORED_AT(usePlaceGrid, 70);
QUORL_STORED_AT(labelBytesUsed, 74);
QUORL_STORED_AT(printKind, 78);
QUORL_STORED_AT(sheetFrameWidth, 80);
QUORL_STORED_AT(sheetFrameHeight, 84);
QUORL_STORED_AT(settingWord88, 88);
QUORL_STORED_AT(settingsWords, 90);
QUORL_STORED_AT(vectorFont, 132);
QUORL_STORED_AT(plotOrigin, 134);
QUORL_STORED_AT(plotCompensation, 138);
QUORL_STORED_AT(defaultViaOD, 142);
QUORL_STORED_AT(defaultViaID, 144);
QUORL_STORED_AT(plotOptionBits, 146);
QUORL_STORED_AT(windowSettings, 148);
QUORL_STORED_AT(padGap, 326);
QUORL_STORED_AT(settingsCopyValue, 328);
QUORL_STORED_AT(printSettings, 526);
QUORL_STORED_AT(minimumAnnularRing, 574);
QUORL_STORED_AT(textLayerSet, 576);
QUORL_STORED_AT(drillSizeTable, 580);
QUORL_STORED_AT(drillSizeCount, 836);
QUORL_STORED_AT(solderMaskOptions, 838);
QUORL_STORED_AT(reserved841, 841);
QUORL_STORED_AT(viewOrigin, 1176);
QUORL_STORED_AT(viewScale, 1180);
QUORL_STORED_AT(docVersion, 1182);
QUORL_STORED_AT(settingWord1184, 1184);
QUORL_STORED_AT(defaultViaLayer, 1186);
QUORL_STORED_AT(objectLayerSet, 1188);
QUORL_STORED_AT(netLayerSet, 1192);
QUORL_STORED_AT(visibleLayers, 1196);
QUORL_STORED_AT(visibleLayers2, 1200);
QUORL_STORED_AT(drawLayersMode, 1204);
QUORL_STORED_AT(datums, 1206);
QUORL_STORED_AT(datumsShown, 1218);
QUORL_STORED_AT(statistics1, 1220);
QUORL_STORED_AT(furtherSettings, 1242);
QUORL_STORED_AT(statistics2, 1306);
QUORL_STORED_AT(masterReferenceSerial, 1382);
QUORL_STORED_AT(fabTools, 1386);
QUORL_STORED_AT(checkTools, 1578);
QUORL_STORED_AT(layerAttributes, 1770);
QUORL_STORED_AT(secondLayerWords, 1834);
QUORL_STORED_AT(viaStackMarker, 1898);
QUORL_STORED_AT(viaStackCount, 1900);
QUORL_STORED_AT(viaStackRects, 1902);
QUORL_STORED_AT(viaStacks, 2030);
QUORL_STORED_AT(dataLayerNames, 20462);
QUORL_STORED_AT(fabToolNames, 20654);
QUORL_STORED_AT(checkToolNames, 20846);
QUORL_STORED_AT(allowedTraceLayers, 21038);
QUORL_STORED_AT(defaultDrillLayer, 21042);
QUORL_STORED_AT(defaultOutlineLayer, 21044);
QUORL_STORED_AT(defaultPowerMaskLayer, 21046);
QUORL_STORED_AT(defaultSolderMaskLayer, 21048);
QUORL_STORED_AT(drillSymbolMode, 21050);
QUORL_STORED_AT(drillSymbolSizeLimit, 21052);
QUORL_STORED_AT(hideThermalRats, 21054);
QUORL_STORED_AT(showPrintDialogs, 21055);
QUORL_STORED_AT(showPlotDialogs, 21056);
QUORL_STORED_AT(singleTextPassPlot, 21057);
QUORL_STORED_AT(layerDisplayTable, 21058);
QUORL_STORED_AT(selectionPattern, 22276);
QUORL_STORED_AT(displayFlags, 22284);
QUORL_STORED_AT(diagonalSpokes, 22286);
QUORL_STORED_AT(reserved22287, 22287);
#undef QUORL_STORED_AT

// The design being worked on, or none.
extern DesignRecord* gCurrentDesign;

// What code above the database keeps beside a design by its address (the
// router's trace-avoidance buffers) goes with the design: that code
// registers its routine to forget a design once (again changes nothing), and
// disposing of a design calls every one (ForgetDesignEverywhere), so that
// nothing of it stays behind for a later design made at the same address.
using ForgetDesignProc = void (*)(const DesignRecord* design);
void RegisterDesignForget(ForgetDesignProc forget);
void ForgetDesignEverywhere(const DesignRecord* design);

// The stored block of a record (its first 36 bytes are a StoredDesignHeader).
inline uint8_t* StoredDesignBlock(DesignRecord* design) {
  return reinterpret_cast<uint8_t*>(design) + StoredDesignOffset();
}
inline const uint8_t* StoredDesignBlock(const DesignRecord* design) {
  return reinterpret_cast<const uint8_t*>(design) + StoredDesignOffset();
}

// ---- Walks of a design's lists -------------------------------------------------------------

// The walks of a design's objects, texts or nets that a pass over the whole
// design makes (the engineering-change import, the resequencing, the lookups
// they use) start from the head one of these hands out, and are counted: such
// a pass walks each list a fixed number of times, never once per device, net,
// pin or text, which would make it grow with the square of the board (the
// tests count).
//
//   for (Handle h = WalkDesignObjects(design); IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) ...
//   ElementArray nets = WalkDesignNets(design);
//   while (NextUsedElement(nets, &index, &p)) ...
enum DesignListKind : int32_t { kDesignObjectList, kDesignTextList, kDesignNetList, kDesignListKinds };
extern uint64_t gDesignListWalks[kDesignListKinds];
inline Handle WalkDesignObjects(const DesignRecord* design) {
  ++gDesignListWalks[kDesignObjectList];
  return design->objectListHead;
}
inline TextRecord* WalkDesignTexts(const DesignRecord* design) {
  ++gDesignListWalks[kDesignTextList];
  return design->textListHead;
}
inline ElementArray WalkDesignNets(const DesignRecord* design) {
  ++gDesignListWalks[kDesignNetList];
  return design->netStore;
}
// How many walks of the kind of list were begun so far.
inline uint64_t DesignListWalks(DesignListKind kind) { return gDesignListWalks[kind]; }
