// The reader of the ASCII board database: its keywords over the tokens of
// AsciiLexer, the actions of the grammar AsciiDatabase.y, and the import that
// builds a new design from a file and validates it.
//
// Values of grammar symbols: a number is its value, a keyword its token
// number, YES and ON 1, NO and OFF 0; a word, point or rectangle the number
// of the slot that holds it (each action that takes one frees its slot).
//
// Nothing read from the file is trusted as an index: via-stack numbers and
// slots, colour layers, label and tool numbers outside their tables make the
// reader ignore the record and report it; words and strings are cut at 255
// characters; counts that would overflow a record's field end the record's
// growth with a report.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AsciiTables.h"
#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/ascii/AsciiFormat.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/database/records/ToolingObjects.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "kit/files/FileSniffing.h"
#include "kit/parsing/AsciiLexer.h"
#include "kit/parsing/YaccParse.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

namespace {

constexpr int32_t kReadBufferSize = 16384;
// The longest text whose length fits the leading byte of a length-prefixed string; the buffers
// built on it add one byte for that length or for the terminator.
constexpr int32_t kWordMax = 255;
// Slots for each kind of value. A rectangle holds two points at once, and an action that does not
// give its slot back uses up the supply, which makes TakeSlot stop the parse.
constexpr int32_t kSlotCount = 4;
// As long as the longest set, 32 layers; ListNumber drops what comes after.
constexpr int32_t kNumberListMax = 32;
// The limits of corners and elements are the largest value of the 16-bit count fields cornerCount
// and elementCount.
constexpr int32_t kMaxCorners = 32767;
constexpr int32_t kMaxElements = 32767;
constexpr int32_t kMaxComponents = 32767;      // object numbers of the design file are 16-bit
constexpr int32_t kNoStyleNumber = INT32_MIN;  // the value of a style no text number names
constexpr int32_t kEndOfInput = -1;

// ---- Keywords -----------------------------------------------------------------------------------

struct KeywordEntry {
  const char* text;
  int32_t token;
};

// Pairs a keyword's text with its token constant. The text must be in upper case, because the
// lexer's upper-cased word is what gets looked up.
#define K(text, name) \
  KeywordEntry { text, kAsciiToken##name }
#define U(text) \
  KeywordEntry { text, kAsciiTokenUNUSED }
// clang-format off
const KeywordEntry kKeywordList[] = {
    K("*QUORL_LAMINA_LAYOUT", LAYOUT), K("*END", END), K("*NOTE", NOTE), K("*START", START),
    K("*ASCIIVERS", ASCIIVERS), K("*USER", USER), K("*COMMENT", COMMENT), K("*CREATED:", CREATED),
    K("*DOCVERSION", DOCVERSION), K("*DOCSERNUM", DOCSERNUM), K("*DOCFILEVERSION", DOCFILEVERSION),
    K("*WINDOWFRAME", WINDOWFRAME), K("*DEFAULTLINE", DEFAULTLINE), K("*GRIDSNAP", GRIDSNAP),
    K("*DRAWGRID", DRAWGRID), K("*DRAWRULE", DRAWRULE), K("*USEPLACEGRID", USEPLACEGRID),
    K("*TGRIDINTERVAL", TGRIDINTERVAL), K("*PGRIDINTERVAL", PGRIDINTERVAL),
    K("*SETVECTORFONT", SETVECTORFONT), K("*PLOTORIGINXY", PLOTORIGINXY),
    K("*PLOTCOMPXY", PLOTCOMPXY), K("*DEFAULTVIA", DEFAULTVIA), K("OD=", OD), K("ID=", ID),
    K("*GRIDLINETYPE", GRIDLINETYPE), K("*CUSTOMMENU", CUSTOMMENU), K("*MASKGAP", MASKGAP),
    K("*PRINTPREFS", PRINTPREFS), K("SCALE=", SCALE), K("PRINTERTYPE=", PRINTERTYPE),
    K("ORIGIN=", ORIGIN), K("MIRRORH=", MIRRORH), K("PRINTMODE=", PRINTMODE),
    K("SHTTYPE=", SHTTYPE), K("HSIZE=", HSIZE), K("VSIZE=", VSIZE),
    K("*PPANEORIGINXY", PPANEORIGINXY), K("*PPANESCALE", PPANESCALE), K("*MINLAND=", MINLAND),
    K("*LAYERTXTFLAGS", LAYERTXTFLAGS), K("*DEFAULTVIALAYER", DEFAULTVIALAYER),
    K("*LAYEROBJFLAGS", LAYEROBJFLAGS), K("*LAYERNETFLAGS", LAYERNETFLAGS),
    K("*LAYERVISFLAGS", LAYERVISFLAGS), K("*LAYERVIS2FLAGS", LAYERVIS2FLAGS),
    K("*DRAWLAYERSMODE", DRAWLAYERSMODE), K("DRAWDATUMXY:", DRAWDATUMXY), K("DATUM1XY:", DATUM1XY),
    K("DATUM2XY:", DATUM2XY), K("DATUM3XY:", DATUM3XY), K("*STATS", STATS),
    K("*INDEXSERNUM", INDEXSERNUM), K("*FABTOOLS", FABTOOLS), K("*CHKTOOLS", CHKTOOLS),
    K("*LAYERATTRIB", LAYERATTRIB), K("*VIASTACKS", VIASTACKS), K("STACKSINUSE", STACKSINUSE),
    K("VIASTACKDEF", VIASTACKDEF), K("*LAYERLABELS", LAYERLABELS), K("*FABLABELS", FABLABELS),
    K("*CHKLABELS", CHKLABELS), K("*ROUTELAYERS", ROUTELAYERS), K("DFLTDRILLLYR", DFLTDRILLLYR),
    K("DFLTOUTLINELYR", DFLTOUTLINELYR), K("DFLTPWRMASKLYR", DFLTPWRMASKLYR),
    K("DFLTSLDRMASKLYR", DFLTSLDRMASKLYR), K("MODEDRILLSYMB", MODEDRILLSYMB),
    K("SIZELIMTDRILLSYM", SIZELIMTDRILLSYM), K("HIDETHERMALRATS", HIDETHERMALRATS),
    K("SHOWPRNTDIALOGS", SHOWPRNTDIALOGS), K("SHOWPLOTDIALOGS", SHOWPLOTDIALOGS),
    K("SINGLETEXTPASSPLT", SINGLETEXTPASSPLT), K("*COLORPREFS", COLORPREFS),
    K("DRAWMODE=", DRAWMODE), K("GRIDCOLOR=", GRIDCOLOR), K("CLRBACKGRND=", CLRBACKGRND),
    K("BWBACKGRND=", BWBACKGRND), K("*BWMODE", BWMODE), K("*COLORMODE", COLORMODE),
    K("LAYERCOLOR=", LAYERCOLOR), K("LAYERBKCOLOR=", LAYERBKCOLOR), K("PATID=", PATID),
    K("PATTERN=", PATTERN), K("*LABELBUF", LABELBUF), K("YES", YES), K("NO", NO), K("ON", ON),
    K("OFF", OFF), K("*COMP", COMP), K("ABSINDX", ABSINDX), K("CLIPREF", CLIPREF),
    K("TMPINDX", TMPINDX), K("QTYELMNTS=", QTYELMNTS), K("OBJINDX=", OBJINDX),
    K("OBJGRPINDX", OBJGRPINDX), K("OBJFLAGS=", OBJFLAGS), K("OBJBOUNDS", OBJBOUNDS),
    K("OBJLYRFLAGS=", OBJLYRFLAGS), K("OBJSERNUMINDX=", OBJSERNUMINDX), K("OBJCLASID=", OBJCLASID),
    K("OBJDATUM=", OBJDATUM), K("OBJNAME=", OBJNAME), K("OBJREFDES=", OBJREFDES),
    K("OBJFTPRNT=", OBJFTPRNT), K("QTYSERNUMS=", QTYSERNUMS), K("ECOSNREC=", ECOSNREC),
    K("EDEF:", EDEF), K("PARAM1=", PARAM1), K("PARAM2=", PARAM2), K("PARAM3=", PARAM3),
    K("PARAM4=", PARAM4), K("PININDEX=", PININDEX), K("FLAGS=", FLAGS), K("TYPEINDEX=", TYPEINDEX),
    K("LAYER=", LAYER), K("XYPT=", XYPT), K("BOUNDS=", BOUNDS), K("PINNETREF=", PINNETREF),
    K("PINWIREINDEX=", PINWIREINDEX), K("PINNUM=", PINNUM), K("PINLABEL=", PINLABEL),
    K("*NET", NET), K("NETNAME=", NETNAME), K("NETLAYERS=", NETLAYERS), K("NETFLAGS=", NETFLAGS),
    K("NETBOUNDS", NETBOUNDS), K("NETPRIORITY=", NETPRIORITY), K("NETINDX=", NETINDX),
    K("*CONN", CONN), K("PINCONN", PINCONN), K("VIACONN", VIACONN), K("VSTACKREF=", VSTACKREF),
    K("VIAREF=", VIAREF), K("VIAXYPT=", VIAXYPT), K("CONNCNT", CONNCNT), K("TMPREF", TMPREF),
    K("OBJINDXREF=", OBJINDXREF), K("ELMTREF=", ELMTREF), K("THERMTABS=", THERMTABS),
    K("VIAFLAGS=", VIAFLAGS), K("TIELYRFLAGS1=", TIELYRFLAGS1), K("TIELYRFLAGS2=", TIELYRFLAGS2),
    K("*WIRE", WIRE), K("VS:", VS), K("VE:", VE), K("ENDPT", ENDPT), K("W:", W), K("L:", L),
    K("F:", F), K("LSANGLE=", LSANGLE), K("LEANGLE=", LEANGLE), K("LNKINDEX", LNKINDEX),
    K("QTYOFPTS=", QTYOFPTS), K("LNKSPT", LNKSPT), K("LNKBNDS", LNKBNDS), K("LNKTMPREF", LNKTMPREF),
    K("*PTS", PTS), K("LNKNUM2", LNKNUM2), K("LNKREF", LNKREF), K("VF:", VF),
    K("TEXTSTYLE=", TEXTSTYLE), K("BOLD", BOLD), K("ITALIC", ITALIC), K("UNDERLINE", UNDERLINE),
    K("OUTLINE", OUTLINE), K("SHADOW", SHADOW), K("*TEXTREC", TEXTREC), K("TEXTBOUNDS", TEXTBOUNDS),
    K("TEXTPINNODE", TEXTPINNODE), K("TEXTTYPE", TEXTTYPE), K("TEXTFLAGS", TEXTFLAGS),
    K("TEXTOBJINDEX", TEXTOBJINDEX), K("TEXTLAYER", TEXTLAYER), K("TEXTVCTRLINEW", TEXTVCTRLINEW),
    K("TEXTSTYLEREF", TEXTSTYLEREF), K("OBJREFDESFLG", OBJREFDESFLG), K("OBJATTRIB", OBJATTRIB),
    K("FREEDWGTEXT", FREEDWGTEXT), K("OBJNAMETYP", OBJNAMETYP), K("FTPRNTDEF", FTPRNTDEF),
    K("SELECTED", SELECTED), K("NODEATTRIB", NODEATTRIB), K("NOTVISIBLE", NOTVISIBLE),
    K("VERTTXT", VERTTXT), K("ROT=", ROT), K("SELECTED2", SELECTED2),
    K("DRAWTEXTLEFT", DRAWTEXTLEFT), K("VECTTEXT", VECTTEXT),
    // The custom menu values.
    K("MNUPGRID=", MNUPGRID), K("MNUTGRID=", MNUTGRID), K("MNUPADODS1=", MNUPADODS1),
    K("MNUPADODS2=", MNUPADODS2), K("MNULINE1=", MNULINE1), K("MNULINE2=", MNULINE2),
    K("MNUHOLE1=", MNUHOLE1), K("MNUHOLE2=", MNUHOLE2), K("MNUTOSRAD=", MNUTOSRAD),
    K("MNUTOSPINS=", MNUTOSPINS), K("MNUTOSANGLESTART=", MNUTOSANGLESTART),
    K("MNUTOSSTEPANG=", MNUTOSSTEPANG), K("MNUICSPINPRS=", MNUICSPINPRS),
    K("MNUICSPADWD=", MNUICSPADWD), K("MNUICSROWSPC=", MNUICSROWSPC),
    K("MNUICSPADLGTH=", MNUICSPADLGTH), K("MNUICSPIN2PIN=", MNUICSPIN2PIN),
    K("MNUICSPAD2PAD=", MNUICSPAD2PAD), K("MNUSOICPINS=", MNUSOICPINS),
    K("MNUSOICPADWD=", MNUSOICPADWD), K("MNUSOICROWSPC=", MNUSOICROWSPC),
    K("MNUSOICPADLGTH=", MNUSOICPADLGTH), K("MNUSOICPAD2PAD=", MNUSOICPAD2PAD),
    K("MNUSMTPAIR1W=", MNUSMTPAIR1W), K("MNUSMTPAIR1L=", MNUSMTPAIR1L),
    K("MNUSMTPAIR1SPC=", MNUSMTPAIR1SPC), K("MNUSMTPAIR2W=", MNUSMTPAIR2W),
    K("MNUSMTPAIR2L=", MNUSMTPAIR2L), K("MNUSMTPAIR2SPC=", MNUSMTPAIR2SPC),
    K("MNUGENSPACE1=", MNUGENSPACE1), K("MNUGENSPACE2=", MNUGENSPACE2),
    K("MNUTEXTSIZE=", MNUTEXTSIZE), K("MNUVIEW=", MNUVIEW),
    // Keywords of the table that no rule takes: a syntax error wherever they are.
    U("*COMPEND"), U("*DISPLAY"), U("*GRID"), U("*INCH"), U("*LAYER"), U("*LAYERATTRIB2"),
    U("*LINKNUM"), U("*QUORL_LAMINA_LIB"), U("*OBS"), U("*PACKAGE"), U("*SEG"), U("*SYMBOL"),
    U("*TIE"), U("*VERSION"), U("*VIA"), U("*VIAS"), U("*WIDTH"), U("ARC:"), U("BACKGROUNDCOLOR:"),
    U("BOX"), U("COLOR:"), U("DISABLE"), U("DISBURSE"), U("DONE"), U("ECO"), U("ENABLE"),
    U("ENABLED"), U("H:"), U("KEEPIN"), U("KEEPOUT"), U("LNKNUM"), U("LOCKED"), U("MAX:"),
    U("MIN:"), U("NONET"), U("NOVIA"), U("NULL"), U("OBLONG"), U("OVAL"), U("P:"), U("RECT"),
    U("ROUND"), U("SHAPE="), U("SPACE"), U("SQUARE"), U("SYM="), U("SYMBOL="), U("TEXT"), U("V:"),
    U("VIA"), U("VISIBLE"), U("WT:"), U("XOFF:"), U("YOFF:"),
};
// clang-format on
#undef K
#undef U

// The table by text, for the lexer.
int32_t LookUpKeyword(std::string_view upper) {
  // Built on the first call and kept. The keys are views of the string literals in kKeywordList,
  // which live as long as the program, so nothing is copied.
  static const std::unordered_map<std::string_view, int32_t> table = [] {
    std::unordered_map<std::string_view, int32_t> t;
    for (const KeywordEntry& e : kKeywordList) t.emplace(e.text, e.token);
    return t;
  }();
  // 0 stands for "not a keyword", so no keyword may have the token 0: BoardAsciiLexer would hand
  // it on as a plain word.
  auto it = table.find(upper);
  return it != table.end() ? it->second : 0;
}

// ---- Fields of the design named by keywords -----------------------------------------------------

struct DesignField {
  int32_t token;
  int32_t offset;  // within the DesignRecord
  int32_t width;   // bytes: 1, 2 or 4
};

// Offset and width come from the field itself, so a changed field type changes the number of bytes
// stored. P and C do the same for fields inside the print settings and the layer display table,
// adding the offset of the enclosing structure.
#define D(name, field) \
  DesignField { kAsciiToken##name, int32_t(offsetof(DesignRecord, field)), int32_t(sizeof(DesignRecord::field)) }
#define P(name, field)                                                                                  \
  DesignField {                                                                                         \
    kAsciiToken##name, int32_t(offsetof(DesignRecord, printSettings) + offsetof(PrintSettings, field)), \
        int32_t(sizeof(PrintSettings::field))                                                           \
  }
#define C(name, field)                                                                                             \
  DesignField {                                                                                                    \
    kAsciiToken##name, int32_t(offsetof(DesignRecord, layerDisplayTable) + offsetof(LayerDisplaySettings, field)), \
        int32_t(sizeof(LayerDisplaySettings::field))                                                               \
  }
// One table for three kinds of setting. The width matters for numbers and for YES and NO, which go
// through StoreDesignNumber; points are copied as a whole Point and layer sets as 32 bits whatever
// the width says, so an entry must stand for a field of the kind its grammar rule stores.
const DesignField kDesignFields[] = {
    // Numbers.
    D(DOCVERSION, docVersion),
    D(DOCSERNUM, designSerial),
    D(DOCFILEVERSION, fileVersion),
    D(DEFAULTLINE, toolLineWidth),
    D(TGRIDINTERVAL, trackGridStep),
    D(PGRIDINTERVAL, placeGridStep),
    D(PPANESCALE, viewScale),
    D(MINLAND, minimumAnnularRing),
    D(DEFAULTVIALAYER, defaultViaLayer),
    D(DRAWLAYERSMODE, drawLayersMode),
    D(INDEXSERNUM, masterReferenceSerial),
    D(DFLTDRILLLYR, defaultDrillLayer),
    D(DFLTOUTLINELYR, defaultOutlineLayer),
    D(DFLTPWRMASKLYR, defaultPowerMaskLayer),
    D(DFLTSLDRMASKLYR, defaultSolderMaskLayer),
    D(MODEDRILLSYMB, drillSymbolMode),
    D(SIZELIMTDRILLSYM, drillSymbolSizeLimit),
    D(MASKGAP, padGap),
    P(SCALE, scale),
    P(PRINTERTYPE, printerType),
    P(PRINTMODE, printMode),
    P(SHTTYPE, sheetType),
    P(HSIZE, hSize),
    P(VSIZE, vSize),
    C(DRAWMODE, displayMode),
    C(GRIDCOLOR, gridColour),
    C(CLRBACKGRND, colourBackground),
    C(BWBACKGRND, bwBackground),
    // YES and NO.
    D(GRIDSNAP, snapToGridFlag),
    D(DRAWGRID, gridShown),
    D(DRAWRULE, rulersShown),
    D(USEPLACEGRID, usePlaceGrid),
    D(SETVECTORFONT, vectorFont),
    DesignField{kAsciiTokenGRIDLINETYPE,
                int32_t(offsetof(DesignRecord, windowSettings) + offsetof(WindowSettings, gridStyle)), 1},
    D(DRAWDATUMXY, datumsShown),
    D(HIDETHERMALRATS, hideThermalRats),
    D(SHOWPRNTDIALOGS, showPrintDialogs),
    D(SHOWPLOTDIALOGS, showPlotDialogs),
    D(SINGLETEXTPASSPLT, singleTextPassPlot),
    P(MIRRORH, mirror),
    // Points.
    D(PLOTORIGINXY, plotOrigin),
    D(PPANEORIGINXY, viewOrigin),
    DesignField{kAsciiTokenDATUM1XY, int32_t(offsetof(DesignRecord, datums)), 4},
    DesignField{kAsciiTokenDATUM2XY, int32_t(offsetof(DesignRecord, datums) + 4), 4},
    DesignField{kAsciiTokenDATUM3XY, int32_t(offsetof(DesignRecord, datums) + 8), 4},
    P(ORIGIN, origin),
    // Layer sets.
    D(LAYERTXTFLAGS, textLayerSet),
    D(LAYEROBJFLAGS, objectLayerSet),
    D(LAYERNETFLAGS, netLayerSet),
    D(LAYERVISFLAGS, visibleLayers),
    D(LAYERVIS2FLAGS, visibleLayers2),
};
#undef D
#undef P
#undef C

// Looks through the design's own fields first, then through the custom menu values. Null for a
// token in neither, which the callers take as "store nothing".
const DesignField* FindDesignField(int32_t token) {
  for (const auto& field : kDesignFields)
    if (field.token == token) return &field;
  for (const auto& menu : ascii_format::kMenuFields)
    if (menu.token == token) {
      // The menu table counts its offsets from the window settings, so an entry counted from the
      // design is made up here. It is a single static variable: the result holds until the next
      // menu value is looked up, and callers must use it at once.
      static DesignField found;
      found = {token, int32_t(offsetof(DesignRecord, windowSettings)) + menu.offset, 4};
      return &found;
    }
  return nullptr;
}

// Stores the low bytes of a value into a field of 1, 2 or 4 bytes.
void StoreValue(void* field, int32_t width, int32_t value) {
  // Copies bytes instead of assigning through a typed pointer, since the field is known just by
  // its offset. Widths other than 1 and 2 are handled as 4.
  if (width == 1) {
    uint8_t v = uint8_t(value);
    std::memcpy(field, &v, 1);
  } else if (width == 2) {
    // Nothing is range-checked here: 70000 in a 16-bit field becomes 4464 (70000 - 65536). Fields
    // that need a range get it later, for instance in RepairSettings.
    int16_t v = int16_t(value);
    std::memcpy(field, &v, 2);
  } else {
    std::memcpy(field, &value, 4);
  }
}

// ---- Reader state -------------------------------------------------------------------------------

struct PointValue {
  // Kept at 32 bits as read, in the order h, v; TakePoint narrows the values and turns them round
  // into a Point.
  int32_t h, v;
};
struct RectValue {
  PointValue topLeft, bottomRight;
};

// Remembers which heading the lines being read stand under, because a tool or label line itself
// looks the same in each family.
enum class ToolFamily { fabrication, check };
enum class LabelFamily { layers, fabrication, check };

// A pin that claims a net and connection: its component, the component's
// number as the file gives it, and the element's index (from 0).
struct PinClaim {
  // Filled in by ComponentEnd and used up by NetEnd. It holds the handle, not a pointer to the
  // elements, since the element block is reached anew through ObjectElement.
  Handle object;
  int32_t objectNumber;
  int32_t element;
};

// The net goes into the high 32 bits and the tie into the low ones: net 2 with tie 5 gives
// 0x200000005. The casts through uint32_t keep a negative tie from spreading its sign over the
// net's half.
uint64_t PinKey(int32_t net, int32_t tie) { return uint64_t(uint32_t(net)) << 32 | uint32_t(tie); }

// All that one parse needs between two grammar actions. RunParse makes it on the heap, as the read
// buffer alone takes 16 KB, and the lexer keeps pointers to its buffer, its word and its abort
// flag, so the structure must not be moved or copied while the parse runs.
struct ReaderState {
  DesignRecord* design = nullptr;
  AsciiErrorProc errorProc = nullptr;
  std::string fileName;  // of the file read, for its messages; "" for bytes
  int32_t unitParameter = 1000;
  uint8_t buffer[kReadBufferSize];  // the lexer's read buffer
  AsciiLexer lexer;
  YaccRun run;  // the parse's own variables
  bool abort = false;

  // Tokens.
  bool rawWord = false;
  // Room for 255 characters and a terminator; the lexer is told this size in RunParse, which is
  // what keeps a word within a name slot.
  char word[kWordMax + 1];  // the lexer's text

  // Slots.
  unsigned char names[kSlotCount][kWordMax + 1];
  PointValue points[kSlotCount];
  RectValue rects[kSlotCount];
  // Bit i set means slot i is in use; each kind of slot has a mask of its own, so words do not
  // compete with points.
  uint8_t nameMask = 0, pointMask = 0, rectMask = 0;

  // The number list of sets and rows.
  std::array<int32_t, kNumberListMax> numbers{};
  // The list is shared by sets and rows of every record kind. Whoever consumes it must set this
  // back to 0, even when the record is dropped; otherwise the leftover numbers join the next set.
  int32_t numberCount = 0;

  // Context of the records being read.
  int32_t asciiVersion = 0;
  ToolFamily toolFamily = ToolFamily::fabrication;
  LabelFamily labelFamily = LabelFamily::layers;
  int32_t colourLayer = 0;  // -1: a layer outside the table; its values are dropped
  // Index into a layer's modes: 0 after "*BWMODE", 2 after "*COLORMODE".
  int32_t colourMode = 0;
  int32_t viaStack = -1;    // 0-based stack being filled, -1 none
  // The number, point, bounds and flag actions fill it in. AppendWorkingElement then moves it to
  // the component, while ViaStackSlot copies it into a via stack.
  DesignElement element{};  // the working element

  Handle object = 0;  // the component being read
  // The number given with "*COMP"; ComponentEnd writes it into the component's tempIndex.
  int32_t objectOrdinal = 0;
  int32_t components = 0;  // components begun so far
  bool tooLarge = false;   // more components than a design file holds
  // Elements gather here and go into one block when the component ends, so the count stored is the
  // number read and not the QTYELMNTS= of the file.
  std::vector<DesignElement> elements;
  bool elementsCut = false;
  std::vector<uint32_t> pairs;
  std::unique_ptr<MasterReferenceAppender> references;  // into the design's table
  int32_t objectNumber = 0;                             // the OBJINDX= of the component being read, 0 none
  // The pins by the net and connection the file gives them (PINNETREF=,
  // PINWIREINDEX=): the end of a net record finds each pin's connection's
  // element here. Several pins may claim one pair in a damaged file.
  std::unordered_multimap<uint64_t, PinClaim> pinClaims;

  // Slots are kept rather than pointers, and the Current... functions look the record up again for
  // each use, since adding a record may move the array that holds it.
  int32_t net = 0;          // slot of the current net, 0 none
  int32_t tie = 0;          // slot of the current tie in it
  int32_t link = 0;         // slot of the current link in it
  bool vertexAtEnd = true;  // "W:", "L:", "F:" after "ENDPT" (else after "LNKSPT")
  // Not cleared between the corners of one trace, so a corner that leaves out a width, layer or
  // flags takes those of the corner before.
  TrackCorner corner{};
  std::vector<TrackCorner> corners;

  // Stays on the last text begun, until the next TextStart replaces it.
  TextRecord* text = nullptr;
  // Together with styleRecordSeen this picks out the first style of a design that came without a
  // style list; see TextStyleRecord.
  bool styleListMadeHere = false;
  bool styleRecordSeen = false;
  int16_t faceBits = 0;
};

// The lexer, the error routine and the actions find their state here. RunParse sets it and puts
// the former value back, so it is null outside a parse.
ReaderState* gReader = nullptr;

// ---- Reports ------------------------------------------------------------------------------------

void Report(const std::string& message) {
  Str255 text;
  // Cut before the conversion, as the length of a Str255 is a single byte.
  StringToPStr(std::string_view(message).substr(0, 255), text);
  if (gDatabaseHooks.shell.reportOrLogMessage) gDatabaseHooks.shell.reportOrLogMessage(text);
}

// The line on which the record being reduced ends.
int32_t RecordLine() {
  const ReaderState& r = *gReader;
  // When the parser has already read a lookahead token, the lexer stands on the start of the next
  // record, perhaps lines further on, and the token before it ends this record. Without a
  // lookahead the latest token is the record's own.
  return r.run.lookahead >= 0 ? r.lexer.PreviousTokenLine() : r.lexer.TokenLine();
}

void ReportIgnored(const std::string& what, int32_t value, const char* range) {
  Report("Record ignored: " + what + " " + std::to_string(value) + " is outside " + range + " (line " +
         std::to_string(RecordLine()) + ").");
}

// ---- Tokens -------------------------------------------------------------------------------------

int32_t BoardAsciiLexer(YaccRun& run) {
  ReaderState& r = *gReader;
  // The request covers one token, so it is cleared before reading. It works just when the action
  // that sets it runs before the parser fetches that token, which is why a grammar change around
  // those rules needs care.
  bool raw = r.rawWord;
  r.rawWord = false;
  AsciiTokenKind kind = r.lexer.Next();
  // For a number this is the value the actions see; for a keyword it is replaced by the token
  // below.
  run.lexValue = r.lexer.Value();
  switch (kind) {
    case AsciiTokenKind::end:
      return kEndOfInput;
    case AsciiTokenKind::number:
      return kAsciiTokenNUMBER;
    case AsciiTokenKind::string:
      return kAsciiTokenWORD;
    case AsciiTokenKind::character:
      return r.lexer.CharacterToken();
    case AsciiTokenKind::word:
      break;
  }
  // A raw word skips the keyword table, so a layer labelled "TEXT" or a font named like a keyword
  // is still read as a word.
  if (!raw) {
    if (int32_t token = LookUpKeyword(r.lexer.UpperText())) {
      // The token doubles as the symbol's value. That lets one rule serve a group of keywords: its
      // action reads values[-1] to learn which of them stood there.
      run.lexValue = token;
      return token;
    }
  }
  return kAsciiTokenWORD;
}

// "syntax error:  <the current line>"; then the parse stops.
void ReportBoardAsciiError(YaccRun&, const char* message) {
  ReaderState& r = *gReader;
  char bytes[kWordMax + 1];
  int32_t count = kWordMax;
  // count goes in as the room in the buffer and comes back as the number of bytes read.
  OSErr err = r.lexer.ReadCurrentLine(bytes, &count);
  // Reaching the end of the file is normal here, as the faulty line may be the last one; other
  // errors go to the caller's routine.
  if (err && err != kErrEndOfFile && r.errorProc) r.errorProc(err);
  std::string_view text(bytes, size_t(std::max(0, count)));
  // The bytes may begin with the line break that ends the line before. Dropping it first matters,
  // because the cut at the first line break would otherwise leave nothing to show.
  if (!text.empty() && text[0] == '\n') text.remove_prefix(1);
  text = text.substr(0, text.find_first_of("\r\n"));
  // The file's name first: the report keeps 255 bytes, and the line may be long.
  const std::string where = r.fileName.empty() ? std::string() : "In \"" + r.fileName + "\": ";
  Report(where + message + ":  " + std::string(text));
  // The lexer watches this flag as its stop signal, and RunParse counts the parse as failed
  // because of it.
  r.abort = true;
}

// ---- Slots and lists ----------------------------------------------------------------------------

int32_t TakeSlot(uint8_t* mask) {
  // Hands out the lowest free slot: with slots 0 and 2 taken (mask 0b0101) it gives 1 and the mask
  // becomes 0b0111.
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (!(*mask & (1 << i))) {
      *mask |= uint8_t(1 << i);
      return i;
    }
  // With the four slots in use the parse is stopped. Slot 0 is still returned, so that the calling
  // action writes inside the array before it ends with kErrCancelled.
  gReader->abort = true;
  return 0;
}
void FreeSlot(uint8_t* mask, int32_t slot) {
  // Numbers outside the table are ignored, since a negative shift count would be undefined.
  if (slot >= 0 && slot < kSlotCount) *mask &= uint8_t(~(1 << slot));
}
// Slot numbers come off the parser's value stack; clamping keeps reads inside the arrays whatever
// is found there.
int32_t SlotIndex(int32_t slot) { return std::clamp(slot, 0, kSlotCount - 1); }

// A word's text as a length-prefixed string; its slot is freed.
void TakeWord(int32_t slot, unsigned char* out) {
  ReaderState& r = *gReader;
  // Copies the length byte and that many characters, so out needs room for 256 bytes. The text is
  // copied before the slot is freed, because the next word may be written over it.
  std::memcpy(out, r.names[SlotIndex(slot)], size_t(r.names[SlotIndex(slot)][0]) + 1);
  FreeSlot(&r.nameMask, slot);
}
void DropWord(int32_t slot) { FreeSlot(&gReader->nameMask, slot); }

// Frees the slot, so it may be called once for each point read. Point lists v before h, the
// reverse of PointValue, and takes 16 bits: a coordinate of 40000 wraps to -25536.
Point TakePoint(int32_t slot) {
  ReaderState& r = *gReader;
  PointValue p = r.points[SlotIndex(slot)];
  FreeSlot(&r.pointMask, slot);
  return Point{int16_t(p.v), int16_t(p.h)};
}

// Gives top, left, bottom, right in the order a Rect lists them, narrowed to 16 bits, and frees
// the rectangle's slot. The slots of its two corner points were freed when the rectangle was
// built.
Rect TakeRect(int32_t slot) {
  ReaderState& r = *gReader;
  RectValue v = r.rects[SlotIndex(slot)];
  FreeSlot(&r.rectMask, slot);
  return Rect{int16_t(v.topLeft.v), int16_t(v.topLeft.h), int16_t(v.bottomRight.v), int16_t(v.bottomRight.h)};
}
void DropRect(int32_t slot) { FreeSlot(&gReader->rectMask, slot); }

// A number past the 32nd is dropped without a report, which keeps a long row from writing outside
// the list.
void ListNumber(int32_t value) {
  ReaderState& r = *gReader;
  if (r.numberCount < kNumberListMax) r.numbers[size_t(r.numberCount++)] = value;
}

// The listed members (1..members) as a bit string from firstBit on; the list
// is emptied.
void TakeSet(uint8_t* bits, int32_t members, int32_t firstBit = 0) {
  // Member k sets bit firstBit + k - 1: the list 1, 3 sets bits 0 and 2, or bits 1 and 3 when
  // firstBit is 1. Numbers outside the range are passed over. Bits are set but not cleared, so the
  // caller clears the field first.
  ReaderState& r = *gReader;
  for (int32_t i = 0; i < r.numberCount; ++i) {
    int32_t k = r.numbers[size_t(i)];
    if (k >= 1 && k <= members) BitSet(bits, firstBit + k - 1);
  }
  r.numberCount = 0;
}
// Clears bit by bit, so that neighbouring bits in the same bytes, such as those before firstBit,
// keep their values.
void ClearSetBits(uint8_t* bits, int32_t members, int32_t firstBit = 0) {
  for (int32_t k = 1; k <= members; ++k) BitClr(bits, firstBit + k - 1);
}
// Clears before setting, so a keyword that occurs twice replaces the set instead of joining both
// lists.
void TakeSet32(uint8_t* bits) {
  ClearSetBits(bits, 32);
  TakeSet(bits, 32);
}
void TakeSet16(uint8_t* bits) {
  ClearSetBits(bits, 16);
  TakeSet(bits, 16);
}

// ---- Records being read -------------------------------------------------------------------------

DesignObject* CurrentObject() {
  // Looked up through the handle on each call, because allocating memory may move a handle's data.
  // Do not keep the pointer across a call that allocates; ComponentEnd fetches it again for this
  // reason.
  Handle h = gReader->object;
  return IsValidHandle(h) ? HandleAs<DesignObject>(h) : nullptr;
}
// Null before the first net and after NetEnd, which makes the actions of ties and links drop their
// values instead of changing a finished net.
NetRecord* CurrentNet() { return gReader->net ? GetNet(gReader->design->netStore, gReader->net) : nullptr; }
TieRecord* CurrentTie() {
  NetRecord* net = CurrentNet();
  return net && gReader->tie ? GetNetTie(gReader->tie, net) : nullptr;
}
LinkRecord* CurrentLink() {
  NetRecord* net = CurrentNet();
  return net && gReader->link ? GetNetLink(gReader->link, net) : nullptr;
}

// 0, negative widths and widths over 1000 become 5. The test runs on the 32-bit value, before
// narrowing could turn a huge number into a plausible one.
int16_t WidthOrDefault(int32_t width) { return int16_t(width >= 1 && width <= 1000 ? width : 5); }
// A layer outside 1..32 puts the piece of trace on the rats-nest layer instead of dropping it.
int16_t LayerOrRatsNest(int32_t layer) { return int16_t(layer >= 1 && layer <= 32 ? layer : gRatsNestLayer); }

// ---- Text styles --------------------------------------------------------------------------------

TextStyleList StyleList() {
  DesignRecord* g = gReader->design;
  // The list is made on first need, by a style record or by a text, whichever comes first. Import
  // removes the new design's list beforehand, so in an import the flag below becomes true.
  if (!g->textStyles) {
    g->textStyles = NewTextStyleList(g->pool);
    gReader->styleListMadeHere = true;
  }
  return g->textStyles;
}

// The design's default style; a copy of the program's default of size 90
// when the design has none yet.
TextStyle* DesignDefaultStyle() {
  DesignRecord* g = gReader->design;
  // Needed while parsing, as DefaultStyleNode takes its look from here; RunParse puts a fresh
  // default in its place at the end.
  if (!g->defaultStyle) {
    g->defaultStyle = NewTextStyle(g->pool, DefaultTextStyle());
    if (g->defaultStyle) SetTextStyleSize(g->defaultStyle, 90);
  }
  return g->defaultStyle;
}

// A node of the list that looks like the default style (texts never point at
// the default itself, which the import replaces). No text number names it.
TextStyle* DefaultStyleNode() {
  TextStyleList list = StyleList();
  TextStyle* model = DesignDefaultStyle();
  if (!list || !model) return nullptr;
  // A node that already looks the same is shared, so a file with many unstyled texts does not add
  // one node for each. Such a node may be a style of the file and then keeps its number.
  if (TextStyle* found = FindTextStyle(list, model)) return found;
  auto* node = static_cast<TextStyle*>(NewListNode(list));
  if (!node) return nullptr;
  CopyTextStyleParts(model, node, 1 | 2 | 4);
  // Marks the node so that TextGroup does not take it for a numbered style of the file.
  node->value = kNoStyleNumber;
  AppendNode(list, node);
  return node;
}

// ---- Actions ------------------------------------------------------------------------------------

int32_t NoMemory() {
  // Sets the flag as well as returning the code: the code ends the parse, and the flag also stops
  // the lexer and marks the result as failed.
  gReader->abort = true;
  return kErrNoMemory;
}

void StoreDesignNumber(int32_t token, int32_t value) {
  ReaderState& r = *gReader;
  // The version belongs to the text format and not to the design, so it stays in the reader.
  if (token == kAsciiTokenASCIIVERS) {
    r.asciiVersion = value;
    return;
  }
  // A token without a field is passed over, which lets one grammar rule cover settings that the
  // design does not keep.
  if (const DesignField* field = FindDesignField(token))
    StoreValue(reinterpret_cast<uint8_t*>(r.design) + field->offset, field->width, value);
}

// Turns a number outside the tables into 0, which callers must test before they index with n - 1.
// The reported range is spelled out and has to follow kToolSlots.
int32_t ToolAndLabelNumber(int32_t n, const char* what) {
  if (n >= 1 && n <= kToolSlots) return n;
  ReportIgnored(what, n, "1..32");
  return 0;
}

void ToolLine(int32_t onOff, int32_t n, int32_t wordSlot, bool withSet) {
  ReaderState& r = *gReader;
  DesignRecord* g = r.design;
  Str255 name;
  // Taken before the number is checked, so the word's slot is freed for a rejected line too.
  TakeWord(wordSlot, name);
  bool fabrication = r.toolFamily == ToolFamily::fabrication;
  n = ToolAndLabelNumber(n, fabrication ? "fabrication tool" : "check tool");
  if (!n) {
    // The layers of a rejected line are thrown away here, or they would end up in the set of the
    // next tool.
    r.numberCount = 0;
    return;
  }
  NameEntry* names = fabrication ? g->fabToolNames : g->checkToolNames;
  NameEntry entry;
  InternNameEntry(name, &entry, g->labelPool);
  names[n - 1] = entry;
  // A line with just a name leaves the tool's layers and its on/off bit as they are.
  if (!withSet) return;
  LayerSet6& set = (fabrication ? g->fabTools : g->checkTools)[n - 1];
  std::memset(set.bits, 0, sizeof set.bits);
  // Bit 0 holds the on/off state, so the layers start at bit 1: layer 5 is bit 5 (1 + 5 - 1),
  // unlike the plain layer sets, where it is bit 4.
  BitPut(set.bits, 0, onOff != 0);
  TakeSet(set.bits, 32, 1);
}

void LabelLine(int32_t n, int32_t wordSlot) {
  ReaderState& r = *gReader;
  DesignRecord* g = r.design;
  Str255 name;
  TakeWord(wordSlot, name);
  const char* what = r.labelFamily == LabelFamily::layers        ? "layer label"
                     : r.labelFamily == LabelFamily::fabrication ? "fabrication tool label"
                                                                 : "check tool label";
  n = ToolAndLabelNumber(n, what);
  if (!n) return;
  // The labels of fabrication and check tools share their tables with the names that ToolLine
  // stores, so for one number the later line in the file wins.
  NameEntry* names = r.labelFamily == LabelFamily::layers        ? g->dataLayerNames
                     : r.labelFamily == LabelFamily::fabrication ? g->fabToolNames
                                                                 : g->checkToolNames;
  NameEntry entry;
  InternNameEntry(name, &entry, g->labelPool);
  names[n - 1] = entry;
}

void ElementNumber(int32_t token, int32_t value) {
  // Fills in the working element one value at a time, in whatever order the file gives them.
  // Values are narrowed to the field's 16 bits except for the net and tie.
  DesignElement& e = gReader->element;
  switch (token) {
    case kAsciiTokenPARAM1:
      e.param[0] = int16_t(value);
      break;
    case kAsciiTokenPARAM2:
      e.param[1] = int16_t(value);
      break;
    case kAsciiTokenPARAM3:
      e.param[2] = int16_t(value);
      break;
    case kAsciiTokenPARAM4:
      e.param[3] = int16_t(value);
      break;
    case kAsciiTokenPININDEX:
      e.pinIndex = int16_t(value);
      break;
    case kAsciiTokenTYPEINDEX:
      e.kind = int16_t(value);
      break;
    case kAsciiTokenLAYER:
      // Layers outside 1..32 become 2, so code that indexes by an element's layer stays within the
      // tables.
      e.layer = int16_t(value >= 1 && value <= 32 ? value : 2);
      break;
    // The net and tie of a pin as the file numbers them; the end of the net
    // record finds the pin by them.
    case kAsciiTokenPINNETREF:
      e.net = value;
      break;
    case kAsciiTokenPINWIREINDEX:
      e.tie = value;
      break;
    default:
      break;
  }
}

int32_t ComponentStart(int32_t k) {
  ReaderState& r = *gReader;
  DesignRecord* g = r.design;
  // A design of more components than its file can hold could be drawn but
  // never saved: the import is refused as a design file of that size is.
  if (++r.components > kMaxComponents) {
    // The flag keeps the message to one showing, and the abort below makes the whole import fail
    // instead of cutting the design short.
    if (!r.tooLarge) ShowInfoMessageText("The file size exceeds the maximum database capacity of this software.");
    r.tooLarge = true;
    r.abort = true;
    return kErrCancelled;
  }
  Handle h = NewObjectHeader(&g->objectListHead, &g->objectListTail);
  if (!h) return NoMemory();
  // The component is already in the design's list at this point. If the parse fails later it goes
  // with the whole design, so nothing is unlinked here.
  r.object = h;
  r.objectOrdinal = k;
  // Stays 0 unless OBJINDX= follows; ComponentEnd copies it into the pin claims.
  r.objectNumber = 0;
  // Also throws away what an earlier component left behind, so elements cannot pass from one
  // component to another.
  r.elements.clear();
  r.elementsCut = false;
  return 0;
}

int32_t ComponentEnd() {
  ReaderState& r = *gReader;
  DesignObject* o = CurrentObject();
  if (!o) return 0;
  if (!r.elements.empty()) {
    int32_t bytes = int32_t(r.elements.size()) * kElementSize;
    // Sized for exactly the elements read. A component without elements gets no block, and later
    // code has to test the handle before using it.
    Handle block = NewHandleInZone(gApplicationZone, bytes, false);
    if (!block) return NoMemory();
    std::memcpy(HandleData(block), r.elements.data(), size_t(bytes));
    // Fetched again because the allocation above may have moved the component's data.
    o = CurrentObject();
    if (o->elements) DisposeHandle(o->elements);
    o->elements = block;
    o->elementCount = int16_t(r.elements.size());
  }
  o->tempIndex = int16_t(r.objectOrdinal);
  // Registers the pins that name a connection, under the net and tie numbers of the file. It runs
  // after the last element, when OBJINDX= is known, and a tie of 0 means the pin has no
  // connection.
  for (size_t e = 0; e < r.elements.size(); ++e)
    if (r.elements[e].tie != 0)
      r.pinClaims.emplace(PinKey(r.elements[e].net, r.elements[e].tie), PinClaim{r.object, r.objectNumber, int32_t(e)});
  r.elements.clear();
  r.object = 0;
  return 0;
}

void ObjectNumber(int32_t token, int32_t value) {
  DesignObject* o = CurrentObject();
  if (!o) return;
  switch (token) {
    case kAsciiTokenABSINDX:
      o->absoluteIndex = uint32_t(value);
      break;
    case kAsciiTokenCLIPREF:
      o->clipReference = value;
      break;
    case kAsciiTokenTMPINDX:
      o->tempIndex = int16_t(value);
      break;
    case kAsciiTokenOBJINDX: {
      // The connections name the component by the file's number. A negative
      // number stands for its magnitude, as it always has; a number no
      // component can hold is left 0, and the end of the file gives the
      // component a free one.
      gReader->objectNumber = value;
      // Worked out in 64 bits, as the smallest 32-bit integer has no positive counterpart in 32.
      // So -12 becomes 12, while 40000 fails the test below and becomes 0.
      const int64_t magnitude = value < 0 ? -int64_t(value) : value;
      o->number = int16_t(magnitude >= 1 && magnitude <= kMaxComponents ? magnitude : 0);
      break;
    }
    case kAsciiTokenOBJGRPINDX:
      o->group = int16_t(value);
      break;
    case kAsciiTokenOBJSERNUMINDX:
      // The file's index refers to a table that is not taken over. The component gets a new index
      // from its serial pairs in SerialPairsEnd, or from EnsureObjectMasterReferences when it has
      // none.
      o->serialIndex = 0;
      break;
    case kAsciiTokenOBJCLASID:
      o->classId = int16_t(value);
      break;
    default:
      break;  // QTYELMNTS=: the elements count themselves
  }
}

void ObjectName(int32_t token, int32_t wordSlot) {
  DesignRecord* g = gReader->design;
  Str255 name;
  // The word is taken and interned before the component is looked up: the slot is freed in either
  // case, and the pointer is fetched after the pool may have allocated.
  TakeWord(wordSlot, name);
  NameEntry entry;
  InternNameEntry(name, &entry, g->labelPool);
  DesignObject* o = CurrentObject();
  if (!o) return;
  if (token == kAsciiTokenOBJNAME) o->name = entry;
  if (token == kAsciiTokenOBJREFDES) o->refDes = entry;
  if (token == kAsciiTokenOBJFTPRNT) o->footprint = entry;
}

int32_t SerialPairsEnd() {
  ReaderState& r = *gReader;
  ElementArray table = r.design->masterReferenceTable;
  // The list holds two numbers for each pair, so five pairs are ten entries.
  int32_t pairCount = int32_t(r.pairs.size() / 2);
  if (int64_t(pairCount) * 8 > kMaxMasterReferenceBytes)
    Report("Record cut: more serial numbers than a record holds (line " + std::to_string(RecordLine()) + ").");
  // What lies past the limit is cut off after the report; the component keeps the pairs that fit.
  pairCount = std::min(pairCount, kMaxMasterReferenceBytes / kMasterReferencePairSize);
  // 0 means that there is no table or appender, or that adding failed. It ends the import, since
  // an index of 0 on a component means "no reference yet".
  int32_t index = table && r.references ? r.references->Add(r.pairs.data(), pairCount) : 0;
  r.pairs.clear();
  if (!index) return NoMemory();
  if (DesignObject* o = CurrentObject()) o->serialIndex = index;
  return 0;
}

int32_t AppendWorkingElement() {
  ReaderState& r = *gReader;
  // Outside a component the element has no owner and is just cleared.
  if (r.object) {
    if (int32_t(r.elements.size()) < kMaxElements) {
      r.elements.push_back(r.element);
    } else if (!r.elementsCut) {
      // Set on the first element too many, so one report covers the rest of the component.
      r.elementsCut = true;
      ReportIgnored("element", int32_t(r.elements.size()) + 1, "1..32767 of a component");
    }
  }
  // Back to the defaults, so that a value the next element leaves out is not inherited from this
  // one.
  r.element = DesignElement{};
  return 0;
}

int32_t NetStart(int32_t k) {
  ReaderState& r = *gReader;
  NetRecord* net = NewNet(r.design->netStore);
  if (!net) return NoMemory();
  // From here on the net is known by its slot, because NewNet may move the earlier records when
  // the array grows.
  r.net = NetIndexOf(r.design->netStore, net);
  if (r.net < 1) return NoMemory();
  // Until the end of the file this holds the number the file uses, which NETINDX= may still
  // replace; pins name their net by it. FinishBoardAsciiImport then writes the slot into it.
  net->ownIndex = uint32_t(k);
  r.tie = r.link = 0;
  return 0;
}

// The end of a net record: links and pins find their ties by the indices the
// file gave them; then every tie is known by its slot.
int32_t NetEnd() {
  // Renumbers in a fixed order: first the map from file indices to slots, then the ends of the
  // links, then the ties. The ties' own numbers are overwritten in the last step, so the map has
  // to be complete before it.
  ReaderState& r = *gReader;
  NetRecord* net = CurrentNet();
  if (!net) return 0;
  int32_t netIndex = int32_t(net->ownIndex);
  ElementArray ties = net->ties, links = net->links;

  std::unordered_map<int32_t, int32_t> slotOf;  // the file's tie index -> slot
  int32_t t = 0;
  void* p = nullptr;
  while (NextUsedElement(ties, &t, &p)) {
    int32_t own = int32_t(static_cast<TieRecord*>(p)->ownIndex);
    // If two ties claim the same index, emplace keeps the first. Indices of 0 or less are left
    // out, as 0 stands for "no tie".
    if (own > 0) slotOf.emplace(own, t);
  }
  auto resolve = [&](uint32_t reference) -> uint32_t {
    // With the file's tie 7 in slot 2, a link end of 7 becomes 2. A number without a tie becomes
    // 0, so no link points at a slot by chance.
    auto it = slotOf.find(int32_t(reference));
    return it != slotOf.end() && int32_t(reference) > 0 ? uint32_t(it->second) : 0;
  };
  int32_t l = 0;
  while (NextUsedElement(links, &l, &p)) {
    auto* link = static_cast<LinkRecord*>(p);
    link->startTie = resolve(link->startTie);
    link->endTie = resolve(link->endTie);
  }

  t = 0;
  while (NextUsedElement(ties, &t, &p)) {
    auto* tie = static_cast<TieRecord*>(p);
    // Read before the next line replaces it by the slot, since the pin claims are filed under the
    // file's number.
    int32_t own = int32_t(tie->ownIndex);
    tie->ownIndex = uint32_t(t);
    if (tie->kind != kTiePin) continue;
    int32_t found = 0;
    Handle object = 0;
    if (own != 0) {
      // Finds the claims of components that ended earlier in the file. The key joins the file's
      // net number with the file's tie number, so both must still be unconverted here.
      auto [claim, end] = r.pinClaims.equal_range(PinKey(netIndex, own));
      if (claim != end) {
        // The pin the connection names is the one that claims it back; when
        // several do (a damaged file), the one whose component holds the
        // number the connection gives.
        auto chosen = std::next(claim) == end ? claim : end;
        for (auto c = claim; c != end && chosen == end; ++c)
          if (c->second.objectNumber == int32_t(tie->object)) chosen = c;
        if (chosen != end) {
          // ObjectElement counts from 1 while claims count from 0, hence the added 1, here and in
          // found.
          if (DesignElement* e = ObjectElement(chosen->second.object, chosen->second.element + 1)) {
            object = chosen->second.object;
            found = chosen->second.element + 1;
            e->net = e->tie = 0;  // taken; the end of the file sets them
          }
          // A claim is used once, so a second connection with the same numbers cannot attach
          // itself to the same pin.
          r.pinClaims.erase(chosen);
        }
      }
    }
    if (found) {
      // Up to here the field held the component number of the file; now it holds the component's
      // handle, and element counts from 1.
      tie->object = object;
      tie->element = uint32_t(found);
    } else {
      // The connection itself stays in the net. An object of 0 marks it as having no pin, and
      // FinishBoardAsciiImport passes over it.
      tie->object = 0;
      tie->element = 0;
      Point point = tie->point;
      Str255 where;
      FormatBoardPoint(point, where);
      Report("Unable to assign Connection to device pin at : " + PStrToString(where));
    }
  }
  // Values that follow outside a net record now find no current record and are dropped.
  r.net = r.tie = r.link = 0;
  return 0;
}

void TieNumber(int32_t token, int32_t value) {
  TieRecord* tie = CurrentTie();
  if (!tie) return;
  switch (token) {
    case kAsciiTokenVSTACKREF:
      // Stacks are counted from 0 here, 0..15 for the 16 of the table; another number falls back
      // to the first stack.
      tie->viaStack = int16_t(value >= 0 && value <= 15 ? value : 0);
      break;
    case kAsciiTokenCONNCNT:
      tie->connectionCount = int16_t(value);
      break;
    case kAsciiTokenTMPREF:
      tie->tempReference = uint32_t(value);
      break;
    case kAsciiTokenOBJINDXREF:
      // For the time being the component's number in the file, not a handle; NetEnd compares it
      // with the pin claims and then replaces it.
      tie->object = uint32_t(value);
      break;
    case kAsciiTokenELMTREF:
      tie->element = uint32_t(value);
      break;
    case kAsciiTokenVIAREF:
      // Replaces the slot that InitTieRecord put there by the file's index, which links and pins
      // refer to. The slot is not lost, because r.tie took it when the tie began.
      tie->ownIndex = uint32_t(value);
      break;
    default:
      break;
  }
}

void TieSet(int32_t token) {
  TieRecord* tie = CurrentTie();
  if (!tie) {
    // The list must be emptied although there is no tie to receive it, or its numbers would join
    // the next set.
    gReader->numberCount = 0;
    return;
  }
  switch (token) {
    case kAsciiTokenTHERMTABS:
      TakeSet16(tie->thermalTabs);
      break;
    case kAsciiTokenVIAFLAGS:
      TakeSet32(tie->viaFlags);
      break;
    case kAsciiTokenTIELYRFLAGS1:
      TakeSet32(tie->linkLayers);
      break;
    case kAsciiTokenTIELYRFLAGS2:
      // linkLayers holds two sets of 32 layers one after the other; the second begins after four
      // bytes.
      TakeSet32(tie->linkLayers + 4);
      break;
    default:
      gReader->numberCount = 0;
      break;
  }
}

void LinkNumber(int32_t token, int32_t value) {
  LinkRecord* link = CurrentLink();
  if (!link) return;
  switch (token) {
    // Both keywords write the same field, so the one that stands later in the record counts.
    case kAsciiTokenLNKNUM2:
    case kAsciiTokenLNKTMPREF:
      link->tempReference = uint32_t(value);
      break;
    case kAsciiTokenLNKREF:
      // A number no trace can hold is left negative: the end of the file
      // gives the trace a free one (0 is a trace without a number).
      link->reference = value >= 0 && value <= INT16_MAX ? int16_t(value) : int16_t(-1);
      break;
    case kAsciiTokenVS:
      // VS: and VE: name ties by the file's index until NetEnd turns them into slots, which it
      // does after the whole net is read, so a link may stand before its ties.
      link->startTie = uint32_t(value);
      break;
    case kAsciiTokenVE:
      link->endTie = uint32_t(value);
      break;
    case kAsciiTokenLNKINDEX:
      link->ownIndex = uint32_t(value);
      break;
    case kAsciiTokenLSANGLE:
      link->startAngle = int16_t(value);
      break;
    case kAsciiTokenLEANGLE:
      link->endAngle = int16_t(value);
      break;
    case kAsciiTokenQTYOFPTS:
      // The count in the file is not relied on; CornersEnd stores the number of corners it really
      // received.
      link->cornerCount = 0;
      break;  // corners come from "*PTS"
    default:
      break;
  }
}

void VertexValue(int32_t token, int32_t value) {
  LinkRecord* link = CurrentLink();
  if (!link) return;
  // W:, L: and F: do not say which end they mean; they belong to the point named last, ENDPT or
  // LNKSPT, as the vertex action noted it.
  TrackEnd& end = gReader->vertexAtEnd ? link->end : link->start;
  if (token == kAsciiTokenW) end.width = WidthOrDefault(value);
  if (token == kAsciiTokenL) end.layer = LayerOrRatsNest(value);
  if (token == kAsciiTokenF) end.flags = int16_t(value);
}

void CornersStart() {
  ReaderState& r = *gReader;
  r.corners.clear();
  r.corner = TrackCorner{};
  // Corners start from the values at the end of the link, so the first corner may leave out its
  // width, layer or flags. These values are read now, so the end's own values must stand before
  // "*PTS" to count.
  if (LinkRecord* link = CurrentLink()) {
    r.corner.track.layer = LayerOrRatsNest(link->end.layer);
    r.corner.track.width = WidthOrDefault(link->end.width);
    r.corner.track.flags = link->end.flags;
  }
}

void CornerEnd() {
  ReaderState& r = *gReader;
  // The range checks are made on a copy; r.corner goes on unchanged to the next corner. After "W:
  // 8" on one corner, a following corner without W: is 8 wide as well.
  TrackCorner c = r.corner;
  c.track.layer = LayerOrRatsNest(c.track.layer);
  c.track.width = WidthOrDefault(c.track.width);
  if (int32_t(r.corners.size()) < kMaxCorners) {
    r.corners.push_back(c);
  } else if (int32_t(r.corners.size()) == kMaxCorners) {
    ReportIgnored("corner", kMaxCorners + 1, "1..32767 of a trace");
    r.corners.push_back(c);  // marks the report as made; dropped below
  }
}

int32_t CornersEnd() {
  ReaderState& r = *gReader;
  LinkRecord* link = CurrentLink();
  // Leaves out the extra corner that CornerEnd may have added as a marker, and keeps the count
  // within its 16-bit field.
  int32_t count = std::min<int32_t>(int32_t(r.corners.size()), kMaxCorners);
  if (!link) return 0;
  Handle block = 0;
  if (count > 0) {
    // The new block is filled before the old one is given up, so running out of memory leaves the
    // link with corners that match its count.
    block = NewHandleInZone(gApplicationZone, count * kCornerSize, false);
    if (!block) return NoMemory();
    std::memcpy(HandleData(block), r.corners.data(), size_t(count) * kCornerSize);
  }
  // Looked up again after the allocation, before the fields are written.
  link = CurrentLink();
  // A second "*PTS" in one link replaces the first. Without corners the handle becomes 0 along
  // with the count.
  if (link->corners) DisposeHandle(link->corners);
  link->corners = block;
  link->cornerCount = int16_t(count);
  r.corners.clear();
  return 0;
}

int32_t TextStart() {
  ReaderState& r = *gReader;
  DesignRecord* g = r.design;
  TextRecord* text = NewTextRecord(&g->textListHead, &g->textListTail);
  if (!text) return NoMemory();
  // A text before any style record gets the default the import ends with.
  text->style = DefaultStyleNode();
  r.text = text;
  if (!text->style) return NoMemory();
  return 0;
}

void TextGroup(int32_t wordSlot) {
  ReaderState& r = *gReader;
  Str255 string;
  TakeWord(wordSlot, string);
  TextRecord* text = r.text;
  if (!text) return;
  // The string goes into the design's label pool and the text keeps a reference to it.
  InternTextString(string, text, r.design->labelPool);
  // Searches the styles read so far. TEXTSTYLEREF= left its number in the stored record, and this
  // action looks it up once the string is read.
  TextStyle* style =
      r.design->textStyles ? FindTextStyleByNumber(r.design->textStyles, int32_t(text->stored.styleNumber)) : nullptr;
  // A number without a style, or one that hits the node made for unstyled texts, gives the default
  // look.
  if (!style || style->value == kNoStyleNumber) style = DefaultStyleNode();
  if (style) text->style = style;
}

void TextNumber(int32_t token, int32_t value) {
  TextRecord* text = gReader->text;
  if (!text) return;
  StoredTextRecord& s = text->stored;
  switch (token) {
    case kAsciiTokenTEXTPINNODE:
      // Negative values are ignored, since they stand for the text types, which TEXTTYPE sets by
      // name.
      if (value >= 0) s.pinNode = int16_t(value);
      break;
    case kAsciiTokenTEXTOBJINDEX:
      if (value >= 0) s.objectIndex = int16_t(value);
      break;
    case kAsciiTokenTEXTLAYER:
      // Unlike an element, which falls back to layer 2, a text with a layer outside 1..32 goes to
      // layer 1.
      s.layer = int16_t(value >= 1 && value <= 32 ? value : 1);
      break;
    case kAsciiTokenTEXTVCTRLINEW:
      // Vector strokes outside 1..1000 become 10 wide.
      s.vectorLineWidth = int16_t(value >= 1 && value <= 1000 ? value : 10);
      break;
    case kAsciiTokenTEXTSTYLEREF:
      s.styleNumber = uint32_t(value);
      break;
    default:
      break;
  }
}

int32_t TextStyleRecord(int32_t number, int32_t wordSlot, int32_t size) {
  ReaderState& r = *gReader;
  DesignRecord* g = r.design;
  Str255 font;
  TakeWord(wordSlot, font);
  TextStyleList list = StyleList();
  if (!list) return NoMemory();
  // Used for both the default style and the list's node, so the two get the same font, size, face
  // and number.
  auto fill = [&](TextStyle* style) {
    SetTextStyleFontName(style, font);
    SetTextStyleSize(style, int16_t(size));
    SetTextStyleFace(style, r.faceBits);
    // Stored one lower than in the file: style 1 has the value 0. The unsigned subtraction avoids
    // signed overflow for the smallest number.
    style->value = int32_t(uint32_t(number) - 1u);
  };
  // Holds for the first style record when the design came without a list. The default made here
  // serves during the parse, where DefaultStyleNode copies its look for unstyled texts; RunParse
  // exchanges it at the end.
  if (r.styleListMadeHere && !r.styleRecordSeen) {
    // The first style of an import is also the design's default.
    TextStyle* model = NewTextStyle(g->pool, DefaultTextStyle());
    if (!model) return NoMemory();
    fill(model);
    if (g->defaultStyle) DisposeTextStyle(g->defaultStyle);
    g->defaultStyle = model;
  }
  r.styleRecordSeen = true;
  auto* node = static_cast<TextStyle*>(NewListNode(list));
  if (!node) return NoMemory();
  // Begins as a complete copy of the program's default, so the parts that fill does not set have
  // defined values.
  CopyTextStyleParts(DefaultTextStyle(), node, 1 | 2 | 4);
  fill(node);
  // Kept in the order of the file, so that writing the design again numbers
  // its styles as the file did.
  AppendNode(list, node);
  r.faceBits = 0;
  return 0;
}

void StyleValue(int32_t token, int32_t value) {
  ReaderState& r = *gReader;
  // A colour layer that was rejected is -1, so its values are dropped here without a second
  // report. Entry 0 is valid besides the 32 layers.
  if (r.colourLayer < 0 || r.colourLayer > kDataLayerCount) return;
  LayerDrawStyle& style = r.design->layerDisplayTable.entries[r.colourLayer].modes[r.colourMode];
  switch (token) {
    case kAsciiTokenLAYERCOLOR:
      style.colour = value;
      break;
    case kAsciiTokenLAYERBKCOLOR:
      style.backColour = value;
      break;
    case kAsciiTokenPATID:
      style.patternId = int16_t(value);
      break;
    case kAsciiTokenPATTERN:
      style.pattern = int16_t(value);
      break;
    default:
      break;
  }
}

void ViaStackSlot(int32_t j) {
  ReaderState& r = *gReader;
  // After a definition with a number outside the table there is no current stack, and its slots
  // are skipped; the report was made at the definition.
  if (r.viaStack < 0) return;
  if (j < 1 || j > kDataLayerCount) {
    ReportIgnored("via stack slot", j, "1..32");
    return;
  }
  DesignElement e = r.element;
  // A via stack's element is a pattern and not a pin of a net, so it must not carry a connection.
  e.net = e.tie = 0;
  // The file counts slots from 1 to 32, the table from 0, so slot 1 lands in entry 0.
  r.design->viaStacks[r.viaStack][j - 1] = e;
}

// Each component's number is taken in the design's pool, so that one made
// later gets a number no component holds and each is found by its number
// alone (a design file finds the components of pins by it). A number another
// component took first, or none at all (one outside 1..32767), is replaced
// by a free one once every number is marked, and the import says so once.
// The pins are found already, texts keep the number they name.
int32_t NumberObjects(DesignRecord* g, const std::vector<Handle>& objects) {
  // The pool is a bit array in which number n is bit n - 1. It is made when the design has none
  // yet.
  if (!IsValidHandle(g->objectNumberPool)) g->objectNumberPool = BitArrayNew(128);
  if (!IsValidHandle(g->objectNumberPool)) return NoMemory();
  std::vector<Handle> renumbered;
  // First pass: components keep the number they hold if nobody earlier in the list has it. With
  // the numbers 3, 3 and 0 and an empty pool, the first keeps 3 and the other two wait; handing
  // out free numbers already now could take one that a later component holds.
  for (Handle h : objects) {
    const int16_t number = HandleAs<DesignObject>(h)->number;
    if (number >= 1 && !BitArrayTest(g->objectNumberPool, number - 1)) {
      if (!BitArraySet(g->objectNumberPool, number - 1)) return NoMemory();
    } else {
      renumbered.push_back(h);
    }
  }
  int32_t from = 0;  // every number below is taken
  for (Handle h : renumbered) {
    // In that example the two waiting components get 1 and 2. Passing the last number back as the
    // start saves searching the low numbers again, so a file with many duplicates stays quick.
    const int32_t number = BitArrayTakeNumber(g->objectNumberPool, kMaxComponents, from);
    if (number < 1) return NoMemory();  // a file of more components is refused before
    HandleAs<DesignObject>(h)->number = int16_t(number);
    from = number;
  }
  if (!renumbered.empty())
    Report("Components given free numbers: " + std::to_string(renumbered.size()) +
           " (each held a number another component holds first, or one outside 1..32767).");
  return 0;
}

// The end of the file: nets, ties and links are known by their slots from
// now on, pins and their elements point at each other, numbers are marked.
int32_t FinishBoardAsciiImport() {
  ReaderState& r = *gReader;
  DesignRecord* g = r.design;
  std::vector<Handle> objects;
  // The bound on the count ends the walk should the list lead back into itself.
  for (Handle h = g->objectListHead; IsValidHandle(h) && objects.size() <= size_t(1 << 20);) {
    objects.push_back(h);
    h = HandleAs<DesignObject>(h)->next;
  }
  // Pin references the file gave and no tie took lead nowhere.
  for (Handle h : objects) {
    auto* o = HandleAs<DesignObject>(h);
    if (!IsValidHandle(o->elements)) continue;
    // The stored count and the size of the block may disagree; the smaller one keeps the loop
    // inside the block.
    int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
    auto* elements = HandleAs<DesignElement>(o->elements);
    // Runs before the loop over the nets, which writes the valid references afresh. In the other
    // order it would wipe them out.
    for (int32_t e = 0; e < count; ++e) elements[e].net = elements[e].tie = 0;
  }
  // The connection counts ask for the links of every tie: the index answers
  // each in a step where walking the links would make a big net quadratic.
  NetIndexScope scope;
  // Each trace's number is taken in the design's pool, so that a trace made
  // later gets one no trace holds; a number another trace took first, or one
  // out of range, is replaced by a free one once every number is marked.
  if (!IsValidHandle(g->linkNumberPool)) g->linkNumberPool = BitArrayNew(128);
  if (!IsValidHandle(g->linkNumberPool)) return NoMemory();
  // Traces waiting for a number are remembered by slots and not by pointers, which stay valid
  // until the numbers are handed out below.
  std::vector<std::pair<int32_t, int32_t>> renumbered;  // net and link slots
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    // The file's net number has served its purpose, as pins were matched when each net ended. From
    // here the slot is the net's number.
    net->ownIndex = uint32_t(n);
    ReserveNetNumber(net);
    int32_t t = 0;
    void* tp = nullptr;
    while (NextUsedElement(net->ties, &t, &tp)) {
      auto* tie = static_cast<TieRecord*>(tp);
      tie->ownIndex = uint32_t(t);
      // A connection that found no pin has the object 0 and stays without one.
      if (tie->kind != kTiePin || !tie->object) continue;
      if (DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element))) {
        // Completes the pair: the tie names its pin by handle and element, and the pin names net
        // and tie by slot.
        e->net = n;
        e->tie = t;
      }
    }
    int32_t l = 0;
    void* lp = nullptr;
    while (NextUsedElement(net->links, &l, &lp)) {
      auto* link = static_cast<LinkRecord*>(lp);
      link->ownIndex = uint32_t(l);
      // 0 is a legitimate state, a trace without a number, and is left as it is.
      if (link->reference == 0) continue;
      // The first trace with a number keeps it. Later holders, and the -1 that LinkNumber leaves
      // for a number out of range, go on the list.
      if (link->reference > 0 && !BitArrayTest(g->linkNumberPool, link->reference - 1)) {
        if (!BitArraySet(g->linkNumberPool, link->reference - 1)) return NoMemory();
      } else {
        renumbered.push_back({n, l});
      }
    }
    // A second walk over the ties, made after the links of this net have their final own indices.
    t = 0;
    while (NextUsedElement(net->ties, &t, nullptr)) UpdateTieConnections(net, t);
  }
  if (!renumbered.empty()) {
    DesignRecord* previous = gCurrentDesign;
    gCurrentDesign = g;  // the pool TakeLinkNumber takes from
    {
      LinkNumberRun run;
      for (const auto& [net, slot] : renumbered) {
        LinkRecord* link = GetNetLink(slot, GetNet(g->netStore, net));
        // Runs after the nets are done, so that a free number cannot collide with one that a trace
        // further on in the file holds.
        link->reference = TakeLinkNumber();
        // Past the last number a trace holds none, as a trace drawn there.
        if (link->reference == 0) BitSet(link->flags, kLinkUnnumberedBit);
      }
    }
    // Put back because TakeLinkNumber works on the current design, and this function should leave
    // that choice as it found it.
    gCurrentDesign = previous;
  }
  return NumberObjects(g, objects);
}

