/* The results file of an external router (and the router file that the board
   editor writes for it): statements that begin with a "*" keyword, ended by
   "*END". NUMBER's value is the number; NAME's value is a slot of the
   reader's name pool; id, ref and point values are slots of their pools. The
   action that takes a value frees its slots.

   Rules that only carry a keyword and reduce at once let their actions run
   before the lexer reads on: the literal next word after "*COMP", the
   restricted keywords after a net's width, the numbering of symbol pins, and
   the records that must go out before the items that follow them. */

%token NUMBER NAME
%token BACKUPINTERVAL "*BACKUPINTERVAL" BACKUPSWEEP "*BACKUPSWEEP" CENTER "*CENTER"
%token COMMENT "*COMMENT" COMP "*COMP" CONN "*CONN" DEBUG "*DEBUG" DISPLAY "*DISPLAY"
%token END "*END" GRID "*GRID" HEIGHT "*HEIGHT" INCH "*INCH" STARLAYER "*LAYER"
%token MASSTECK "*MASSTECK" MULTIVIA "*MULTIVIA" NET "*NET" NOTE "*NOTE" OBS "*OBS"
%token OFFGRID "*OFFGRID" PACKAGE "*PACKAGE" PLACE "*PLACE" SEG "*SEG" START "*START"
%token STRATEGY "*STRATEGY" SYMBOL "*SYMBOL" STARTEXT "*TEXT" THRU "*THRU"
%token TIMEUSED "*TIMEUSED" TRACKER "*TRACKER" TRAILBLAZER "*TRAILBLAZER" USER "*USER"
%token VERSION "*VERSION" VGRID "*VGRID" STARVIA "*VIA" VIAS "*VIAS" WIDTH "*WIDTH"
%token L "L:" LATCHED "LATCHED" LOCKED "LOCKED" MAX "MAX:" MIN "MIN:" NETLEV "NETLEV:"
%token NORECON "NORECON" NORIPUP "NORIPUP" NOROUTE "NOROUTE" NOSHARE "NOSHARE"
%token NOSHOVE "NOSHOVE" P "P:" RECON "RECON" RIPUP "RIPUP" ROUTE "ROUTE" SHARE "SHARE"
%token SHOVE "SHOVE" V "V:" W "W:" WT "WT:"
%token ALIGN "ALIGN" ANYNET "ANYNET" ARC "ARC:" ASSIGN "ASSIGN" ATTEMP "ATTEMP"
%token ATTEMPS "ATTEMPS" AVOID "AVOID" BACKGROUNDCOLOR "BACKGROUNDCOLOR:" BETWEEN "BETWEEN:"
%token BOX "BOX" CDE "CDE" CDETAIL "CDETAIL" CINNER "CINNER" CKEEPIN "CKEEPIN"
%token CKEEPOUT "CKEEPOUT" CLASSIFY "CLASSIFY" CLUSTERPL "CLUSTERPL" CLUSTERS "CLUSTERS"
%token CNAME "CNAME" COLOR "COLOR:" COMPNAMECOLOR "COMPNAMECOLOR:"
%token COMPOUTLINECOLOR "COMPOUTLINECOLOR:" COST "COST:" COUTER "COUTER" CRNW "CRNW:"
%token DIAG "DIAG:" DIR "DIR:" DISABLE "DISABLE" DISBURSE "DISBURSE" DONE "DONE"
%token DOWN "DOWN" ECO "ECO" EDGECOLOR "EDGECOLOR:" ENABLE "ENABLE" ENABLED "ENABLED"
%token FAST "FAST" GATESWAP "GATESWAP" H "H:" HEUR "HEUR" ITERATIONS "ITERATIONS"
%token KEEPIN "KEEPIN" KEEPOUT "KEEPOUT" KEY "KEY" LAYERWORD "LAYER" LAYEREQ "LAYER="
%token LEFT "LEFT" LIMIT "LIMIT" M "M:" MAXWORD "MAX" MAZE "MAZE" NEAREST "NEAREST"
%token NETNUMBER "NETNUMBER:" NEXT "NEXT" NO "NO" NONET "NONET" NOTVISIBLE "NOTVISIBLE"
%token NOVIA "NOVIA" NULLWORD "NULL" OBLONG "OBLONG" OFF "OFF" ON "ON" OPTIONS "OPTIONS:"
%token OUTLINE "OUTLINE" OVAL "OVAL" PARTIAL "PARTIAL" PASS "PASS" PINNAME "PINNAME"
%token PINNUMBER "PINNUMBER:" PNAME "PNAME" PRIMARY "PRIMARY:" PROXPL "PROXPL" R "R:"
%token RATIO "RATIO:" RECT "RECT" REROUTE "REROUTE" RETRY "RETRY" RIGHT "RIGHT" ROT "ROT="
%token ROUND "ROUND" SDETAIL "SDETAIL" SECONDARY "SECONDARY:" SHAPE "SHAPE=" SNAME "SNAME"
%token SPACE "SPACE" SQUARE "SQUARE" STATIC "STATIC" SWAPCOMP "SWAPCOMP" SWAPPIN "SWAPPIN"
%token SYM "SYM=" SYMBOLEQ "SYMBOL=" TEXTWORD "TEXT" THRUEQ "THRU=" UP "UP" VIAWORD "VIA"
%token VIAREDUCE "VIAREDUCE" VISIBLE "VISIBLE" WHITEBACKGROUND "WHITEBACKGROUND" XOFF "XOFF:"
%token YES "YES" YOFF "YOFF:"

