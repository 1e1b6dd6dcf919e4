/* The ASCII board database: keyword records in any order, ended by "*END".
   Tokens are the keywords (each its own token; the lexer leaves the token's
   number as its value), NUMBER (its value), WORD (a quoted string or a word
   that is no keyword; its text waits in the lexer's word buffer) and the
   characters '[', ']' and ','. Keywords of the table that no rule takes come
   as UNUSED, a syntax error wherever it appears.

   Rules that only group keywords carry no name: they hand the keyword's token
   number up, and the action of the rule that takes the value looks the
   keyword up in the reader's field tables. A word, point or rectangle is the
   number of the reader's slot that holds it.

   Three rules reduce right after a keyword or number so that their actions
   run before the lexer reads on: the raw-word switch after "*CREATED:", a
   label number and a style number, and the skip of the label bytes after
   "*LABELBUF" n. */

%token NUMBER WORD UNUSED
%token LAYOUT "*QUORL_LAMINA_LAYOUT" END "*END" NOTE "*NOTE" START "*START"
%token ASCIIVERS "*ASCIIVERS" USER "*USER" COMMENT "*COMMENT" CREATED "*CREATED:"
%token DOCVERSION "*DOCVERSION" DOCSERNUM "*DOCSERNUM" DOCFILEVERSION "*DOCFILEVERSION"
%token WINDOWFRAME "*WINDOWFRAME" DEFAULTLINE "*DEFAULTLINE" GRIDSNAP "*GRIDSNAP"
%token DRAWGRID "*DRAWGRID" DRAWRULE "*DRAWRULE" USEPLACEGRID "*USEPLACEGRID"
%token TGRIDINTERVAL "*TGRIDINTERVAL" PGRIDINTERVAL "*PGRIDINTERVAL"
%token SETVECTORFONT "*SETVECTORFONT" PLOTORIGINXY "*PLOTORIGINXY" PLOTCOMPXY "*PLOTCOMPXY"
%token DEFAULTVIA "*DEFAULTVIA" OD "OD=" ID "ID=" GRIDLINETYPE "*GRIDLINETYPE"
%token CUSTOMMENU "*CUSTOMMENU" MASKGAP "*MASKGAP"
%token MNUPGRID "MNUPGRID=" MNUTGRID "MNUTGRID=" MNUPADODS1 "MNUPADODS1="
%token MNUPADODS2 "MNUPADODS2=" MNULINE1 "MNULINE1=" MNULINE2 "MNULINE2="
%token MNUHOLE1 "MNUHOLE1=" MNUHOLE2 "MNUHOLE2=" MNUTOSRAD "MNUTOSRAD="
%token MNUTOSPINS "MNUTOSPINS=" MNUTOSANGLESTART "MNUTOSANGLESTART="
%token MNUTOSSTEPANG "MNUTOSSTEPANG=" MNUICSPINPRS "MNUICSPINPRS=" MNUICSPADWD "MNUICSPADWD="
%token MNUICSROWSPC "MNUICSROWSPC=" MNUICSPADLGTH "MNUICSPADLGTH="
%token MNUICSPIN2PIN "MNUICSPIN2PIN=" MNUICSPAD2PAD "MNUICSPAD2PAD=" MNUSOICPINS "MNUSOICPINS="
%token MNUSOICPADWD "MNUSOICPADWD=" MNUSOICROWSPC "MNUSOICROWSPC="
%token MNUSOICPADLGTH "MNUSOICPADLGTH=" MNUSOICPAD2PAD "MNUSOICPAD2PAD="
%token MNUSMTPAIR1W "MNUSMTPAIR1W=" MNUSMTPAIR1L "MNUSMTPAIR1L=" MNUSMTPAIR1SPC "MNUSMTPAIR1SPC="
%token MNUSMTPAIR2W "MNUSMTPAIR2W=" MNUSMTPAIR2L "MNUSMTPAIR2L=" MNUSMTPAIR2SPC "MNUSMTPAIR2SPC="
%token MNUGENSPACE1 "MNUGENSPACE1=" MNUGENSPACE2 "MNUGENSPACE2=" MNUTEXTSIZE "MNUTEXTSIZE="
%token MNUVIEW "MNUVIEW="
%token PRINTPREFS "*PRINTPREFS" SCALE "SCALE=" PRINTERTYPE "PRINTERTYPE=" ORIGIN "ORIGIN="
%token MIRRORH "MIRRORH=" PRINTMODE "PRINTMODE=" SHTTYPE "SHTTYPE=" HSIZE "HSIZE=" VSIZE "VSIZE="
%token PPANEORIGINXY "*PPANEORIGINXY" PPANESCALE "*PPANESCALE"
%token MINLAND "*MINLAND=" LAYERTXTFLAGS "*LAYERTXTFLAGS" DEFAULTVIALAYER "*DEFAULTVIALAYER"
%token LAYEROBJFLAGS "*LAYEROBJFLAGS" LAYERNETFLAGS "*LAYERNETFLAGS"
%token LAYERVISFLAGS "*LAYERVISFLAGS" LAYERVIS2FLAGS "*LAYERVIS2FLAGS"
%token DRAWLAYERSMODE "*DRAWLAYERSMODE" DRAWDATUMXY "DRAWDATUMXY:" DATUM1XY "DATUM1XY:"
%token DATUM2XY "DATUM2XY:" DATUM3XY "DATUM3XY:"
%token STATS "*STATS" INDEXSERNUM "*INDEXSERNUM" FABTOOLS "*FABTOOLS" CHKTOOLS "*CHKTOOLS"
%token LAYERATTRIB "*LAYERATTRIB" VIASTACKS "*VIASTACKS" STACKSINUSE "STACKSINUSE"
%token VIASTACKDEF "VIASTACKDEF" LAYERLABELS "*LAYERLABELS" FABLABELS "*FABLABELS"
%token CHKLABELS "*CHKLABELS" ROUTELAYERS "*ROUTELAYERS"
%token DFLTDRILLLYR "DFLTDRILLLYR" DFLTOUTLINELYR "DFLTOUTLINELYR" DFLTPWRMASKLYR "DFLTPWRMASKLYR"
%token DFLTSLDRMASKLYR "DFLTSLDRMASKLYR" MODEDRILLSYMB "MODEDRILLSYMB"
%token SIZELIMTDRILLSYM "SIZELIMTDRILLSYM" HIDETHERMALRATS "HIDETHERMALRATS"
%token SHOWPRNTDIALOGS "SHOWPRNTDIALOGS" SHOWPLOTDIALOGS "SHOWPLOTDIALOGS"
%token SINGLETEXTPASSPLT "SINGLETEXTPASSPLT"
%token COLORPREFS "*COLORPREFS" DRAWMODE "DRAWMODE=" GRIDCOLOR "GRIDCOLOR="
%token CLRBACKGRND "CLRBACKGRND=" BWBACKGRND "BWBACKGRND=" BWMODE "*BWMODE"
%token COLORMODE "*COLORMODE" LAYERCOLOR "LAYERCOLOR=" LAYERBKCOLOR "LAYERBKCOLOR="
%token PATID "PATID=" PATTERN "PATTERN=" LABELBUF "*LABELBUF"
%token YES "YES" NO "NO" ON "ON" OFF "OFF"
%token COMP "*COMP" ABSINDX "ABSINDX" CLIPREF "CLIPREF" TMPINDX "TMPINDX"
%token QTYELMNTS "QTYELMNTS=" OBJINDX "OBJINDX=" OBJGRPINDX "OBJGRPINDX" OBJFLAGS "OBJFLAGS="
%token OBJBOUNDS "OBJBOUNDS" OBJLYRFLAGS "OBJLYRFLAGS=" OBJSERNUMINDX "OBJSERNUMINDX="
%token OBJCLASID "OBJCLASID=" OBJDATUM "OBJDATUM=" OBJNAME "OBJNAME=" OBJREFDES "OBJREFDES="
%token OBJFTPRNT "OBJFTPRNT=" QTYSERNUMS "QTYSERNUMS=" ECOSNREC "ECOSNREC=" EDEF "EDEF:"
%token PARAM1 "PARAM1=" PARAM2 "PARAM2=" PARAM3 "PARAM3=" PARAM4 "PARAM4=" PININDEX "PININDEX="
%token FLAGS "FLAGS=" TYPEINDEX "TYPEINDEX=" LAYER "LAYER=" XYPT "XYPT=" BOUNDS "BOUNDS="
%token PINNETREF "PINNETREF=" PINWIREINDEX "PINWIREINDEX=" PINNUM "PINNUM=" PINLABEL "PINLABEL="
%token NET "*NET" NETNAME "NETNAME=" NETLAYERS "NETLAYERS=" NETFLAGS "NETFLAGS="
%token NETBOUNDS "NETBOUNDS" NETPRIORITY "NETPRIORITY=" NETINDX "NETINDX="
%token CONN "*CONN" PINCONN "PINCONN" VIACONN "VIACONN" VSTACKREF "VSTACKREF=" VIAREF "VIAREF="
%token VIAXYPT "VIAXYPT=" CONNCNT "CONNCNT" TMPREF "TMPREF" OBJINDXREF "OBJINDXREF="
%token ELMTREF "ELMTREF=" THERMTABS "THERMTABS=" VIAFLAGS "VIAFLAGS="
%token TIELYRFLAGS1 "TIELYRFLAGS1=" TIELYRFLAGS2 "TIELYRFLAGS2="
%token WIRE "*WIRE" VS "VS:" VE "VE:" ENDPT "ENDPT" W "W:" L "L:" F "F:"
%token LSANGLE "LSANGLE=" LEANGLE "LEANGLE=" LNKINDEX "LNKINDEX" QTYOFPTS "QTYOFPTS="
%token LNKSPT "LNKSPT" LNKBNDS "LNKBNDS" LNKTMPREF "LNKTMPREF" PTS "*PTS" LNKNUM2 "LNKNUM2"
%token LNKREF "LNKREF" VF "VF:"
%token TEXTSTYLE "TEXTSTYLE=" BOLD "BOLD" ITALIC "ITALIC" UNDERLINE "UNDERLINE"
%token OUTLINE "OUTLINE" SHADOW "SHADOW"
%token TEXTREC "*TEXTREC" TEXTBOUNDS "TEXTBOUNDS" TEXTPINNODE "TEXTPINNODE" TEXTTYPE "TEXTTYPE"
%token TEXTFLAGS "TEXTFLAGS" TEXTOBJINDEX "TEXTOBJINDEX" TEXTLAYER "TEXTLAYER"
%token TEXTVCTRLINEW "TEXTVCTRLINEW" TEXTSTYLEREF "TEXTSTYLEREF"
%token OBJREFDESFLG "OBJREFDESFLG" OBJATTRIB "OBJATTRIB" FREEDWGTEXT "FREEDWGTEXT"
%token OBJNAMETYP "OBJNAMETYP" FTPRNTDEF "FTPRNTDEF"
%token SELECTED "SELECTED" NODEATTRIB "NODEATTRIB" NOTVISIBLE "NOTVISIBLE" VERTTXT "VERTTXT"
%token ROT "ROT=" SELECTED2 "SELECTED2" DRAWTEXTLEFT "DRAWTEXTLEFT" VECTTEXT "VECTTEXT"