int32_t BoardAsciiActions(YaccRun& run, int32_t* values, int32_t rule) {
  // Runs when the parser has recognised a rule. values[0] is the value of the rule's last symbol,
  // values[-1] of the one before it, and so on; run.value becomes the value of the whole rule. A
  // result other than 0 ends the parse.
  ReaderState& r = *gReader;
  DesignRecord* g = r.design;
  switch (rule) {
    case kAsciiRuleFile:
      return FinishBoardAsciiImport();

    // Settings.
    case kAsciiRuleIgnoredWord:
      // The word has no use, but its slot must be freed: after four words kept this way the next
      // one would stop the parse.
      DropWord(values[0]);
      break;
    case kAsciiRuleCreated:
      // What follows "*CREATED:" is free text and may happen to spell a keyword.
      r.rawWord = true;
      break;
    case kAsciiRuleNumberSetting:
    case kAsciiRuleMenuValue:
    case kAsciiRulePrintValue:
    case kAsciiRuleColourSetting:
    case kAsciiRuleFlagSetting:
    case kAsciiRulePrintMirror:
      StoreDesignNumber(values[-1], values[0]);
      break;
    case kAsciiRulePointSetting:
    case kAsciiRulePrintOrigin: {
      // Taken before the field is looked up, so the slot is freed even if the token has no field.
      Point point = TakePoint(values[0]);
      if (const DesignField* field = FindDesignField(values[-1]))
        std::memcpy(reinterpret_cast<uint8_t*>(g) + field->offset, &point, sizeof point);
      break;
    }
    case kAsciiRuleSetSetting:
      if (const DesignField* field = FindDesignField(values[-1]))
        TakeSet32(reinterpret_cast<uint8_t*>(g) + field->offset);
      // Needed for the case where no field was found and TakeSet32 did not empty the list.
      r.numberCount = 0;
      break;
    case kAsciiRuleWindowFrame:
      g->windowFrame = TakeRect(values[0]);
      break;
    case kAsciiRulePlotCompensation:
      g->plotCompensation[0] = int16_t(values[-1]);
      g->plotCompensation[1] = int16_t(values[0]);
      break;
    case kAsciiRuleDefaultVia:
      // In "OD= 50 ID= 30" values[0] is 30, values[-1] is the ID= keyword and values[-2] is 50.
      g->defaultViaOD = int16_t(values[-2]);
      g->defaultViaID = int16_t(values[0]);
      break;
    case kAsciiRuleStatistics:
      DropRect(values[-1]);
      DropWord(values[0]);
      break;
    case kAsciiRuleFabricationTools:
      r.toolFamily = ToolFamily::fabrication;
      r.numberCount = 0;
      break;
    case kAsciiRuleCheckTools:
      r.toolFamily = ToolFamily::check;
      r.numberCount = 0;
      break;
    case kAsciiRuleToolName:
      ToolLine(values[-2], values[-1], values[0], false);
      break;
    case kAsciiRuleToolLayers:
      // The same three values as for a line with just a name, but each one place further back,
      // because the layer set is the last symbol here.
      ToolLine(values[-3], values[-2], values[-1], true);
      break;
    case kAsciiRuleOn:
      run.value = 1;
      break;
    case kAsciiRuleOff:
      run.value = 0;
      break;
    case kAsciiRuleLayerAttributes:
      // A row and not a set: the position gives the layer and the number its attribute, so the
      // first number belongs to entry 0.
      for (int32_t i = 0; i < r.numberCount && i < kDataLayerCount; ++i)
        g->layerAttributes[i] = int16_t(r.numbers[size_t(i)]);
      r.numberCount = 0;
      break;
    case kAsciiRuleViaStacks: {
      g->viaStackMarker = int16_t(values[-2]);
      int32_t count = values[0];
      if (count < 1 || count > kViaStackCount) {
        ReportIgnored("via stack count", count, "1..16");
        // A count outside the table becomes 1 after the report, so loops over the stacks stay
        // within bounds.
        count = 1;
      }
      g->viaStackCount = int16_t(count);
      break;
    }
    case kAsciiRuleViaStackDefinition: {
      int32_t i = values[-1];
      // Taken before the number is checked, so that a rejected definition frees its rectangle.
      Rect bounds = TakeRect(values[0]);
      if (i < 1 || i > kViaStackCount) {
        ReportIgnored("via stack", i, "1..16");
        r.viaStack = -1;
        break;
      }
      r.viaStack = i - 1;
      g->viaStackRects[i - 1] = bounds;
      // Slots start as empty, so layers that the definition does not list do not keep elements
      // from an earlier definition or from the new design's defaults.
      for (auto& e : g->viaStacks[i - 1]) e.kind = kNoElementKind;
      break;
    }
    case kAsciiRuleViaStackSlot:
      ViaStackSlot(values[-1]);
      break;
    case kAsciiRuleLayerLabels:
      r.labelFamily = LabelFamily::layers;
      break;
    case kAsciiRuleFabricationLabels:
      r.labelFamily = LabelFamily::fabrication;
      break;
    case kAsciiRuleCheckLabels:
      r.labelFamily = LabelFamily::check;
      break;
    case kAsciiRuleLabel:
      LabelLine(values[-1], values[0]);
      break;
    case kAsciiRuleLabelNumber:
      // Set after the label's number, so that a label such as "NO" or "OVAL" is read as a name.
      r.rawWord = true;
      break;
    case kAsciiRuleRouteLayers:
      TakeSet32(g->allowedTraceLayers);
      break;
    case kAsciiRuleColourPreferences:
      // Style values that come before the first LAYERCOLOR group heading go to entry 0, and a
      // rejected layer of an earlier group is forgotten.
      r.colourLayer = 0;
      break;
    case kAsciiRuleBlackWhiteMode:
      r.colourMode = 0;
      break;
    case kAsciiRuleColourMode:
      r.colourMode = 2;
      break;
    case kAsciiRuleStyleLayer:
      r.colourLayer = values[0];
      if (r.colourLayer < 0 || r.colourLayer > kDataLayerCount) {
        ReportIgnored("colour layer", r.colourLayer, "0..32");
        r.colourLayer = -1;
      }
      break;
    case kAsciiRuleStyleValue:
      StyleValue(values[-1], values[0]);
      break;
    case kAsciiRuleLabelBuffer:
      // The label buffer is raw data of the length given by the number. It is skipped in the
      // lexer, because reading it as tokens would end in a syntax error.
      r.lexer.SkipRawBytes(values[0]);
      break;

    // Components.
    case kAsciiRuleComponentStart:
      return ComponentStart(values[0]);
    case kAsciiRuleComponentEnd:
      return ComponentEnd();
    case kAsciiRuleObjectNumber:
      ObjectNumber(values[-1], values[0]);
      break;
    case kAsciiRuleObjectSet:
      if (DesignObject* o = CurrentObject()) {
        // The object's flags are a 16-bit set and its layers a 32-bit one; the keyword decides
        // which field, and so how many bits, are cleared and filled.
        if (values[-1] == kAsciiTokenOBJFLAGS)
          TakeSet16(o->flags);
        else
          TakeSet32(o->layers);
      }
      r.numberCount = 0;
      break;
    case kAsciiRuleObjectBounds: {
      Rect bounds = TakeRect(values[0]);
      if (DesignObject* o = CurrentObject()) o->bounds = bounds;
      break;
    }
    case kAsciiRuleObjectDatum: {
      Point datum = TakePoint(values[0]);
      if (DesignObject* o = CurrentObject()) o->datum = datum;
      break;
    }
    case kAsciiRuleObjectName:
      ObjectName(values[-1], values[0]);
      break;
    case kAsciiRuleSerialPairsStart:
      r.pairs.clear();
      break;
    case kAsciiRuleSerialPair:
      // The two numbers stand at values[-2] and values[0], with another symbol between them.
      r.pairs.push_back(uint32_t(values[-2]));
      r.pairs.push_back(uint32_t(values[0]));
      break;
    case kAsciiRuleSerialPairsEnd:
      return SerialPairsEnd();
    case kAsciiRuleElement:
      return AppendWorkingElement();
    case kAsciiRuleElementNumber:
      ElementNumber(values[-1], values[0]);
      break;
    case kAsciiRuleElementFlags:
      TakeSet16(r.element.flags);
      break;
    case kAsciiRuleElementPoint:
      r.element.point = TakePoint(values[0]);
      break;
    case kAsciiRuleElementBounds:
      r.element.bounds = TakeRect(values[0]);
      break;
    case kAsciiRulePinText:
      // Pin numbers and labels have no place in an element; the word is dropped and its slot
      // freed.
      DropWord(values[0]);
      break;

    // Nets.
    case kAsciiRuleNetStart:
      return NetStart(values[0]);
    case kAsciiRuleNetEnd:
      return NetEnd();
    case kAsciiRuleNetNumber:
      if (NetRecord* net = CurrentNet()) {
        if (values[-1] == kAsciiTokenABSINDX) net->absoluteIndex = uint32_t(values[0]);
        if (values[-1] == kAsciiTokenNETPRIORITY) net->priority = int16_t(values[0]);
        // Replaces the number NetStart stored. NetEnd builds the keys for the pin claims from
        // whichever came last.
        if (values[-1] == kAsciiTokenNETINDX) net->ownIndex = uint32_t(values[0]);
      }
      break;
    case kAsciiRuleNetName: {
      Str255 name;
      TakeWord(values[0], name);
      if (NetRecord* net = CurrentNet()) CopyNameMax17(name, net->name);
      break;
    }
    case kAsciiRuleNetSet:
      if (NetRecord* net = CurrentNet()) {
        if (values[-1] == kAsciiTokenNETFLAGS)
          TakeSet16(net->flags);
        else
          TakeSet32(net->layers);
      }
      r.numberCount = 0;
      break;
    case kAsciiRuleNetBounds: {
      Rect bounds = TakeRect(values[0]);
      if (NetRecord* net = CurrentNet()) net->bounds = bounds;
      break;
    }
    case kAsciiRuleTieStart: {
      NetRecord* net = CurrentNet();
      TieRecord* tie = net ? InitTieRecord(net->ties) : nullptr;
      if (!tie) return NoMemory();
      // InitTieRecord leaves the slot in ownIndex. It has to be taken now, because VIAREF=
      // overwrites that field with the file's index.
      r.tie = int32_t(tie->ownIndex);
      tie->tempReference = uint32_t(values[0]);
      break;
    }
    case kAsciiRulePinTie:
      if (TieRecord* tie = CurrentTie()) tie->kind = kTiePin;
      break;
    case kAsciiRuleViaTie:
      if (TieRecord* tie = CurrentTie()) tie->kind = kTieVia;
      break;
    case kAsciiRuleTieNumber:
      TieNumber(values[-1], values[0]);
      break;
    case kAsciiRuleTiePoint: {
      Point point = TakePoint(values[0]);
      if (TieRecord* tie = CurrentTie()) tie->point = point;
      break;
    }
    case kAsciiRuleTieSet:
      TieSet(values[-1]);
      break;
    case kAsciiRuleLinkStart: {
      NetRecord* net = CurrentNet();
      LinkRecord* link = net ? InitLinkRecord(net->links) : nullptr;
      if (!link) return NoMemory();
      // As for ties, the slot is noted before LNKINDEX overwrites ownIndex.
      r.link = int32_t(link->ownIndex);
      break;
    }
    case kAsciiRuleLinkNumber:
      LinkNumber(values[-1], values[0]);
      break;
    case kAsciiRuleLinkFlagRow:
      // The numbers of this row are read and dropped, so they change nothing in the link.
      r.numberCount = 0;
      break;
    case kAsciiRuleLinkVertex: {
      Point point = TakePoint(values[0]);
      // Also tells VertexValue which end the following W:, L: and F: belong to.
      r.vertexAtEnd = values[-1] == kAsciiTokenENDPT;
      if (LinkRecord* link = CurrentLink()) (r.vertexAtEnd ? link->endPoint : link->startPoint) = point;
      break;
    }
    case kAsciiRuleVertexValue:
      VertexValue(values[-1], values[0]);
      break;
    case kAsciiRuleLinkBounds: {
      Rect bounds = TakeRect(values[0]);
      if (LinkRecord* link = CurrentLink()) link->bounds = bounds;
      break;
    }
    case kAsciiRuleCornersStart:
      CornersStart();
      break;
    case kAsciiRuleCorner:
      CornerEnd();
      break;
    case kAsciiRuleCornerValue:
      // Stored as read; CornerEnd checks width and layer when the corner is complete.
      if (values[-1] == kAsciiTokenW) r.corner.track.width = int16_t(values[0]);
      if (values[-1] == kAsciiTokenL) r.corner.track.layer = int16_t(values[0]);
      if (values[-1] == kAsciiTokenF) r.corner.track.flags = int16_t(values[0]);
      break;
    case kAsciiRuleCornerPoint:
      r.corner.point = TakePoint(values[0]);
      break;
    case kAsciiRuleCornersEnd:
      return CornersEnd();

    // Texts and styles.
    case kAsciiRuleTextStart:
      return TextStart();
    case kAsciiRuleTextGroup:
      TextGroup(values[-1]);
      break;
    case kAsciiRuleTextBounds: {
      Rect bounds = TakeRect(values[0]);
      if (r.text) r.text->stored.bounds = bounds;
      break;
    }
    case kAsciiRuleTextNumber:
      TextNumber(values[-1], values[0]);
      break;
    case kAsciiRuleTextNoType:
      break;
    case kAsciiRuleTextType:
      for (const auto& type : ascii_format::kTextTypes)
        if (type.token == values[0] && r.text) r.text->stored.pinNode = type.node;
      break;
    case kAsciiRuleTextFlag:
      for (const auto& flag : ascii_format::kTextFlags)
        if (flag.token == values[0] && r.text) SetTextFlag(r.text, flag.bit, true);
      break;
    case kAsciiRuleTextRotation:
      // The two flags add up: 90 sets the first, 180 the second, 270 both. Other angles set
      // neither, and the text stays unrotated.
      if (r.text && (values[0] == 90 || values[0] == 270)) SetTextFlag(r.text, kTextRot90, true);
      if (r.text && (values[0] == 180 || values[0] == 270)) SetTextFlag(r.text, kTextRot180, true);
      break;
    case kAsciiRuleTextStyleRecord:
      return TextStyleRecord(values[-3], values[-2], values[-1]);
    case kAsciiRuleStyleNumber:
      // The font name follows, and it may be spelled like a keyword. The faces are cleared at the
      // same time, before the names of this style's faces arrive.
      r.rawWord = true;
      r.faceBits = 0;
      break;
    case kAsciiRuleFace:
      for (const auto& face : ascii_format::kFaces)
        if (face.token == values[0]) r.faceBits = int16_t(r.faceBits | face.face);
      break;

    // Values.
    case kAsciiRulePoint: {
      int32_t slot = TakeSlot(&r.pointMask);
      // h and v stand at values[-3] and values[-1]; the symbols between and after them carry no
      // value of interest.
      r.points[size_t(slot)] = PointValue{values[-3], values[-1]};
      run.value = slot;
      break;
    }
    case kAsciiRuleRect: {
      int32_t slot = TakeSlot(&r.rectMask);
      PointValue a = r.points[size_t(SlotIndex(values[-1]))];
      PointValue b = r.points[size_t(SlotIndex(values[0]))];
      // The corners are copied into the rectangle and their two slots given back. Without this,
      // two rectangles would use up the four point slots and the third would stop the parse.
      FreeSlot(&r.pointMask, values[-1]);
      FreeSlot(&r.pointMask, values[0]);
      r.rects[size_t(slot)] = RectValue{a, b};
      run.value = slot;
      break;
    }
    case kAsciiRuleSetFirst:
    case kAsciiRuleRowFirst:
    case kAsciiRuleSetNext:
    case kAsciiRuleRowNext:
      ListNumber(values[0]);
      break;
    case kAsciiRuleYes:
      run.value = 1;
      break;
    case kAsciiRuleNo:
      run.value = 0;
      break;
    case kAsciiRuleWord: {
      int32_t slot = TakeSlot(&r.nameMask);
      // Text() is the lexer's latest token, so this rule must be reduced before the parser reads
      // another one; otherwise the slot would receive the following token's text.
      std::string_view word = r.lexer.Text();
      r.names[size_t(slot)][0] = uint8_t(word.size());
      // A slot has 256 bytes, the length byte and 255 characters, and the lexer's text buffer
      // keeps words within that.
      std::memcpy(r.names[size_t(slot)] + 1, word.data(), word.size());
      run.value = slot;
      break;
    }
    default:
      break;
  }
  // Reached by the rules that do not return a helper's code; it carries a failure such as a
  // missing slot on to the parser.
  return r.abort ? kErrCancelled : 0;
}

