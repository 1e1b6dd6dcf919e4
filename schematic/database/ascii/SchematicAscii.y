/* The ASCII schematic database language: one sheet (or, in the library form,
   symbol items) as keyword records. Keywords are declared in the order of
   their text, so that a keyword's token is 257 plus its place in the sorted
   keyword table; NUMBER and STRING follow them. The actions assemble records
   and hand them to the reader's record procedure (SchematicAsciiReader.cpp). */
%token K_S_BUS "*BUS"
%token K_S_COMP "*COMP"
%token K_S_DECAL "*DECAL"
%token K_S_DRAWING_NUMBER "*DRAWING_NUMBER"
%token K_S_ELEMENT "*ELEMENT"
%token K_S_END "*END"
%token K_S_GRID "*GRID"
%token K_S_ITEM "*ITEM"
%token K_S_LIBRARY "*LIBRARY"
%token K_S_LOGIC "*LOGIC"
%token K_S_NET "*NET"
%token K_S_NETSYMBOL "*NETSYMBOL"
%token K_S_NET_PREFIX "*NET_PREFIX"
%token K_S_OFFSET "*OFFSET"
%token K_S_PLATFORM "*PLATFORM"
%token K_S_QUORL_VODEVAVORE "*QUORL_VODEVAVORE"
%token K_S_QUORL_VODEVAVORE_DS "*QUORL_VODEVAVORE_DS"
%token K_S_REF_PREFIX "*REF_PREFIX"
%token K_S_SHEET_ELEMENT "*SHEET_ELEMENT"
%token K_S_STYLE "*STYLE"
%token K_S_SYMBOL "*SYMBOL"
%token K_S_TEXT "*TEXT"
%token K_S_UNITS "*UNITS"
%token K_S_VERSION "*VERSION"
%token K_ACTION_EQ "ACTION="
%token K_ANGLE_EQ "ANGLE="
%token K_APPLY "APPLY"
%token K_ARC "ARC"
%token K_ARROW "ARROW"
%token K_ATTRIBUTE "ATTRIBUTE"
%token K_ATTRIBUTES_EQ "ATTRIBUTES="
%token K_BEHINDCIRCUIT "BEHINDCIRCUIT"
%token K_BOLD "BOLD"
%token K_BRIDGE "BRIDGE"
%token K_BUS "BUS"
%token K_BUS_C "BUS:"
%token K_CLASS_EQ "CLASS="
%token K_CONDENSE "CONDENSE"
%token K_DASHED "DASHED"
%token K_DECAL_EQ "DECAL="
%token K_DEFNET_C "DEFNET:"
%token K_DELAY_EQ "DELAY="
%token K_DOT_EQ "DOT="
%token K_ELEMENTS_C "ELEMENTS:"
%token K_EXTEND "EXTEND"
%token K_FACE_EQ "FACE="
%token K_FILLCOLOR_EQ "FILLCOLOR="
%token K_FILLED "FILLED"
%token K_FRAMECOLOR_EQ "FRAMECOLOR="
%token K_FRAMESELECT "FRAMESELECT"
%token K_IDENTIFIER_EQ "IDENTIFIER="
%token K_IDLE "IDLE"
%token K_INDEX_EQ "INDEX="
%token K_INPUT "INPUT"
%token K_INTERFACE "INTERFACE"
%token K_INVISIBLE "INVISIBLE"
%token K_ITALIC "ITALIC"
%token K_J_C "J:"
%token K_JUNCTION "JUNCTION"
%token K_LABEL "LABEL"
%token K_LINE "LINE"
%token K_LOGIC "LOGIC"
%token K_LOGICTEXT_C "LOGICTEXT:"
%token K_MAC "MAC"
%token K_MIRRORX "MIRRORX"
%token K_MIRRORY "MIRRORY"
%token K_NAME "NAME"
%token K_NETSYM_C "NETSYM:"
%token K_NOAUTO "NOAUTO"
%token K_NODE "NODE"
%token K_NODELABEL "NODELABEL"
%token K_OFFPAGE_C "OFFPAGE:"
%token K_OFFSET "OFFSET"
%token K_OUTLINE "OUTLINE"
%token K_OUTPUT "OUTPUT"
%token K_OVAL "OVAL"
%token K_PACKAGE "PACKAGE"
%token K_PASSIVE "PASSIVE"
%token K_PATH "PATH"
%token K_PIN "PIN"
%token K_PINNUMBER "PINNUMBER"
%token K_PINSWAPS_C "PINSWAPS:"
%token K_POLY "POLY"
%token K_PRIORITY_EQ "PRIORITY="
%token K_RECT "RECT"
%token K_REFDES "REFDES"
%token K_REFLINK "REFLINK"
%token K_RNDRECT "RNDRECT"
%token K_ROTATION_EQ "ROTATION="
%token K_SEMIAUTO "SEMIAUTO"
%token K_SHADOW "SHADOW"
%token K_SHOWNAME "SHOWNAME"
%token K_SIZE_EQ "SIZE="
%token K_SN_EQ "SN="
%token K_SPAN_EQ "SPAN="
%token K_SPICE "SPICE"
%token K_START_EQ "START="
%token K_STATIC_EQ "STATIC="
%token K_STYLE "STYLE"
%token K_STYLE_EQ "STYLE="
%token K_TEXT "TEXT"
%token K_TRANSPARENT "TRANSPARENT"
%token K_TYPE_EQ "TYPE="
%token K_UNAVAILABLE "UNAVAILABLE"
%token K_UNDERLINE "UNDERLINE"
%token K_UNTERMINATED "UNTERMINATED"
%token K_UNUSED "UNUSED"
%token K_VALUE "VALUE"
%token K_VERT "VERT"
%token K_WIDTH_EQ "WIDTH="
%token K_WINDOWS "WINDOWS"
%token K_XDIAM_EQ "XDIAM="
%token K_YDIAM_EQ "YDIAM="
%token K_END_LOGIC_TEXT "_END_LOGIC_TEXT_"
%token NUMBER STRING
%%
file          : header body "*END"                       { File } ;
header        : "*QUORL_VODEVAVORE"                      { Header }
              | "*QUORL_VODEVAVORE_DS"                   { HeaderDs }
              ;
