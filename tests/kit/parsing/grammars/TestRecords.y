/* Keyword records in the manner of the text readers: many tokens, optional
   parts, lists and repeated groups, so that the tables have many rows to pack. */
%token NUMBER WORD
%token K_FILE "*FILE" K_END "*END" K_NET "*NET" K_COMP "*COMP" K_TEXT "*TEXT"
%token K_NAME "NAME=" K_FLAGS "FLAGS=" K_LAYER "LAYER=" K_AT "AT=" K_SIZE "SIZE="
%token K_PIN "PIN" K_VIA "VIA" K_WIRE "WIRE" K_PTS "PTS" K_W "W:" K_L "L:"
%token K_YES "YES" K_NO "NO" K_ON "ON" K_OFF "OFF" K_BOLD "BOLD" K_ITALIC "ITALIC"
%token K_SET "SET" K_ROW "ROW" K_NOTE "*NOTE"
%%
file      : K_FILE items K_END                 { File } ;
items     : item | items item ;
item      : setting | net | comp | text | K_NOTE word { Note } ;
setting   : K_SET set                          { SettingSet }
          | K_ROW row                          { SettingRow }
          | K_ON yesno                         { SettingOn }
          | K_OFF number                       { SettingOff }
          ;
net       : K_NET number netvalues connections { Net } ;
netvalues : %empty | netvalues netvalue ;
netvalue  : K_NAME word                        { NetName }
          | K_FLAGS set                        { NetFlags }
          | K_LAYER number                     { NetLayer }
          ;
connections : %empty | connections connection ;
connection  : K_PIN number K_AT point          { Pin }
            | K_VIA number K_AT point opt_size { Via }
            | K_WIRE wirevalues opt_pts        { Wire }
            ;
opt_size  : %empty | K_SIZE number             { ViaSize } ;
wirevalues: %empty | wirevalues wirevalue ;
wirevalue : K_W number                         { WireWidth }
          | K_L number                         { WireLayer }
          ;
opt_pts   : %empty | K_PTS corners             { Corners } ;
corners   : corner | corners ',' corner ;
corner    : cvalue | corner cvalue ;
cvalue    : K_W number                         { CornerWidth }
          | K_L number                         { CornerLayer }
          | point                              { CornerPoint }
          ;
comp      : K_COMP number compvalues           { Comp } ;
compvalues: %empty | compvalues compvalue ;
compvalue : K_NAME word                        { CompName }
          | K_AT point                         { CompAt }
          | K_LAYER number                     { CompLayer }
          | K_SIZE rect                        { CompSize }
          ;
text      : K_TEXT word textvalues faces       { Text } ;
textvalues: %empty | textvalues K_AT point | textvalues K_LAYER number ;
faces     : face | faces ',' face ;
face      : K_BOLD | K_ITALIC | %empty ;
point     : '[' number ',' number ']'          { Point } ;
rect      : point point                        { Rect } ;
set       : number | set ',' number ;
row       : number | row number ;
yesno     : K_YES                              { Yes }
          | K_NO                               { No }
          ;
number    : NUMBER ;
word      : WORD ;
