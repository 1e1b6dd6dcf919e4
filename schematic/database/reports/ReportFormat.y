/* The report format language: an optional _KANJI line, then report
   definitions. Each definition opens with its report kind's keyword line and
   goes on with section keyword lines, each followed by its data line; a custom
   report (_COMBO) names members of kinds defined before it. The lexer
   (ReportFormatCompiler.cpp) works line by line and gives every keyword token
   its report kind or section as value, so the keyword rules need no actions.
   The tokens keep the numbers the keyword table gives them: they are declared
   in that order. There is no error rule: a syntax error ends the compilation. */
%token KW_NETLIST "_NETLIST"
%token KW_PARTLIST "_PARTLIST"
%token KW_WIRELIST "_WIRELIST"
%token KW_PINLIST "_PINLIST"
%token KW_COMBO "_COMBO"
%token KW_ENDCOMBO "_ENDCOMBO"
%token KW_ONLYCOMBO "_ONLYCOMBO"
%token KW_SUFFIX "_SUFFIX"
%token KW_HEADER "_HEADER"
%token KW_FOOTER "_FOOTER"
%token KW_PART "_PART"
%token KW_FIRSTPIN "_FIRSTPIN"
%token KW_PINS "_PINS"
%token KW_FIRSTWIRE "_FIRSTWIRE"
%token KW_WIRES "_WIRES"
%token KW_TERMINATOR "_TERMINATOR"
%token KW_SORT "_SORT"
%token KW_PINSORT "_PINSORT"
%token KW_WIDTH "_WIDTH"
%token KW_BREAK "_BREAK"
%token KW_WARNING "_WARNING"
%token DATA
%token EOL
%token BAD_KIND_LINE
%token BAD_SECTION_LINE
%token KW_KANJI "_KANJI"
%%
format          : kanji_option definitions ;
kanji_option    : "_KANJI"                              { Kanji }
                | %empty
                ;
definitions     : definition | definitions definition ;
definition      : partlist_head part_sections
                | netlist_head net_sections
                | pinlist_head pin_sections
                | wirelist_head wire_sections
                | combo_head combo_items "_ENDCOMBO"    { ComboEnd }
                | BAD_KIND_LINE                         { BadKindLine }
                ;
partlist_head   : "_PARTLIST"                           { PartListHead } ;
netlist_head    : "_NETLIST"                            { NetListHead } ;
pinlist_head    : "_PINLIST"                            { PinListHead } ;
wirelist_head   : "_WIRELIST"                           { WireListHead } ;

part_sections   : part_section | part_sections part_section ;
part_section    : common_section
                | part_keyword data_line                { PartSection }
                ;
part_keyword    : "_PART" | "_SORT" ;

net_sections    : net_section | net_sections net_section ;
net_section     : common_section
                | net_keyword data_line                 { NetSection }
                ;
net_keyword     : "_FIRSTPIN" | "_PINS" | "_TERMINATOR" ;

pin_sections    : pin_section | pin_sections pin_section ;
pin_section     : common_section
                | pin_keyword data_line                 { PinSection }
                ;
pin_keyword     : "_FIRSTPIN" | "_PINS" | "_TERMINATOR" | "_SORT" | "_PINSORT" ;

wire_sections   : wire_section | wire_sections wire_section ;
wire_section    : common_section
                | wire_keyword data_line                { WireSection }
                ;
wire_keyword    : "_FIRSTWIRE" | "_WIRES" | "_TERMINATOR" ;

common_section  : common_keyword data_line              { CommonSection }
                | "_ONLYCOMBO"                          { OnlyCombo }
                | BAD_SECTION_LINE                      { BadSectionLine }
                ;
common_keyword  : "_HEADER" | "_FOOTER" | "_WARNING" | "_WIDTH" | "_BREAK" ;

combo_head      : combo_keyword data_line               { ComboHead } ;
combo_keyword   : "_COMBO"                              { ComboKeyword } ;
combo_items     : combo_item | combo_items combo_item ;
combo_item      : member_kind data_line                 { ComboMember }
                | "_SUFFIX" data_line                   { ComboSuffix }
                | BAD_SECTION_LINE                      { ComboBadLine }
                ;
member_kind     : report_kind                           { MemberKind } ;
report_kind     : "_PARTLIST" | "_NETLIST" | "_PINLIST" | "_WIRELIST" ;

data_line       : items EOL                             { DataLine }
                | EOL                                   { EmptyDataLine }
                ;
items           : item | items item ;
item            : DATA                                  { DataItem }
                | bracket
                ;
bracket         : open content ']' ;
open            : '['                                   { OpenBracket } ;
content         : data_line                             { BracketContent } ;