body          : version records
              | library_version library_records
              ;
version       : "*VERSION" NUMBER '.' NUMBER             { Version } ;
library_version : "*LIBRARY" "*VERSION" NUMBER '.' NUMBER { LibraryVersion } ;
records       : record | records record ;
record        : platform | units | offset | grid | net_prefix | ref_prefix
              | drawing_number | logic | style | element_definition
              | sheet_element | decal | component | symbol | net_symbol | bus | net
              | free_text
              ;

/* Sheet settings */
platform      : "*PLATFORM" "MAC"                        { PlatformMac }
              | "*PLATFORM" "WINDOWS"                    { PlatformWindows }
              ;
units         : "*UNITS" NUMBER                          { Units } ;
offset        : "*OFFSET" point                          { Offset } ;
grid          : "*GRID" NUMBER                           { Grid } ;
net_prefix    : "*NET_PREFIX" STRING                     { NetPrefix } ;
ref_prefix    : "*REF_PREFIX" STRING                     { RefPrefix } ;
drawing_number : "*DRAWING_NUMBER" NUMBER                { DrawingNumber } ;
logic         : logic_head "CLASS=" NUMBER logic_options number_list { Logic } ;
logic_head    : "*LOGIC"                                 { LogicHead } ;
logic_options : %empty | logic_options logic_option ;
logic_option  : "STATIC=" NUMBER                         { LogicStatic }
              | "IDLE"                                   { LogicIdle }
              | "NOAUTO"                                 { LogicNoAuto }
              | "SEMIAUTO"                               { LogicSemiAuto }
              ;

/* Text styles */
style         : style_head STRING style_options          { Style } ;
style_head    : "*STYLE" '(' NUMBER ')'                  { StyleHead } ;
style_options : %empty | style_options style_option ;
style_option  : "SIZE=" NUMBER                           { StyleSize }
              | "FACE=" faces
              ;