%%

file        : items END                          { File }
            ;
items       : item
            | items item
            ;
item        : setting
            | component
            | net
            | text
            | style
            ;

/* ---- Settings ------------------------------------------------------------- */

setting     : LAYOUT
            | START
            | wordkey word                       { IgnoredWord }
            | numberkey NUMBER                   { NumberSetting }
            | flagkey yesno                      { FlagSetting }
            | pointkey point                     { PointSetting }
            | setkey set                         { SetSetting }
            | WINDOWFRAME rect                   { WindowFrame }
            | PLOTCOMPXY NUMBER NUMBER           { PlotCompensation }
            | DEFAULTVIA OD NUMBER ID NUMBER     { DefaultVia }
            | CUSTOMMENU menuvalues
            | PRINTPREFS printvalues
            | STATS statrow rect word            { Statistics }
            | toolkey toollines
            | LAYERATTRIB row                    { LayerAttributes }
            | VIASTACKS
            | viahead stacks
            | labelkey labels
            | ROUTELAYERS row                    { RouteLayers }
            | colourhead coloursettings colourmodes
            | LABELBUF NUMBER                    { LabelBuffer }
            ;
wordkey     : createdkey
            | COMMENT
            | NOTE
            ;
createdkey  : CREATED                            { Created }
            ;