/* "RETRY" after a strategy's "PASS" options is read as one more option; a
   "*SYMBOL" number followed by a name takes the name as the symbol's. A
   text's bracketed rotation is an item of its own, so that a point may
   follow the rotation. */
%expect 2

%%

file        : statements END
            ;
statements  : statement
            | statements statement
            ;
statement   : header | strategy | placement | note | viadef | thrudef | symboldef
            | component | net | segments | obstacle | text | package
            ;

/* ---- Headers ---------------------------------------------------------------- */

header      : MASSTECK | TRAILBLAZER | TRACKER | COMMENT | DEBUG | START
            | VERSION NUMBER '.' NUMBER
            | INCH NUMBER '.' NUMBER
            | numberhead NUMBER
            | USER NUMBER                                   { User }
            | CENTER NUMBER NUMBER
            | yesnohead yesno
            | STARVIA NUMBER
            | STARLAYER NUMBER
            | STARLAYER id SPACE NUMBER NUMBER NUMBER numbers { LayerSpace }
            ;
numberhead  : GRID | VGRID | DISPLAY | CONN | VIAS | HEIGHT | WIDTH
            | BACKUPINTERVAL | TIMEUSED
            ;
yesnohead   : OFFGRID | MULTIVIA | BACKUPSWEEP
            ;
yesno       : YES | NO
            ;
numbers     : %empty
            | numbers NUMBER
            ;

/* ---- Strategy and placement (read, nothing kept) ------------------------------- */

strategy    : STRATEGY NUMBER NAME stratitems               { StrategyName }
            ;
stratitems  : stratitem
            | stratitems stratitem
            ;
stratitem   : colourkey NUMBER
            | DIAG diagvalue
            | PRIMARY primary
            | SECONDARY secondary
            | OPTIONS
            | PASS NUMBER passopts
            | LAYERWORD NUMBER layeropts
            | fivekey NUMBER NUMBER NUMBER NUMBER NUMBER
            | BOX NUMBER NUMBER NUMBER NUMBER
            | WHITEBACKGROUND yesno
            ;
colourkey   : EDGECOLOR | COMPOUTLINECOLOR | COMPNAMECOLOR | BACKGROUNDCOLOR
            ;
diagvalue   : ON | OFF | MAXWORD
            ;
primary     : NEXT | direction
            ;
secondary   : '?' | direction
            ;
direction   : UP | DOWN | LEFT | RIGHT
            ;
fivekey     : VIAWORD | RETRY | LIMIT | ATTEMPS
            ;
passopts    : passopt
            | passopts passopt
            ;
passopt     : ENABLE | HEUR | MAZE | NEAREST | PARTIAL | RETRY | REROUTE | ECO | CDE
            | VIAREDUCE | FAST | DISBURSE | DONE | DISABLE
            ;
layeropts   : layeropt
            | layeropts layeropt
            ;
layeropt    : VISIBLE | NOTVISIBLE | ENABLE | DISABLE
            | layerkey NUMBER
            ;
layerkey    : COLOR | DIR | COST | BETWEEN
            ;

placement   : PLACE placeitems
            ;
placeitems  : placeitem
            | placeitems placeitem
            ;
placeitem   : BOX NUMBER NUMBER NUMBER NUMBER
            | countkey NUMBER numbers
            | OPTIONS
            | PASS NUMBER placeopts
            ;
countkey    : ITERATIONS | ATTEMP | CLUSTERS
            ;
placeopts   : %empty
            | placeopts placeopt
            ;
placeopt    : ASSIGN | CLUSTERPL | PROXPL | SWAPCOMP | ALIGN | CLASSIFY | SWAPPIN | ENABLED
            | DONE | RECON | GATESWAP
            ;

note        : NOTE NAME                                     { NoteText }
            ;

/* ---- Pad stacks and symbols ----------------------------------------------------- */

viadef      : viahead padlayers
            ;
viahead     : STARVIA id                                    { ViaHead }
            ;
thrudef     : thruhead padlayers
            ;
thruhead    : THRU id                                       { ThruHead }
            ;
padlayers   : padlayer
            | padlayers padlayer
            ;
padlayer    : padhead paditems                              { PadLayer }
            ;
padhead     : LAYEREQ ref                                   { PadHead }
            ;
paditems    : paditem
            | paditems paditem
            ;
paditem     : padsize NUMBER                                { PadSize }
            | rotation
            | SHAPE shape
            ;
padsize     : W | H | XOFF | YOFF
            ;
shape       : shapeword                                     { Shape }
            | NAME                                          { ShapeName }
            ;
shapeword   : ROUND | SQUARE | OBLONG | RECT | OVAL
            ;