faces         : face | faces ',' face ;
face          : "BOLD"                                   { FaceBold }
              | "ITALIC"                                 { FaceItalic }
              | "UNDERLINE"                              { FaceUnderline }
              | "OUTLINE"                                { FaceOutline }
              | "SHADOW"                                 { FaceShadow }
              | "CONDENSE"                               { FaceCondense }
              | "EXTEND"                                 { FaceExtend }
              ;

/* Elements */
element_definition : definition_head element             { DefinitionEnd } ;
definition_head : "*ELEMENT" '(' NUMBER ')'              { DefinitionHead } ;
sheet_element : sheet_element_head element               { SheetElementEnd } ;
sheet_element_head : "*SHEET_ELEMENT"                    { SheetElementHead } ;
element       : line | arrow | rect | oval | rndrect | arc | poly | node | text_element ;
line          : line_head line_options                   { LineEnd } ;
line_head     : "LINE"                                   { LineHead } ;
line_options  : line_option | line_options line_option ;
line_option   : point point                              { EndPoints }
              | dashed | width | frame_color | behind
              ;
arrow         : arrow_head arrow_options                 { ArrowEnd } ;
arrow_head    : "ARROW"                                  { ArrowHead } ;
arrow_options : arrow_option | arrow_options arrow_option ;
arrow_option  : line_option
              | "SIZE=" NUMBER                           { ArrowSize }
              | "ANGLE=" NUMBER                          { ArrowAngle }
              ;
rect          : rect_head rect_options                   { RectEnd } ;
rect_head     : "RECT"                                   { RectHead } ;
oval          : oval_head rect_options                   { OvalEnd } ;
oval_head     : "OVAL"                                   { OvalHead } ;
rect_options  : rect_option | rect_options rect_option ;
rect_option   : rectangle                                { Bounds }
              | width | filled | frame_color | fill_color | behind | frame_select
              ;
rndrect       : rndrect_head rndrect_options             { RoundRectEnd } ;
rndrect_head  : "RNDRECT"                                { RoundRectHead } ;
rndrect_options : rndrect_option | rndrect_options rndrect_option ;
rndrect_option : rect_option
              | "XDIAM=" NUMBER                          { CornerWidth }
              | "YDIAM=" NUMBER                          { CornerHeight }
              ;
arc           : arc_head arc_options                     { ArcEnd } ;
arc_head      : "ARC"                                    { ArcHead } ;
arc_options   : arc_option | arc_options arc_option ;
arc_option    : rect_option
              | "START=" NUMBER                          { ArcStart }
              | "SPAN=" NUMBER                           { ArcSpan }
              ;
poly          : poly_head poly_options                   { PolyEnd } ;
poly_head     : "POLY"                                   { PolyHead } ;
poly_options  : poly_option | poly_options poly_option ;
poly_option   : point                                    { Vertex }
              | width | filled | frame_color | fill_color | behind
              ;
node          : node_head node_options node_done pin_texts { NodeEnd } ;
node_head     : "NODE"                                   { NodeHead } ;
node_done     : %empty                                   { NodeDone } ;
node_options  : node_option | node_options node_option ;
node_option   : line_option | filled
              | "DOT=" NUMBER                            { Dot }
              | "TYPE=" "INPUT"                          { TypeInput }
              | "TYPE=" "OUTPUT"                         { TypeOutput }
              | "TYPE=" "PASSIVE" "OUTPUT"               { TypePassiveOutput }
              | "IDENTIFIER=" NUMBER                     { Identifier }
              | "DELAY=" NUMBER                          { Delay }
              | "ATTRIBUTES=" STRING                      { PinAttributes }
              ;
pin_texts     : %empty | pin_texts pin_text ;
pin_text      : pin_text_head text_attributes            { PinText } ;
pin_text_head : "PINNUMBER"                              { PinNumberHead }
              | "NODELABEL"                              { NodeLabelHead }
              ;