// ---- The parse ----------------------------------------------------------------------------------

bool RunParse(const AsciiInput& input, AsciiErrorProc errorProc, int32_t unitParameter, DesignRecord* design,
              const FSSpec* spec = nullptr) {
  if (!design) return false;
  // Every object's name, reference and footprint is interned in the label
  // pool: searched through an index, not through all the pool's bytes.
  StringPoolIndexing indexing;
  // Done before and after the parse, so that an answer given for one batch of messages does not
  // carry over into another.
  if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
  InitTextStyles();
  // Allocated without throwing, because a lack of memory here is reported by returning false and
  // nothing has been changed yet that would need undoing.
  auto* state = new (std::nothrow) ReaderState;
  if (!state) {
    if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
    return false;
  }
  // Both globals are saved before they are set, so the caller finds its own design current again
  // after the parse, whether it worked or not.
  ReaderState* outer = gReader;
  DesignRecord* previous = gCurrentDesign;
  gReader = state;
  gCurrentDesign = design;
  state->design = design;
  state->errorProc = errorProc;
  state->unitParameter = unitParameter;
  if (spec) state->fileName = FSSpecName(*spec);
  // The lexer gets pointers into the state, among them the abort flag as its stop signal: setting
  // it in an action also ends the reading of tokens.
  state->lexer.Start(input, {.buffer = state->buffer,
                             .bufferSize = kReadBufferSize,
                             .text = state->word,
                             .textSize = kWordMax + 1,
                             .backslashEscapes = true,
                             .errorProc = errorProc,
                             .stop = &state->abort});
  // The table must exist before the appender below is tied to it. If either cannot be made the
  // parse still begins, and a component with serial pairs then ends it with kErrNoMemory.
  if (!design->masterReferenceTable) design->masterReferenceTable = NewMasterReferenceTable();
  if (ElementArray table = design->masterReferenceTable)
    state->references.reset(new (std::nothrow) MasterReferenceAppender(table));

  // Starts as a failure, so that an error raised before YaccParse returns cannot look like
  // success.
  int32_t result = 1;
  OSErr raised = 0;
  try {
    // Two kinds of failure are caught: the frame turns raised error codes into a return value, and
    // the catch below handles the exceptions of the standard containers. Either way the code after
    // it runs and restores the globals.
    raised = ArmFailureFrame([&] {
      result = YaccParse(state->run, &gAsciiTables, AsciiLoadTables, BoardAsciiLexer, ReportBoardAsciiError,
                         BoardAsciiActions);
    });
  } catch (const std::bad_alloc&) {
    raised = kErrNoMemory;
  }
  // The three conditions are independent: the parser's own result, a raised failure, and an abort
  // requested by the lexer's side or by an action.
  bool ok = result == 0 && !raised && !state->abort;

  // The design's default style: the program's default of size 90.
  if (TextStyle* fresh = NewTextStyle(design->pool, DefaultTextStyle())) {
    // Done after a failed parse as well. The old default can be disposed of because texts point at
    // nodes of the list and not at the default style itself.
    SetTextStyleSize(fresh, 90);
    if (design->defaultStyle) DisposeTextStyle(design->defaultStyle);
    design->defaultStyle = fresh;
  }
  // The reader's state goes first, while its design is still current; then the former reader and
  // design are put back.
  delete state;
  gReader = outer;
  gCurrentDesign = previous;
  if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
  return ok;
}

