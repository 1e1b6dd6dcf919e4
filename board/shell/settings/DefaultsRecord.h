// The defaults record of the board editor: the settings every new design
// starts from, the options of the application itself and the parameters of
// several footprint generators and of the photoplotter. One record for the
// whole application, reached through gDesignDefaults, stored byte for byte
// (in the machine's order) as record 1 of the preferences file; its layout
// binds.
//
// Also the application-wide start values (ResetDesignGlobals,
// InitGlobalDefaults) and the copies between the defaults and a design.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignSettings.h"
#include "board/database/records/FabTools.h"
#include "kit/StringPool.h"
#include "platform/core/Types.h"

constexpr int32_t kDefaultsRecordSize = 3066;
constexpr int16_t kDefaultsLayoutStamp = 816;

#pragma pack(push, 2)

// Parameters of the custom chip-carrier footprint generator.
struct CustomChipCarrierPattern {
  int16_t pin1Offset;       // pads by which pin 1 moves counter-clockwise
  int16_t verticalCount;    // pads on the left and on the right side
  int16_t horizontalCount;  // pads on the bottom and on the top side
  double verticalPitch;
  double horizontalPitch;
  double verticalSpan;
  double horizontalSpan;
  double padLength;
  double padWidth;
  double drill;
  uint8_t metric;      // 1: the dialog shows millimetres
  uint8_t reserved63;  // the 63 bytes of the pattern end before it
};
static_assert(sizeof(CustomChipCarrierPattern) == 64);
static_assert(offsetof(CustomChipCarrierPattern, verticalPitch) == 6);
static_assert(offsetof(CustomChipCarrierPattern, metric) == 62);

// Parameters of the grid-array (PGA/BGA) footprint generator.
struct GridArrayPattern {
  uint8_t pga;     // 1 PGA, 0 BGA
  uint8_t metric;  // 1: the dialogs start in millimetres
  uint8_t stagger;
  uint8_t viaOn45;
  uint8_t reserved4[2];
  int16_t viaLayer;
  int16_t padLayer;
  int16_t pinsPerEdge;
  uint8_t reserved12[2];
  double padDiameter;
  double viaDiameter;
  double drill;
  double pitch;
  double spare;
};
static_assert(sizeof(GridArrayPattern) == 54);
static_assert(offsetof(GridArrayPattern, viaLayer) == 6);
static_assert(offsetof(GridArrayPattern, padDiameter) == 14);

