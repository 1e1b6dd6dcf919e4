// Tables of the ASCII board database that its writer and reader share: the
// custom menu values of the window settings, the text types and the text
// flags, with their keywords and tokens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AsciiTables.h"
#include "board/database/records/DesignSettings.h"
#include "board/database/records/TextRecord.h"

namespace ascii_format {

// A custom menu value: a 32-bit field of the window settings. lineEnd marks
// the last value of a line as the writer lays them out.
struct MenuField {
  // Written with its "=", since the reader compares the whole word: "MNUVIEW" without it would not
  // match.
  const char* keyword;
  int32_t token;
  int32_t offset;  // within WindowSettings
  bool lineEnd;
};

// The extra argument is a byte offset into an array field: customPadWidth with 4 names its second
// 32-bit value. The token name is pasted onto kAsciiToken, so an entry whose token has no constant
// fails to compile.
#define QUORL_MENU(keyword, token, field, extra, lineEnd) \
  MenuField { keyword, kAsciiToken##token, int32_t(offsetof(WindowSettings, field) + (extra)), lineEnd }
// The reader searches this table by token when kDesignFields has no match and stores four bytes at
// the offset, so an entry must name a 32-bit field. Entries form runs closed by a true lineEnd;
// when one is moved or inserted, check the flags of its neighbours too.
inline constexpr MenuField kMenuFields[] = {
    QUORL_MENU("MNUPGRID=", MNUPGRID, customPlaceGrid, 0, true),
    QUORL_MENU("MNUTGRID=", MNUTGRID, customTraceGrid, 0, true),
    QUORL_MENU("MNUPADODS1=", MNUPADODS1, customPadWidth, 0, false),
    QUORL_MENU("MNUPADODS2=", MNUPADODS2, customPadWidth, 4, true),
    QUORL_MENU("MNULINE1=", MNULINE1, customLineWidth, 0, false),
    QUORL_MENU("MNULINE2=", MNULINE2, customLineWidth, 4, true),
    QUORL_MENU("MNUHOLE1=", MNUHOLE1, customHoleSize, 0, false),
    QUORL_MENU("MNUHOLE2=", MNUHOLE2, customHoleSize, 4, true),
    QUORL_MENU("MNUTOSRAD=", MNUTOSRAD, toRadius, 0, false),
    QUORL_MENU("MNUTOSPINS=", MNUTOSPINS, toLeads, 0, false),
    QUORL_MENU("MNUTOSANGLESTART=", MNUTOSANGLESTART, toStartAngle, 0, false),
    QUORL_MENU("MNUTOSSTEPANG=", MNUTOSSTEPANG, toStepAngle, 0, true),
    QUORL_MENU("MNUICSPINPRS=", MNUICSPINPRS, icPins, 0, false),
    QUORL_MENU("MNUICSPADWD=", MNUICSPADWD, icPadWidth, 0, false),
    QUORL_MENU("MNUICSROWSPC=", MNUICSROWSPC, icRowSpacing, 0, false),
    QUORL_MENU("MNUICSPADLGTH=", MNUICSPADLGTH, unshownValues, 0, false),
    QUORL_MENU("MNUICSPIN2PIN=", MNUICSPIN2PIN, unshownValues, 4, false),
    QUORL_MENU("MNUICSPAD2PAD=", MNUICSPAD2PAD, icPadSpace, 0, true),
    QUORL_MENU("MNUSOICPINS=", MNUSOICPINS, soicPins, 0, false),
    QUORL_MENU("MNUSOICPADWD=", MNUSOICPADWD, soicPadWidth, 0, false),
    QUORL_MENU("MNUSOICROWSPC=", MNUSOICROWSPC, soicRowSpacing, 0, false),
    QUORL_MENU("MNUSOICPADLGTH=", MNUSOICPADLGTH, unshownValues, 8, false),
    QUORL_MENU("MNUSOICPAD2PAD=", MNUSOICPAD2PAD, soicPadSpace, 0, true),
    QUORL_MENU("MNUSMTPAIR1W=", MNUSMTPAIR1W, customSmtPadWidth, 0, false),
    QUORL_MENU("MNUSMTPAIR1L=", MNUSMTPAIR1L, customSmtPadLength, 0, false),
    QUORL_MENU("MNUSMTPAIR1SPC=", MNUSMTPAIR1SPC, customSmtPadSpace, 0, true),
    QUORL_MENU("MNUSMTPAIR2W=", MNUSMTPAIR2W, customSmtPadWidth, 4, false),
    QUORL_MENU("MNUSMTPAIR2L=", MNUSMTPAIR2L, customSmtPadLength, 4, false),
    QUORL_MENU("MNUSMTPAIR2SPC=", MNUSMTPAIR2SPC, customSmtPadSpace, 4, true),
    QUORL_MENU("MNUGENSPACE1=", MNUGENSPACE1, customSpacing, 0, true),
    QUORL_MENU("MNUGENSPACE2=", MNUGENSPACE2, customSpacing, 4, true),
    QUORL_MENU("MNUTEXTSIZE=", MNUTEXTSIZE, customTextSize, 0, true),
    QUORL_MENU("MNUVIEW=", MNUVIEW, customScale, 0, true),
};
#undef QUORL_MENU
// Catches an entry dropped or added by accident. A new menu value also needs its keyword in the
// reader's kKeywordList, or its text stays a plain word.
static_assert(sizeof(kMenuFields) / sizeof(kMenuFields[0]) == 33);

// Text types (the negative node field -1 .. -6).
struct TextTypeName {
  // Goes into the text's pinNode, the same field that holds a pin number from 0 up, so the sign
  // tells a type from a pin.
  int16_t node;
  const char* keyword;
  int32_t token;
};
// NETNAME= also introduces the name of a net, and OBJATTRIB is a text flag as well; the grammar
// rule being reduced, not the token, decides which meaning applies.
inline constexpr TextTypeName kTextTypes[] = {
    {kTextRefDes, "OBJREFDESFLG", kAsciiTokenOBJREFDESFLG},
    {kTextAttribute, "OBJATTRIB", kAsciiTokenOBJATTRIB},
    {kTextFreeDrawing, "FREEDWGTEXT", kAsciiTokenFREEDWGTEXT},
    {kTextObjectName, "OBJNAMETYP", kAsciiTokenOBJNAMETYP},
    {kTextNetName, "NETNAME=", kAsciiTokenNETNAME},
    {kTextFootprint, "FTPRNTDEF", kAsciiTokenFTPRNTDEF},
};

// Text flags written by name (bits 5 and 6 are written as "ROT=").
struct TextFlagName {
  // Handed to SetTextFlag as it stands; the reader sets the flags a text names and leaves the
  // others alone.
  int32_t bit;
  const char* keyword;
  int32_t token;
};
inline constexpr TextFlagName kTextFlags[] = {
    {kTextSelected, "SELECTED", kAsciiTokenSELECTED},         {kTextNodeAttrib, "NODEATTRIB", kAsciiTokenNODEATTRIB},
    {kTextNotVisible, "NOTVISIBLE", kAsciiTokenNOTVISIBLE},   {kTextObjAttrib, "OBJATTRIB", kAsciiTokenOBJATTRIB},
    {kTextVertical, "VERTTXT", kAsciiTokenVERTTXT},           {kTextSelected2, "SELECTED2", kAsciiTokenSELECTED2},
    {kTextDrawLeft, "DRAWTEXTLEFT", kAsciiTokenDRAWTEXTLEFT}, {kTextVector, "VECTTEXT", kAsciiTokenVECTTEXT},
};

// Face names of text styles.
struct FaceName {
  // A mask, not a bit number: the reader ORs the faces of one style together, so BOLD followed by
  // ITALIC gives both.
  int16_t face;
  const char* keyword;
  int32_t token;
};
inline constexpr FaceName kFaces[] = {
    {kFaceBold, "BOLD", kAsciiTokenBOLD},
    {kFaceItalic, "ITALIC", kAsciiTokenITALIC},
    {kFaceUnderline, "UNDERLINE", kAsciiTokenUNDERLINE},
    {kFaceOutline, "OUTLINE", kAsciiTokenOUTLINE},
    {kFaceShadow, "SHADOW", kAsciiTokenSHADOW},
};

}  // namespace ascii_format