void ShowErrorCode(OSErr code) {
  if (gDatabaseHooks.shell.showErrorCodeAlert) gDatabaseHooks.shell.showErrorCodeAlert(code);
}

void ShowStatus(const char* message) {
  if (!gDatabaseHooks.shell.showStatusNote) return;
  // Null is passed on as null and not converted; Import uses it when a phase is over.
  if (!message) {
    gDatabaseHooks.shell.showStatusNote(nullptr);
    return;
  }
  Str255 text;
  CToPStr(message, text);
  gDatabaseHooks.shell.showStatusNote(text);
}

// ---- Validation after an import -----------------------------------------------------------------

std::vector<Handle> ObjectHandles(DesignRecord* g) {
  // Collects the handles first, so that callers may allocate while going through them. The bound
  // ends the walk if the list leads back into itself.
  std::vector<Handle> objects;
  for (Handle h = g->objectListHead; IsValidHandle(h) && objects.size() <= size_t(1 << 20);) {
    objects.push_back(h);
    h = HandleAs<DesignObject>(h)->next;
  }
  return objects;
}

int32_t UsableElements(const DesignObject* o) {
  // A component with an elementCount of 10 and a block that holds 6 gives 6. A negative count or a
  // missing block gives 0.
  return IsValidHandle(o->elements)
             ? std::max(0, std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize))
             : 0;
}