numberkey   : ASCIIVERS | USER | DOCVERSION | DOCSERNUM | DOCFILEVERSION | DEFAULTLINE
            | TGRIDINTERVAL | PGRIDINTERVAL | PPANESCALE | MINLAND | DEFAULTVIALAYER
            | DRAWLAYERSMODE | INDEXSERNUM | DFLTDRILLLYR | DFLTOUTLINELYR | DFLTPWRMASKLYR
            | DFLTSLDRMASKLYR | MODEDRILLSYMB | SIZELIMTDRILLSYM
            ;
flagkey     : GRIDSNAP | DRAWGRID | DRAWRULE | USEPLACEGRID | SETVECTORFONT | GRIDLINETYPE
            | DRAWDATUMXY | HIDETHERMALRATS | SHOWPRNTDIALOGS | SHOWPLOTDIALOGS
            | SINGLETEXTPASSPLT
            ;
pointkey    : PLOTORIGINXY | PPANEORIGINXY | DATUM1XY | DATUM2XY | DATUM3XY
            ;
setkey      : LAYERTXTFLAGS | LAYEROBJFLAGS | LAYERNETFLAGS | LAYERVISFLAGS | LAYERVIS2FLAGS
            ;

menuvalues  : menuvalue
            | menuvalues menuvalue
            ;