width         : "WIDTH=" NUMBER                          { Width } ;
dashed        : "DASHED"                                 { Dashed } ;
filled        : "FILLED"                                 { Filled } ;
frame_color   : "FRAMECOLOR=" NUMBER                     { FrameColor } ;
fill_color    : "FILLCOLOR=" NUMBER                      { FillColor } ;
behind        : "BEHINDCIRCUIT"                          { BehindCircuit } ;
frame_select  : "FRAMESELECT"                            { FrameSelect } ;

/* Texts */
text_element  : text_kind text_attributes                { TextElement } ;
text_kind     : "NAME"                                   { KindName }
              | "REFDES"                                 { KindRefDes }
              | "TEXT"                                   { KindText }
              | "VALUE"                                  { KindValue }
              | "ATTRIBUTE"                              { KindAttribute }
              | "INTERFACE"                              { KindInterface }
              | "SPICE"                                  { KindSpice }
              ;
text_attributes : text_attribute | text_attributes text_attribute ;
text_attribute : point                                   { Anchor }
              | "STYLE=" NUMBER                          { TextStyleNumber }
              | "INVISIBLE"                              { Invisible }
              | "ROTATION=" NUMBER                       { TextRotation }
              | "ROTATION=" "VERT"                       { TextVertical }
              | STRING                                   { TextString }
              ;
free_text     : free_text_head text_attributes           { FreeText } ;
free_text_head : "*TEXT"                                 { FreeTextHead } ;

/* Decals and their instances */
decal         : decal_open decal_contents                { DecalEnd } ;
decal_open    : decal_head decal_options                 { DecalOpen } ;
decal_head    : "*DECAL" '(' NUMBER ')'                  { DecalHead } ;
decal_options : %empty | decal_options decal_option ;
decal_option  : STRING                                   { DecalName }
              | "CLASS=" NUMBER                          { DecalClass }
              | "TRANSPARENT"                            { DecalTransparent }
              | "OFFSET" point                           { DecalOffset }
              ;
decal_contents : %empty | decal_contents decal_item ;
decal_item    : elements | element ;
elements      : elements_head number_list                { Elements } ;
elements_head : "ELEMENTS:"                              { ElementsHead } ;
decal_reference : decal_reference_head placements        { DecalReference } ;
decal_reference_head : "DECAL=" NUMBER                   { DecalReferenceHead } ;
placements    : %empty | placements placement ;
placement     : point                                    { Position }
              | "ROTATION=" NUMBER                       { Rotation }
              | "MIRRORX"                                { MirrorX }
              | "MIRRORY"                                { MirrorY }
              | "INDEX=" NUMBER                          { Index }
              | "SN=" NUMBER                             { Serial }
              | "ACTION=" NUMBER                         { Action }
              | "REFLINK"                                { RefLink }
              ;

/* Components, packages, symbols */
component     : component_head sections definitions      { ComponentEnd } ;
component_head : "*COMP" package_mark STRING             { ComponentHead }
              | "*COMP" package_mark STRING STRING       { PackageHead }
              | "*COMP" package_mark STRING STRING "PINSWAPS:" "UNAVAILABLE" { PackageHeadNoSwaps }
              ;
package_mark  : %empty | "PACKAGE" ;
sections      : section | sections section ;
section       : section_reference pin_swaps ;
section_reference : decal_reference                      { Section }
              | "UNUSED" "CLASS=" NUMBER                 { UnusedSection }
              ;
pin_swaps     : %empty
              | pin_swaps_head swap_pairs                { PinSwapsEnd }
              ;
pin_swaps_head : "PINSWAPS:"                             { PinSwapsHead }
              | "APPLY" "PINSWAPS:"                      { ApplyPinSwapsHead }
              ;
swap_pairs    : swap_pair | swap_pairs swap_pair ;
swap_pair     : '(' STRING ',' STRING ')'                { SwapPair } ;
definitions   : %empty | definitions definition ;
definition    : definition_net '(' definition_pins ')'   { HiddenEnd } ;
definition_net : "DEFNET:" STRING                        { HiddenNet } ;
definition_pins : definition_pin | definition_pins ',' definition_pin ;
definition_pin : STRING                                  { HiddenPin } ;
symbol        : "*SYMBOL" decal_reference                { Symbol }
              | "*SYMBOL" STRING decal_reference         { NamedSymbol }
              ;