// Every object's layer set from its elements; their union is the design's.
void UpdateAllObjectLayerSets(DesignRecord* g) {
  uint32_t all = 0;
  for (Handle h : ObjectHandles(g)) {
    auto* o = HandleAs<DesignObject>(h);
    // A component without usable elements keeps the set it was read with, and that set still
    // counts in the union below.
    if (int32_t count = UsableElements(o))
      StoreLayerSet(o->layers, ElementLayerSet(HandleAs<DesignElement>(o->elements), count));
    all |= LoadLayerSet(o->layers);
  }
  StoreLayerSet(g->objectLayerSet, all);
}

// Object flags 7 and 2 from the elements, and a master reference for every
// object without one.
void EnsureObjectMasterReferences(DesignRecord* g) {
  MasterReferenceAppender references(g->masterReferenceTable);
  for (Handle h : ObjectHandles(g)) {
    auto* o = HandleAs<DesignObject>(h);
    // elements is null when the count is 0, so the tests below look at the count before they touch
    // elements[0].
    int32_t count = UsableElements(o);
    auto* elements = count ? HandleAs<DesignElement>(o->elements) : nullptr;
    bool layered = false;
    for (int32_t e = 0; e < count; ++e) layered = layered || IsElementLayered(elements[e].kind);
    // Flag 7 from the file survives just on a component whose first element is a rectangle or oval
    // frame and which has no layered element; otherwise it is cleared. It is not set here.
    if (count == 0 || layered || (elements[0].kind != kRectFrameKind && elements[0].kind != kOvalFrameKind))
      BitClr(o->flags, 7);
    BitPut(o->flags, 2, !layered);
    if (o->serialIndex == 0) {
      // The serial is counted down before use, so components get different pairs: from 1000 the
      // first gets 999 and the next 998. The design keeps the lowered value for later references.
      uint32_t pair[2] = {g->designSerial, --g->masterReferenceSerial};
      int32_t index = references.Add(pair, 1);
      // Goes through the handle again, since adding to the table may have moved the component.
      HandleAs<DesignObject>(h)->serialIndex = index;
    }
  }
}

