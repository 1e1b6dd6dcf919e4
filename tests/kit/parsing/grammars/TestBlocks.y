/* Nested blocks of items, with keyword aliases and no error rule: any syntax
   error gives the parse up. The start symbol repeats, so the accepting state
   also shifts. */
%token NUMBER WORD
%token KW_BEGIN "begin"
%token KW_END "end"
%token KW_UNUSED "unused"  /* known to the lexer, used by no rule */
%%
blocks : block                  { BlocksOne }
       | blocks block           { BlocksMore }
       ;
block  : KW_BEGIN items "end"   { Block }  /* { a comment is not an action } */
       ;
items  : item                   { ItemsOne }
       | items[list] ',' item   { ItemsMore }
       ;
item   : NUMBER                 { ItemNumber }
       | WORD                   { ItemWord }
       | block                  { ItemBlock }
       | %empty
       ;