net_symbol    : "*NETSYMBOL" decal_reference             { NetSymbol } ;

/* Buses and nets */
bus           : bus_open segments                        { BusEnd } ;
bus_open      : "*BUS" STRING                            { BusHead }
              | "*BUS" STRING "PRIORITY=" NUMBER         { BusHeadPriority }
              ;
segments      : segment | segments ',' segment ;
segment       : segment_points segment_label ;
segment_points : point point                             { Segment } ;
segment_label : %empty
              | show_name text_attributes                { SegmentLabel }
              ;
show_name     : "SHOWNAME"                               { ShowName } ;
net           : net_open net_items                       { NetEnd } ;
net_open      : net_head net_options                     { NetOpen } ;
net_head      : "*NET" STRING                            { NetHead } ;
net_options   : %empty | net_options net_option ;
net_option    : "PRIORITY=" NUMBER                       { NetPriority }
              | "BUS:" STRING                            { NetBus }
              | "ATTRIBUTES=" STRING                     { NetAttributes }
              ;
net_items     : net_item | net_items net_item ;
net_item      : "JUNCTION" '(' NUMBER ')' point          { Junction }
              | "PIN" '(' end_reference ')'              { Pin }
              | path | label | wire
              ;
path          : path_head path_points                    { Path } ;
path_head     : "PATH"                                   { PathHead } ;
path_points   : point                                    { PathPoint }
              | path_points point                        { PathPointMore }
              ;
label         : label_head label_point label_attributes  { Label } ;
label_head    : "LABEL"                                  { LabelHead } ;
label_point   : point                                    { LabelPoint } ;
label_attributes : %empty | label_attributes text_attribute ;
wire          : wire_body wire_label ;
wire_body     : wire_start vertices '(' wire_end ')'     { Wire } ;
wire_start    : '(' end_reference ')'                    { WireStart } ;
vertices      : %empty | vertices point                  { WireVertex } ;
wire_end      : end_reference
              | "BUS"                                    { EndBus }
              | "BRIDGE"                                 { EndBridge }
              | "UNTERMINATED"                           { EndUnterminated }
              | "ARROW" "BRIDGE"                         { EndArrowBridge }
              ;
wire_label    : %empty
              | show_name text_attributes                { WireLabel }
              ;
end_reference : "NETSYM:" NUMBER                         { EndNetSymbol }
              | "OFFPAGE:" NUMBER                        { EndOffPage }
              | "J:" NUMBER                              { EndJunction }
              | STRING ':' STRING                        { EndNamedPin }
              | NUMBER ':' STRING                        { EndComponentPin }
              ;

/* Numbers, points, lists */
point         : '[' NUMBER ',' NUMBER ']'                { Point } ;
rectangle     : '[' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ']' { Rectangle } ;
number_list   : list_item | number_list ',' list_item ;
list_item     : NUMBER                                   { ListNumber }
              | NUMBER '-' NUMBER                        { ListRange }
              ;

/* The library form */
library_records : library_record | library_records library_record ;
library_record : item | units | grid | platform ;
item          : item_open item_contents                  { ItemEnd } ;
item_open     : item_head item_options                   { ItemOpen } ;
item_head     : "*ITEM"                                  { ItemHead } ;
item_options  : item_option | item_options item_option ;
item_option   : decal_option
              | "ACTION=" NUMBER                         { ItemAction }
              ;
item_contents : item_content | item_contents item_content ;
item_content  : element | library_style | library_logic
              | "LOGICTEXT:"                             { LogicText }
              ;
library_style : library_style_head STRING style_options  { LibraryStyle } ;
library_style_head : "STYLE" '(' NUMBER ')'              { LibraryStyleHead } ;
library_logic : library_logic_first ';' number_list      { LibraryLogic } ;
library_logic_first : library_logic_head logic_options number_list { LibraryLogicFirst } ;
library_logic_head : "LOGIC"                             { LibraryLogicHead } ;
%%