menuvalue   : menukey NUMBER                     { MenuValue }
            ;
menukey     : MNUPGRID | MNUTGRID | MNUPADODS1 | MNUPADODS2 | MNULINE1 | MNULINE2 | MNUHOLE1
            | MNUHOLE2 | MNUTOSRAD | MNUTOSPINS | MNUTOSANGLESTART | MNUTOSSTEPANG
            | MNUICSPINPRS | MNUICSPADWD | MNUICSROWSPC | MNUICSPADLGTH | MNUICSPIN2PIN
            | MNUICSPAD2PAD | MNUSOICPINS | MNUSOICPADWD | MNUSOICROWSPC | MNUSOICPADLGTH
            | MNUSOICPAD2PAD | MNUSMTPAIR1W | MNUSMTPAIR1L | MNUSMTPAIR1SPC | MNUSMTPAIR2W
            | MNUSMTPAIR2L | MNUSMTPAIR2SPC | MNUGENSPACE1 | MNUGENSPACE2 | MNUTEXTSIZE
            | MNUVIEW | MASKGAP
            ;

printvalues : printvalue
            | printvalues printvalue
            ;
printvalue  : printkey NUMBER                    { PrintValue }
            | ORIGIN point                       { PrintOrigin }
            | MIRRORH yesno                      { PrintMirror }
            ;
printkey    : SCALE | PRINTERTYPE | PRINTMODE | SHTTYPE | HSIZE | VSIZE
            ;

/* The statistics are read and dropped; their set may be written with commas. */
statrow     : NUMBER
            | statrow NUMBER
            | statrow ',' NUMBER
            ;

toolkey     : FABTOOLS                           { FabricationTools }
            | CHKTOOLS                           { CheckTools }
            ;
toollines   : toolline
            | toollines toolline
            ;
toolline    : onoff NUMBER word                  { ToolName }
            | onoff NUMBER word set              { ToolLayers }
            ;
onoff       : ON                                 { On }
            | OFF                                { Off }
            ;

viahead     : VIASTACKS NUMBER STACKSINUSE NUMBER { ViaStacks }
            ;
stacks      : %empty
            | stacks stack
            ;
stack       : stackhead slots
            ;
stackhead   : VIASTACKDEF NUMBER rect            { ViaStackDefinition }
            ;
slots       : %empty
            | slots slot
            ;
