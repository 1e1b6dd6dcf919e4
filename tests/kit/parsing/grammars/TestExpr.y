/* Lines of arithmetic with error recovery: the parse engine's main test
   grammar. Each action names its rule (see docs/parsers.md). */
%token NUMBER
%nonassoc '<'
%left '+' '-'
%left '*' '/'
%%
list : %empty               { ListEmpty }
     | list line            { ListLine }
     ;
line : expr ';'             { Line }
     | error ';'            { LineError }
     ;
expr : expr '+' expr        { Add }
     | expr '-' expr        { Subtract }
     | expr '*' expr        { Multiply }
     | expr '/' expr        { Divide }
     | expr '<' expr        { Less }
     | '(' expr ')'         { Parenthesis }
     | NUMBER               { Number }
     ;
%%