// Settings read from a file are kept within the ranges the editor relies on.
void RepairSettings(DesignRecord* g) {
  // A scale of 0 becomes 2 and one of 250 becomes 100; the drawing scale is then set from the
  // corrected value, so this line must stay ahead of the next.
  g->viewScale = std::clamp<int16_t>(g->viewScale, 2, 100);
  DrawFields(g)->currentScale = g->viewScale;
  g->windowSettings.customScale = std::clamp<int32_t>(g->windowSettings.customScale, 2, 100);
  if (g->defaultViaLayer < 1 || g->defaultViaLayer > 32) g->defaultViaLayer = 2;
  // A marker other than 0 means the design has its own via stacks, and only their count is put
  // right. With a marker of 0 the shell fills in the stacks instead.
  if (g->viaStackMarker != 0 && (g->viaStackCount < 1 || g->viaStackCount > kViaStackCount)) g->viaStackCount = 1;
  if (g->viaStackMarker == 0 && gDatabaseHooks.shell.initViaStacks) gDatabaseHooks.shell.initViaStacks(g);
  // Comes last, so the shell's check sees the values already corrected above.
  if (gDatabaseHooks.shell.validateDesignSettings) gDatabaseHooks.shell.validateDesignSettings(g);
}

OSErr Import(const AsciiInput& input, const FSSpec* spec) {
  // Kept for the ways out that fail: each of them makes this design current again.
  DesignRecord* previous = gCurrentDesign;
  Str255 name;
  name[0] = 0;
  if (spec) {
    char base[256];
    PToCStr(spec->name, base);
    // The design is named after the file without its suffix; without a file specification the name
    // stays empty.
    StripFileSuffix(".ASC", base);
    CToPStr(base, name);
  }
  DesignRecord* g = gDatabaseHooks.shell.newDesignRecord ? gDatabaseHooks.shell.newDesignRecord(name) : nullptr;
  if (!g) {
    gCurrentDesign = previous;
    ShowErrorAlertText("Memory Allocation problem. Possible memory shortage.");
    return kErrNoMemory;
  }
  gCurrentDesign = g;
  // The current net and link are slots in the design worked on before and would mean something
  // else in the new one.
  SetCurrentNetLink(0, 0);
  // The new design's own styles are removed so that StyleList makes the list during the parse.
  // This is what lets TextStyleRecord recognise the file's first style.
  if (g->textStyles) DisposeTextStyleList(g->textStyles);
  g->textStyles = nullptr;
  if (g->defaultStyle) DisposeTextStyle(g->defaultStyle);
  g->defaultStyle = nullptr;

  ShowStatus("Processing ASCII data input.");
  bool ok = RunParse(input, gDatabaseHooks.shell.showErrorCodeAlert, 1000, g, spec);
  if (!ok) {
    LogSessionMessageC("Parse Failure... unable to decode the selected file.", 0);
    ShowStatus(nullptr);
    // Disposes of the half-read design while it is still current and restores the former one
    // afterwards.
    if (gDatabaseHooks.shell.disposeDesign) gDatabaseHooks.shell.disposeDesign(g);
    gCurrentDesign = previous;
    return kErrCancelled;
  }
  gCurrentDesign = g;
  // The design has no file of its own until it is saved; its first save
  // proposes the source's name with ".QBD" in the source's folder.
  const bool version816 = g->fileVersion == kOldestDesignFileVersion;
  // The flag was worked out from the version in the file and also picks the suffix of the proposed
  // name, so both uses rest on a test made before fileVersion is overwritten below.
  if (version816) RemapLayersVersion816(&g->layerDisplayTable);
  if (spec) {
    FSSpec proposal;
    ImportedDesignProposal(spec, ".ASC", version816 ? "(2_5)" : nullptr, &proposal);
    SetDesignSaveProposal(g, &proposal);
  }
  // From here the design counts as one of the present version, as its layers were converted above
  // where needed.
  g->fileVersion = kDesignFileVersion;
  g->storedSize = kStoredDesignSize;
  BitSet(g->designFlags, 0);  // the window's document is changed

  ShowStatus("Validating ASCII Database");
  // Validation may raise a failure; the frame turns it into a code, so the design can be disposed
  // of below.
  OSErr code = ArmFailureFrame([&] { ValidateBoardAsciiDesign(g); });
  SetCurrentNetLink(0, 0);
  ShowStatus(nullptr);
  // A file with neither texts nor styles leaves no list behind, and the rest of the program gets
  // an empty one.
  if (!g->textStyles) g->textStyles = NewTextStyleList(g->pool);
  if (!g->defaultStyle) {
    g->defaultStyle = NewTextStyle(g->pool, DefaultTextStyle());
    if (g->defaultStyle) SetTextStyleSize(g->defaultStyle, 90);
  }
  if (code || !g->textStyles || !g->defaultStyle) {
    // A cancelled validation is not shown as an error; a missing style without a code is shown as
    // lack of memory.
    if (code != kErrCancelled) ShowErrorCode(code ? code : kErrNoMemory);
    if (gDatabaseHooks.shell.disposeDesign) gDatabaseHooks.shell.disposeDesign(g);
    gCurrentDesign = previous;
    return kErrCancelled;
  }
  return noErr;
}

}  // namespace