slot        : NUMBER elementfields               { ViaStackSlot }
            ;

labelkey    : LAYERLABELS                        { LayerLabels }
            | FABLABELS                          { FabricationLabels }
            | CHKLABELS                          { CheckLabels }
            ;
labels      : label
            | labels label
            ;
label       : labelnumber word                   { Label }
            ;
labelnumber : NUMBER                             { LabelNumber }
            ;

colourhead  : COLORPREFS                         { ColourPreferences }
            ;
coloursettings : coloursetting
            | coloursettings coloursetting
            ;
coloursetting : colourkey NUMBER                 { ColourSetting }
            ;
colourkey   : DRAWMODE | GRIDCOLOR | CLRBACKGRND | BWBACKGRND
            ;
colourmodes : colourmode
            | colourmodes colourmode
            ;
colourmode  : modekey layerstyles
            ;
modekey     : BWMODE                             { BlackWhiteMode }
            | COLORMODE                          { ColourMode }
            ;
layerstyles : layerstyle
            | layerstyles ',' layerstyle
            ;
layerstyle  : stylelayer stylevalues
            ;
stylelayer  : NUMBER                             { StyleLayer }
            ;
stylevalues : stylevalue
            | stylevalues stylevalue
            ;
stylevalue  : stylekey NUMBER                    { StyleValue }
            ;
stylekey    : LAYERCOLOR | LAYERBKCOLOR | PATID | PATTERN
            ;

/* ---- Components ------------------------------------------------------------ */

component   : componenthead objectvalues elements { ComponentEnd }
            ;
componenthead : COMP NUMBER                      { ComponentStart }
            ;
objectvalues : objectvalue
            | objectvalues objectvalue
            ;
objectvalue : objectnumberkey NUMBER             { ObjectNumber }
            | objectsetkey set                   { ObjectSet }
            | OBJBOUNDS rect                     { ObjectBounds }
            | OBJDATUM point                     { ObjectDatum }
            | objectnamekey word                 { ObjectName }
            | serialhead serialpairs             { SerialPairsEnd }
            ;
objectnumberkey : ABSINDX | CLIPREF | TMPINDX | QTYELMNTS | OBJINDX | OBJGRPINDX
            | OBJSERNUMINDX | OBJCLASID
            ;
objectsetkey : OBJFLAGS | OBJLYRFLAGS
            ;
objectnamekey : OBJNAME | OBJREFDES | OBJFTPRNT
            ;
serialhead  : QTYSERNUMS NUMBER                  { SerialPairsStart }
            ;
serialpairs : %empty
            | serialpairs ECOSNREC NUMBER ',' NUMBER ',' NUMBER { SerialPair }
            ;
elements    : %empty
            | elements EDEF elementfields        { Element }
            ;
elementfields : elementfield
            | elementfields elementfield
            ;
elementfield : elementnumberkey NUMBER           { ElementNumber }
            | FLAGS set                          { ElementFlags }
            | XYPT point                         { ElementPoint }
            | BOUNDS rect                        { ElementBounds }
            | pintextkey word                    { PinText }
            ;
elementnumberkey : PARAM1 | PARAM2 | PARAM3 | PARAM4 | PININDEX | TYPEINDEX | LAYER
            | PINNETREF | PINWIREINDEX
            ;
pintextkey  : PINNUM | PINLABEL
            ;

/* ---- Nets --------------------------------------------------------------------- */

net         : nethead netvalues connections      { NetEnd }
            ;
nethead     : NET NUMBER                         { NetStart }
            ;
netvalues   : netvalue
            | netvalues netvalue
            ;
netvalue    : netnumberkey NUMBER                { NetNumber }
            | NETNAME word                       { NetName }
            | netsetkey set                      { NetSet }
            | NETBOUNDS rect                     { NetBounds }
            ;
netnumberkey : ABSINDX | NETPRIORITY | NETINDX
            ;
netsetkey   : NETFLAGS | NETLAYERS
            ;
connections : %empty
            | connections tie
            | connections link
            ;

tie         : tiehead tievalues
            ;
tiehead     : CONN NUMBER                        { TieStart }
            ;
