/* The text form of packaging files: a header line per package (name,
   designator prefix, shape and parameters), then its hidden-connection lines
   and its section lines with their pin-swap pairs. TAB and the comma are
   interchangeable separators. Each action names its rule. */
%token WORD NUMBER END_OF_FILE
%%
file : blank_lines_opt packages_opt eof_opt ;
blank_lines_opt : %empty | blank_lines ;
blank_lines : blank_line | blank_lines blank_line ;
blank_line : '\r'                               { BlankLine } ;
packages_opt : %empty | packages ;
packages : package | packages package ;
package : header_line details                   { Package } ;
header_line : header_start header_fields '\r'   { HeaderLine } ;
header_start : field sep field sep              { HeaderStart } ;
header_fields : header_field_list               { HeaderFields } ;
header_field_list : field                       { FirstHeaderField }
                  | header_field_list field_sep field { HeaderField }
                  ;
field_sep : sep                                 { FieldSeparator } ;
sep : '\t' | ',' ;
field : WORD | NUMBER ;
details : detail_line | details detail_line ;
detail_line : hidden_line '\r'                  { HiddenLineEnd }
            | section_line line_end             { SectionLineEnd }
            ;
hidden_line : sep '\\' net sep pin | hidden_line sep pin ;
net : field                                     { NetName } ;
pin : field                                     { Pin } ;
section_line : section_head | section_line pair ;
section_head : sep NUMBER sep NUMBER            { SectionHead } ;
pair : sep field sep field                      { Pair } ;
line_end : blank_lines | END_OF_FILE ;
eof_opt : %empty | END_OF_FILE ;
%%