struct DefaultsRecord {
  int16_t layoutStamp;               //    0  816; written, never tested
  int32_t reserved2;                 //    2
  int32_t reserved6;                 //    6
  int16_t beepLevel;                 //   10  0 all, 1 level-1 only, 2 none of the application's
  int32_t defaultViaOD;              //   12  to design (16-bit)
  int32_t defaultViaID;              //   16  to design (16-bit)
  int16_t defaultViaLayer;           //   20  to design
  int16_t plotOptionBits;            //   22  to design; pen-assignment mode in bits 10, 11
  uint8_t reserved24[2];             //   24
  WindowSettings windowSettings;     //   26  used when no design window is in front; to design
  int32_t padGap;                    //  204  thermal pad gap; to design (16-bit)
  FabToolSet fabTools[32];           //  208  to design (tools 1..30)
  CheckToolSet checkTools[32];       //  400  to design (tools 1..30)
  int16_t layerAttributes[32];       //  592  layer type of data layers 1..32; to design
  int16_t secondLayerWords[32];      //  656  to design
  uint8_t allowedTraceLayers[4];     //  720  layers offered to the router; to design
  int32_t minimumAnnularRing;        //  724  to design (16-bit)
  Point footprintDatum;              //  728  initial datum of the footprint editor
  double textSuppressBelow;          //  732  texts below this size are not drawn
  uint8_t autoRefLabeling;           //  740  1 = no automatic reference labels of footprints
  uint8_t noAutoNetNaming;           //  741  1 = no automatic naming of nets
  uint8_t refLabelsVisible;          //  742
  uint8_t nameLabelsVisible;         //  743
  uint8_t reserved744;               //  744
  uint8_t autoCompress;              //  745  automatic database compression
  uint8_t relabelAfterPaste;         //  746
  uint8_t printLayoutFlag;           //  747
  uint8_t reserved748[2];            //  748
  int16_t printSetting;              //  750  written by the print commands
  int32_t printLayoutWidth;          //  752
  int32_t printLayoutHeight;         //  756
  uint8_t reserved760[32];           //  760
  int16_t photoTopDCode;             //  792  photoplotter: top D-code position
  uint8_t photoSequentialDCodes;     //  794
  uint8_t reserved795;               //  795
  int32_t photoApertureLimit;        //  796
  uint8_t photoRS274XHeader;         //  800
  uint8_t reserved801;               //  801
  uint8_t validateOptions[4];        //  802  bits of the maintenance options; bit 0 "Do ALL Checks"
  uint8_t viewLayers[4];             //  806  layer set of the view; to both design view sets
  uint8_t viewLayers2[4];            //  810  its companion, handed to the menu handlers with it
  int16_t viewWord;                  //  814  view value handed to the menu handlers
  int16_t reserved816;               //  816
  int16_t routerGrid;                //  818  below 1 reads as 25
  int16_t minGap;                    //  820  router and design-rule gap; below 2 reads as 10
  uint8_t reserved822;               //  822
  uint8_t routeOnGrid;               //  823
  uint8_t reserved824[2];            //  824
  int16_t routeLineWidth;            //  826
  int16_t reserved828;               //  828
  int16_t reserved830;               //  830
  uint8_t routingLayerFlags[32][2];  //  832  two flags per data layer
  uint8_t autoConnectPlanes;         //  896
  uint8_t placeNetsOnOneLayer;       //  897  net-list import: 1 one layer, 0 distributed
  int16_t netListMergeMode;          //  898  read by route and net-list import
  int16_t reserved900;               //  900
  int16_t netListLayer;              //  902
  int32_t defaultTraceWidth;         //  904
  int32_t backupInterval;            //  908  ticks
  int16_t backupsToKeep;             //  912  0..3
  uint8_t autoBackup;                //  914
  uint8_t maximiseMainWindow;        //  915
  int16_t presetWords[6];            //  916  set only by the factory values
  uint8_t photoNoPositiveThermals;   //  928
  uint8_t presetByte;                //  929  set only by the factory values
  int16_t presetWord930;             //  930  set only by the factory values
  Rect footprintEditorFrame;         //  932
  Point plotOrigin;                  //  940  to design
  int32_t plotCompensationX;         //  944  low 16 bits to design
  int32_t plotCompensationY;         //  948  low 16 bits to design
  Point datums[3];                   //  952  to design
  PrintSettings printSettings;       //  964  to design
  uint8_t elementDrawStyle;          // 1012  to the design's run-time state
  uint8_t reserved1013;              // 1013
  // The design view block, copied whole to the design.
  int16_t textSettings[2];               // 1014
  int16_t textSize;                      // 1018
  uint8_t settingBytes[2];               // 1020
  int32_t toolLineWidth;                 // 1022  default line width
  uint8_t snapToGridFlag;                // 1026
  uint8_t gridShown;                     // 1027
  uint8_t rulersShown;                   // 1028
  uint8_t reserved1029;                  // 1029
  int32_t trackGridStep;                 // 1030
  int32_t placeGridStep;                 // 1034
  uint8_t usePlaceGrid;                  // 1038
  uint8_t reserved1039[3];               // 1039
  uint8_t drawGridLast;                  // 1042
  uint8_t displayByLayers;               // 1043
  NameEntry dataLayerNames[32];          // 1044  in namePool
  NameEntry fabToolNames[32];            // 1236
  NameEntry checkToolNames[32];          // 1428
  int32_t reserved1620;                  // 1620
  int32_t reserved1624;                  // 1624
  CustomChipCarrierPattern chipCarrier;  // 1628
  int16_t defaultDrillLayer;             // 1692  to design
  int16_t defaultOutlineLayer;           // 1694
  int16_t defaultPowerMaskLayer;         // 1696
  int16_t defaultSolderMaskLayer;        // 1698
  int16_t drillSymbolMode;               // 1700  0..2
  int16_t drillSymbolSizeLimit;          // 1702  1..1000
  uint8_t diagonalSpokes;                // 1704  45-degree thermal cross; to design
  uint8_t hideThermalRats;               // 1705  to design
  uint8_t showPrintDialogs;              // 1706  to design
  uint8_t showPlotDialogs;               // 1707  to design
  int16_t printPageOption;               // 1708  of the application's default print record
  LayerDisplaySettings layerDisplay;     // 1710  to design
  uint8_t reserved2928[60];              // 2928
  StringPool namePool;                   // 2988  the names of 1044..1619; stored as its own record
  GridArrayPattern gridArray;            // 2992
  uint8_t reserved3046[16];              // 3046
  int16_t pickPlaceReference;            // 3062  0 first pin, 1 centroid, 2 device datum
  uint8_t pickPlaceRotation;             // 3064  0 four digits, 1 three digits
  uint8_t reserved3065;                  // 3065
};

#pragma pack(pop)

