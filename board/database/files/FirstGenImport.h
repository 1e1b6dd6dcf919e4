// Designs of the suite's first-generation board program ("Ply-1" files).
//
// Such a file is not a database but a list of drawing commands: per layer
// (0 to 9) a sequence of 32-byte records, each naming a tool and its
// parameters. The import replays them into a new design: each record makes
// its kind the design's current tool, sets the tool parameters from its own
// and creates what a click of that tool at its points would create. Texts
// with their label bytes (or, in files before version 816, five-character
// label records for the placeholder texts) follow, and in files of version
// 1024 and later a block of design settings.
//
// Numbers are read as they lie in the file, in the machine's order.
//
// Creation goes through gDatabaseHooks.firstGenCreate, which the footprint code points
// at its creation by tool (board/footprints/creation/FirstGenCreation.h);
// until it does, the records create nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecord.h"
#include "kit/DataStream.h"
#include "platform/core/Files.h"

// The file type of first-generation files (extension ".PLY").
constexpr OSType kFirstGenFileType = FourCC("PLY1");
constexpr uint16_t kFirstGenTextsVersion = 816;     // texts and label bytes from here on
constexpr uint16_t kFirstGenWordKindVersion = 810;  // before it, the kind is the high byte
constexpr uint16_t kFirstGenSettingsVersion = 1024;
constexpr int32_t kFirstGenLayerCount = 10;

#pragma pack(push, 2)

struct FirstGenHeader {
  uint16_t version;
  uint16_t unused2;
  uint16_t labelBytes;
  uint16_t textCount;
  uint16_t recordCounts[kFirstGenLayerCount];  // layers 0 to 9
  uint8_t unused28[4];
};
static_assert(sizeof(FirstGenHeader) == 32);
static_assert(offsetof(FirstGenHeader, recordCounts) == 8);

struct FirstGenRecord {
  int16_t param[5];  // parameters 1 to 5
  uint8_t unused10[2];
  int16_t kind;  // stored kind (high byte before version 810); the tool is kind + 1
  Point first;   // 14
  Point second;  // 18  lines
  uint8_t unused22[10];
};
static_assert(sizeof(FirstGenRecord) == 32);
static_assert(offsetof(FirstGenRecord, kind) == 12);
static_assert(offsetof(FirstGenRecord, first) == 14);
static_assert(offsetof(FirstGenRecord, second) == 18);

// A text of files of version 816 and later.
struct FirstGenText {
  uint8_t unused0[4];
  int16_t labelOffset;   //  4  in the file's label bytes
  int16_t objectNumber;  //  6
  int16_t flags;         //  8
  int16_t further;       // 10
  uint16_t lengthWord;   // 12  low 10 bits: the label's length
  int16_t fontNumber;    // 14
  int16_t size;          // 16
  uint8_t face;          // 18
  uint8_t unused19;
  Rect bounds;    // 20
  int16_t layer;  // 28
};
static_assert(sizeof(FirstGenText) == 30);
static_assert(offsetof(FirstGenText, face) == 18);
static_assert(offsetof(FirstGenText, bounds) == 20);

// A label record of files before version 816.
struct FirstGenLabel {
  int16_t identifier;  // names the text whose object number is its negation
  char characters[5];
  uint8_t unused7[3];
};
static_assert(sizeof(FirstGenLabel) == 10);

#pragma pack(pop)

// The tool parameters the replay sets, as the tool menus keep them (the
// generators' words, the text tool's state and the placement point).
struct FirstGenToolSettings {
  int16_t padWidth = 70;  // pad size of single pads, TO leads, D connectors
  int16_t padHole = 35;   // hole of new pads
  int16_t padShape = 1;   // pad kind 1..6 of the IC generators
  int16_t icPadWidth = 50;
  int16_t icRowSpacing = 300;
  int16_t icPinsPerRow = 7;
  int16_t icPadSpace = 100;
  int16_t connectorPins = 9;
  int16_t toLeads = 3;
  int16_t smtPackageStyle = 1;
  int16_t soicPadWidth = 37;
  uint8_t connectorMirrored = 0;  // second row of D connectors on the other side
  int16_t textType = 0;           // the text tool's current type and option
  int16_t textOption = 0;
  Point placement{0, 0};  // where the record creates
};
extern FirstGenToolSettings gFirstGenTools;

// The open dialog for first-generation files ("Ply-1 Files", "All Files");
// registers the file type when the program has not. True with *spec when a
// file was chosen.
bool ChooseFirstGenFile(FSSpec* spec);
// Opens the file (failures shown with the system's text), makes a new design
// titled with the file name, replays the file with grid snap off, switches
// grid snap on, repairs the settings and scrolls to (0, 0). True when it ran;
// a file that makes more objects than a design file holds is refused (the new
// design is disposed): false.
bool ImportFirstGenMenu(const FSSpec* spec);
// The replay into the current design from the stream's position. A read
// error ends it (what was created stays) and is shown; its code is returned.
// When an object is refused because the design holds as many as its file can
// (32767), the replay ends with "The file size exceeds the maximum database
// capacity of this software." and kErrDesignTooLarge.
OSErr ImportFirstGenDesign(StreamRef stream, ConstStringPtr fileName);