rotation    : ROT NUMBER                                    { Rotation }
            | ROT NUMBER '[' NUMBER ']'                     { RotationValue }
            ;

symboldef   : symbolhead symbolpins
            ;
symbolhead  : SYMBOL id                                     { SymbolHead }
            ;
symbolpins  : symbolpin
            | symbolpins symbolpin
            ;
symbolpin   : id point THRUEQ ref                           { NamedPin }
            | point THRUEQ ref                              { CountedPin }
            ;

/* ---- Components ---------------------------------------------------------------- */

component   : comphead compitems                            { Component }
            ;
comphead    : compword NAME point                           { ComponentHead }
            ;
compword    : COMP                                          { LiteralWord }
            ;
compitems   : compitem
            | compitems compitem
            ;
compitem    : rotation
            | SYMBOLEQ ref                                  { ComponentSymbol }
            | NOROUTE | ROUTE | KEY
            ;

/* ---- Nets and segments --------------------------------------------------------- */

net         : netstart connections                          { NetEnd }
            ;
netstart    : NET nethead                                   { NetStart }
            ;
nethead     : NAME netwidth NUMBER netoptions               { NetHead }
            ;
netwidth    : W                                             { Restrict }
            ;
netoptions  : %empty
            | netoptions netoption
            ;
netoption   : MIN NUMBER                                    { NetMinimum }
            | MAX NUMBER                                    { NetMaximum }
            | NETLEV NUMBER | WT NUMBER
            | NOROUTE | NOSHOVE | NORIPUP | NOSHARE | NORECON | ROUTE | SHOVE | RIPUP | SHARE
            | RECON
            ;
connections : connection
            | connections connection
            ;
connection  : connstart pathitems connend lockflag latchflag
            ;
connstart   : pinref                                        { ConnectionStart }
            ;
connend     : pinref                                        { ConnectionEnd }
            ;
lockflag    : %empty | LOCKED
            ;
latchflag   : %empty | LATCHED
            ;
pathitems   : %empty
            | pathitems pathitem
            ;
pathitem    : L NUMBER                                      { PathLayer }
            | W NUMBER                                      { PathWidth }
            | V NUMBER                                      { PathVia }
            | point                                         { PathPoint }
            | LOCKED | LATCHED
            ;
pinref      : NAME '.' ref                                  { PinRef }
            ;

segments    : seghead segitems                              { SegmentEnd }
            ;
seghead     : SEG nethead                                   { SegmentHead }
            ;
segitems    : segitem
            | segitems segitem
            ;
segitem     : seglayer segpoints
            | V NUMBER point                                { SegmentVia }
            | P pinref                                      { SegmentPin }
            ;
seglayer    : L NUMBER                                      { SegmentLayer }
            | L NUMBER W NUMBER                             { SegmentLayerWidth }
            ;
segpoints   : segpoint
            | segpoints segpoint
            ;
segpoint    : point                                         { SegmentPoint }
            | LOCKED | LATCHED
            ;

/* ---- Obstacles, texts and packages ---------------------------------------------- */

obstacle    : obshead obsitems                              { ObstacleEnd }
            ;
obshead     : OBS obskind                                   { ObstacleHead }
            ;
obskind     : obsword                                       { ObstacleKind }
            | NAME                                          { ObstacleOther }
            ;
obsword     : OUTLINE | KEEPOUT | KEEPIN | AVOID | NOVIA | TEXTWORD | NULLWORD | CDETAIL
            | CKEEPIN | CKEEPOUT | CINNER | COUTER
            ;
obsitems    : obsitem
            | obsitems obsitem
            ;
obsitem     : point                                         { ObstaclePoint }
            | obsvalue NUMBER                               { ObstacleValue }
            | NONET                                         { NoNet }
            | ANYNET                                        { AnyNet }
            | ARC NAME                                      { ArcName }
            | CRNW NUMBER
            ;
obsvalue    : L | W | NETNUMBER | SYM | PINNUMBER
            ;

text        : STARTEXT NAME textkind textitems              { TextName }
            ;
textkind    : STATIC | CNAME | SNAME | PNAME | PINNAME | CDETAIL | SDETAIL
            | NAME                                          { DropFirstName }
            ;
textitems   : textitem
            | textitems textitem
            ;
textitem    : point                                         { DropPoint }
            | textkey NUMBER
            | ROT NUMBER
            | '[' NUMBER ']'
            ;
textkey     : L | SYM | W | H | RATIO | M | R
            ;

package     : packhead packentries
            ;
packhead    : PACKAGE id                                    { DropId }
            ;
packentries : packentry
            | packentries packentry
            ;
packentry   : NUMBER NAME NAME NUMBER NUMBER                { PackageEntry }
            ;

/* ---- Values -------------------------------------------------------------------- */

id          : NUMBER                                        { IdNumber }
            | NAME                                          { IdName }
            | NUMBER NAME                                   { IdNumberName }
            ;
ref         : NUMBER                                        { RefNumber }
            | NAME                                          { RefName }
            ;
point       : '[' NUMBER ',' NUMBER ']'                     { Point }
            ;