// ---- Interface ----------------------------------------------------------------------------------

bool ParseBoardAscii(const FSSpec* spec, AsciiErrorProc errorProc, int32_t unitParameter, DesignRecord* design) {
  if (!spec || !design) return false;
  int16_t file = 0;
  // A file that cannot be opened is passed to the caller's routine and leaves the design
  // untouched.
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  if (err) {
    if (errorProc) errorProc(err);
    return false;
  }
  AsciiInput input;
  input.file = file;
  bool ok = RunParse(input, errorProc, unitParameter, design, spec);
  // Reached after a failed parse too, as RunParse returns its failures instead of throwing them
  // on.
  FSClose(file);
  return ok;
}

bool ParseBoardAsciiBytes(const void* bytes, int32_t length, AsciiErrorProc errorProc, DesignRecord* design) {
  AsciiInput input;
  input.bytes = static_cast<const uint8_t*>(bytes);
  // A null pointer or a negative length is read as empty input, so the length and the pointer
  // cannot disagree.
  input.length = bytes ? std::max(0, length) : 0;
  return RunParse(input, errorProc, 1000, design);
}

OSErr ImportBoardAscii(const FSSpec* spec) {
  if (!spec) return kErrInvalidParameter;
  int16_t file = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  if (err) {
    // Unlike ParseBoardAscii, which leaves the telling to its caller, this shows the error itself
    // and answers kErrCancelled, the code for "already reported".
    ShowErrorCode(err);
    LogSessionMessageC("Parse Failure... unable to decode the selected file.", 0);
    return kErrCancelled;
  }
  AsciiInput input;
  input.file = file;
  OSErr result = Import(input, spec);
  // The file stays open for the whole import, validation included, and is closed whatever the
  // result.
  FSClose(file);
  return result;
}