static_assert(sizeof(DefaultsRecord) == kDefaultsRecordSize);
#define QUORL_DEFAULTS_AT(field, offset) static_assert(offsetof(DefaultsRecord, field) == (offset), #field)
QUORL_DEFAULTS_AT(beepLevel, 10);
QUORL_DEFAULTS_AT(defaultViaOD, 12);
QUORL_DEFAULTS_AT(defaultViaID, 16);
QUORL_DEFAULTS_AT(defaultViaLayer, 20);
QUORL_DEFAULTS_AT(plotOptionBits, 22);
QUORL_DEFAULTS_AT(windowSettings, 26);
QUORL_DEFAULTS_AT(padGap, 204);
QUORL_DEFAULTS_AT(fabTools, 208);
QUORL_DEFAULTS_AT(checkTools, 400);
QUORL_DEFAULTS_AT(layerAttributes, 592);
QUORL_DEFAULTS_AT(secondLayerWords, 656);
QUORL_DEFAULTS_AT(allowedTraceLayers, 720);
QUORL_DEFAULTS_AT(minimumAnnularRing, 724);
QUORL_DEFAULTS_AT(footprintDatum, 728);
QUORL_DEFAULTS_AT(textSuppressBelow, 732);
QUORL_DEFAULTS_AT(autoRefLabeling, 740);
QUORL_DEFAULTS_AT(noAutoNetNaming, 741);
QUORL_DEFAULTS_AT(refLabelsVisible, 742);
QUORL_DEFAULTS_AT(nameLabelsVisible, 743);
QUORL_DEFAULTS_AT(autoCompress, 745);
QUORL_DEFAULTS_AT(relabelAfterPaste, 746);
QUORL_DEFAULTS_AT(printLayoutFlag, 747);
QUORL_DEFAULTS_AT(printSetting, 750);
QUORL_DEFAULTS_AT(printLayoutWidth, 752);
QUORL_DEFAULTS_AT(printLayoutHeight, 756);
QUORL_DEFAULTS_AT(photoTopDCode, 792);
QUORL_DEFAULTS_AT(photoSequentialDCodes, 794);
QUORL_DEFAULTS_AT(photoApertureLimit, 796);
QUORL_DEFAULTS_AT(photoRS274XHeader, 800);
QUORL_DEFAULTS_AT(validateOptions, 802);
QUORL_DEFAULTS_AT(viewLayers, 806);
QUORL_DEFAULTS_AT(viewLayers2, 810);
QUORL_DEFAULTS_AT(viewWord, 814);
QUORL_DEFAULTS_AT(reserved816, 816);
QUORL_DEFAULTS_AT(routerGrid, 818);
QUORL_DEFAULTS_AT(minGap, 820);
QUORL_DEFAULTS_AT(routeOnGrid, 823);
QUORL_DEFAULTS_AT(routeLineWidth, 826);
QUORL_DEFAULTS_AT(reserved828, 828);
QUORL_DEFAULTS_AT(reserved830, 830);
QUORL_DEFAULTS_AT(routingLayerFlags, 832);
QUORL_DEFAULTS_AT(autoConnectPlanes, 896);
QUORL_DEFAULTS_AT(placeNetsOnOneLayer, 897);
QUORL_DEFAULTS_AT(netListMergeMode, 898);
QUORL_DEFAULTS_AT(netListLayer, 902);
QUORL_DEFAULTS_AT(defaultTraceWidth, 904);
QUORL_DEFAULTS_AT(backupInterval, 908);
QUORL_DEFAULTS_AT(backupsToKeep, 912);
QUORL_DEFAULTS_AT(autoBackup, 914);
QUORL_DEFAULTS_AT(maximiseMainWindow, 915);
QUORL_DEFAULTS_AT(presetWords, 916);
QUORL_DEFAULTS_AT(photoNoPositiveThermals, 928);
QUORL_DEFAULTS_AT(presetByte, 929);
QUORL_DEFAULTS_AT(presetWord930, 930);
QUORL_DEFAULTS_AT(footprintEditorFrame, 932);
QUORL_DEFAULTS_AT(plotOrigin, 940);
QUORL_DEFAULTS_AT(plotCompensationX, 944);
QUORL_DEFAULTS_AT(plotCompensationY, 948);
QUORL_DEFAULTS_AT(datums, 952);
QUORL_DEFAULTS_AT(printSettings, 964);
QUORL_DEFAULTS_AT(elementDrawStyle, 1012);
QUORL_DEFAULTS_AT(textSettings, 1014);
QUORL_DEFAULTS_AT(textSize, 1018);
QUORL_DEFAULTS_AT(settingBytes, 1020);
QUORL_DEFAULTS_AT(toolLineWidth, 1022);
QUORL_DEFAULTS_AT(snapToGridFlag, 1026);
QUORL_DEFAULTS_AT(gridShown, 1027);
QUORL_DEFAULTS_AT(rulersShown, 1028);
QUORL_DEFAULTS_AT(trackGridStep, 1030);
QUORL_DEFAULTS_AT(placeGridStep, 1034);
QUORL_DEFAULTS_AT(usePlaceGrid, 1038);
QUORL_DEFAULTS_AT(drawGridLast, 1042);
QUORL_DEFAULTS_AT(displayByLayers, 1043);
QUORL_DEFAULTS_AT(dataLayerNames, 1044);
QUORL_DEFAULTS_AT(fabToolNames, 1236);
QUORL_DEFAULTS_AT(checkToolNames, 1428);
QUORL_DEFAULTS_AT(reserved1620, 1620);
QUORL_DEFAULTS_AT(chipCarrier, 1628);
QUORL_DEFAULTS_AT(defaultDrillLayer, 1692);
QUORL_DEFAULTS_AT(defaultOutlineLayer, 1694);
QUORL_DEFAULTS_AT(defaultPowerMaskLayer, 1696);
QUORL_DEFAULTS_AT(defaultSolderMaskLayer, 1698);
QUORL_DEFAULTS_AT(drillSymbolMode, 1700);
QUORL_DEFAULTS_AT(drillSymbolSizeLimit, 1702);
QUORL_DEFAULTS_AT(diagonalSpokes, 1704);
QUORL_DEFAULTS_AT(hideThermalRats, 1705);
QUORL_DEFAULTS_AT(showPrintDialogs, 1706);
QUORL_DEFAULTS_AT(showPlotDialogs, 1707);
QUORL_DEFAULTS_AT(printPageOption, 1708);
QUORL_DEFAULTS_AT(layerDisplay, 1710);
QUORL_DEFAULTS_AT(reserved2928, 2928);
QUORL_DEFAULTS_AT(namePool, 2988);
QUORL_DEFAULTS_AT(gridArray, 2992);
QUORL_DEFAULTS_AT(reserved3046, 3046);
QUORL_DEFAULTS_AT(pickPlaceReference, 3062);
QUORL_DEFAULTS_AT(pickPlaceRotation, 3064);
#undef QUORL_DEFAULTS_AT