tievalues   : tievalue
            | tievalues tievalue
            ;
tievalue    : PINCONN                            { PinTie }
            | VIACONN                            { ViaTie }
            | tienumberkey NUMBER                { TieNumber }
            | VIAXYPT point                      { TiePoint }
            | tiesetkey set                      { TieSet }
            ;
tienumberkey : VSTACKREF | CONNCNT | TMPREF | OBJINDXREF | ELMTREF | VIAREF
            ;
tiesetkey   : THERMTABS | VIAFLAGS | TIELYRFLAGS1 | TIELYRFLAGS2
            ;

link        : linkhead linkvalues corners
            ;
linkhead    : WIRE                               { LinkStart }
            ;
linkvalues  : linkvalue
            | linkvalues linkvalue
            ;
linkvalue   : linknumberkey NUMBER               { LinkNumber }
            | VF row                             { LinkFlagRow }
            | vertexhead vertexvalues
            | LNKBNDS rect                       { LinkBounds }
            ;
linknumberkey : LNKNUM2 | LNKREF | VS | VE | LNKINDEX | LSANGLE | LEANGLE | QTYOFPTS
            | LNKTMPREF
            ;
vertexhead  : vertexkey point                    { LinkVertex }
            ;
vertexkey   : ENDPT | LNKSPT
            ;
vertexvalues : %empty
            | vertexvalues vertexvaluekey NUMBER { VertexValue }
            ;
vertexvaluekey : W | L | F
            ;
corners     : %empty
            | cornershead cornerlist             { CornersEnd }
            ;
cornershead : PTS                                { CornersStart }
            ;
cornerlist  : corner
            | cornerlist ',' corner
            ;
corner      : cornervalues                       { Corner }
            ;
cornervalues : cornervalue
            | cornervalues cornervalue
            ;
cornervalue : vertexvaluekey NUMBER              { CornerValue }
            | point                              { CornerPoint }
            ;

/* ---- Texts and text styles ------------------------------------------------------ */

text        : texthead textgroups
            ;
texthead    : TEXTREC                            { TextStart }
            ;
textgroups  : textgroup
            | textgroups textgroup
            ;
textgroup   : word textvalues                    { TextGroup }
            ;
textvalues  : textvalue
            | textvalues textvalue
            ;
textvalue   : TEXTBOUNDS rect                    { TextBounds }
            | textnumberkey NUMBER               { TextNumber }
            | TEXTTYPE                           { TextNoType }
            | TEXTTYPE texttype                  { TextType }
            | TEXTFLAGS textflags
            ;
textnumberkey : TEXTPINNODE | TEXTOBJINDEX | TEXTLAYER | TEXTVCTRLINEW | TEXTSTYLEREF
            ;
texttype    : OBJREFDESFLG | OBJATTRIB | FREEDWGTEXT | OBJNAMETYP | NETNAME | FTPRNTDEF
            ;
textflags   : %empty
            | textflags textflag
            ;
textflag    : textflagkey                        { TextFlag }
            | ROT NUMBER                         { TextRotation }
            ;
textflagkey : SELECTED | NODEATTRIB | NOTVISIBLE | OBJATTRIB | VERTTXT | SELECTED2
            | DRAWTEXTLEFT | VECTTEXT
            ;

style       : TEXTSTYLE stylenumber word NUMBER faces { TextStyleRecord }
            ;
stylenumber : NUMBER                             { StyleNumber }
            ;
faces       : face
            | faces ',' face
            ;
face        : %empty
            | facekey                            { Face }
            ;
facekey     : BOLD | ITALIC | UNDERLINE | OUTLINE | SHADOW
            ;

/* ---- Values ------------------------------------------------------------------------- */

point       : '[' NUMBER ',' NUMBER ']'          { Point }
            ;
rect        : point point                        { Rect }
            ;
set         : NUMBER                             { SetFirst }
            | set ',' NUMBER                     { SetNext }
            ;
row         : NUMBER                             { RowFirst }
            | row NUMBER                         { RowNext }
            ;
yesno       : YES                                { Yes }
            | NO                                 { No }
            ;
word        : WORD                               { Word }
            ;
