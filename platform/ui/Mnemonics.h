// Keyboard mnemonics for the buttons of a dialog or an alert: Alt and the
// underlined letter presses the button.
//
//   std::vector<std::string> shown = AssignMnemonics({"OK", "Cancel", "Bal. To Log"});
//   // "&OK", "&Cancel", "&Bal. To Log"
//
// Texts are the model's (Windows-1252; "&&" is one "&", "&x" a mnemonic the
// text already chose). A text keeps its own mnemonic; the others get the
// first letter or digit that starts a word and no other button has taken,
// else the first such character anywhere in the text, else none.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> AssignMnemonics(const std::vector<std::string>& titles);