// The application's defaults record; allocated and cleared at start.
extern DefaultsRecord* gDesignDefaults;

// ---- Application-wide values ------------------------------------------------

// The whole board area and the area the engineering-change import places
// new parts in when asked for none.
extern Rect gBoardArea;
extern Rect gDefaultPlacementArea;
// The line end every text writer uses (a length-prefixed string: CR LF).
extern Str31 gTextLineEnd;
// Drill-size letters written beside drill markers: {hole size, letter}.
struct DrillSymbolLetter {
  int16_t holeSize;
  char letter;
};
constexpr int32_t kDrillSymbolLetterCount = 19;
extern DrillSymbolLetter gDrillSymbolLetters[kDrillSymbolLetterCount];
// Four 8-byte pen patterns of diagonal stripes in four phases, used for
// selections, the animated selection frame and grids.
extern uint8_t gFramePatterns[4][8];
// The program-wide drawing colours: normal (foreground) and highlight (the
// highlight colour is defined by the design database, BoardPredicates.h).
extern int32_t gForegroundColour;
extern int32_t gHighlightColour;
// The last click point; (-10, -10) for none.
extern Point gLastClickPoint;

// ---- Routines ---------------------------------------------------------------

// Clears the tool sets, layer types and second layer words of gDesignDefaults,
// then gives it the default layer types and tool contents.
void InitDefaultsRecord();
// The factory state of gDesignDefaults: InitDefaultsRecord, every factory
// value, the routing-layer flags, a name pool when there is none with the
// default names, the default drill, outline and mask layers, and the layer
// display reset to its factory colours (colour mode).
void FillFactoryDefaults();
// Resets the colours and patterns of display mode `which` (0, 1 or 2), or of
// all three for 3, in the block; also the program-wide drawing colours.
void ResetLayerDisplay(int16_t which, LayerDisplaySettings* block);
// Application-wide editor state to its start values.
void ResetDesignGlobals();
// Application-wide defaults that do not live in the record; ends with
// InitDefaultsRecord when there is a defaults record.
void InitGlobalDefaults();

// What a new design takes from gDesignDefaults: default via, plot bits, the
// window settings and the pad gap, tools 1..30 of both families (31 and 32
// are cleared), the layer types and second layer words, routing layers,
// minimum annular ring, the view layer set (into both view sets), plot origin,
// compensation and datums, print settings, the drawing-state flag, the view
// block, the default drill, outline and mask layers, the thermal and dialog
// switches and the layer display settings with its display mode.
void CopyDefaultsToDesign(DesignRecord* design);
// The 96 default names (data layers, fabrication and check tools) interned
// into the design's label pool and its three name tables. A pool that cannot
// grow raises kErrNoMemory.
void CopyDefaultNamesToDesign(DesignRecord* design);
// The reverse: a design's settings become the defaults for new designs (the
// fields above; tools, and tool names, 1..30 only; all 32 data-layer names),
// names interned into the defaults' name pool (made when missing).
void CopyDesignSettingsToDefaults(const DesignRecord* design);