OSErr ImportBoardAsciiBytes(const void* bytes, int32_t length, const FSSpec* spec) {
  AsciiInput input;
  input.bytes = static_cast<const uint8_t*>(bytes);
  // Same rule as in ParseBoardAsciiBytes: no bytes means a length of 0.
  input.length = bytes ? std::max(0, length) : 0;
  return Import(input, spec);
}

void ValidateBoardAsciiDesign(DesignRecord* g) {
  if (!g) return;
  // The net check and the rebuilding calls below take no design, so they work on the current one.
  // It stays current afterwards; callers that need another one back must restore it.
  gCurrentDesign = g;
  CheckAllNets();
  RebuildNetNumbers();
  // The layer sets and master references come from the elements alone, and RepairSettings runs at
  // the end, after the steps that rebuild the design's tables.
  UpdateAllObjectLayerSets(g);
  EnsureObjectMasterReferences(g);
  RebuildTextLayerSet();
  MarkToolingObjects(g);
  RepairSettings(g);
}

bool IsBoardAsciiFile(const FSSpec* spec) {
  if (!spec) return false;
  int16_t file = 0;
  if (FSpOpenDF(spec, fsRdPerm, &file)) return false;
  // An unreadable file is left to the design reader, which tells why.
  char bytes[kSniffedHeadBytes];
  // Goes in as the size of the buffer and comes back as the bytes read, so a file shorter than the
  // buffer is searched just as far as it goes.
  int32_t count = sizeof bytes;
  FSRead(file, &count, bytes);
  FSClose(file);
  // A failed read leaves few or no bytes, and the answer is then false.
  return HeadBytesHoldKeyword(bytes, size_t(std::max(0, count)), kAsciiHeaderKeyword);
}

std::string NotABoardFileCause(const FSSpec* spec) {
  // The cause is read off the file's first bytes; the name and type of the file play no part.
  switch (ClassifyFileTextHead(spec)) {
    case TextHead::kEmpty:
      return "It is empty.";
    case TextHead::kText:
      return std::string("It holds text but is not an ASCII board database, which begins with \"") +
             kAsciiHeaderKeyword + "\".";
    case TextHead::kUtf16:
      return "It holds UTF-16 text; an ASCII board database is written in single bytes.";
    case TextHead::kOther:
      break;
  }
  // An empty cause tells the caller to go on and try the file as a design.
  return "";
}
