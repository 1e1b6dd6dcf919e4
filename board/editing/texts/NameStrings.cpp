/*
 * Builds the notice that a text was cut to a length and shows it or asks whether to go on; a null
 * text reads as empty.
 */
#include "board/editing/texts/NameStrings.h"

#include <string>

#include "board/shell/dialogs/CommonDialogs.h"
#include "platform/core/Strings.h"

uint8_t AskCutStringLength(bool informOnly, ConstStringPtr text) {
  std::string message = "The number of characters has been reduced to * " +
                        (text ? PStrToString(text) : std::string()) + " * for this operation.";
  if (informOnly) {
    ShowErrorAlert(std::string_view(message));
    return 1;
  }
  message += " Do you wish to continue?";
  return ConfirmAlert(std::string_view(message), "YES", "NO") == 1 ? 1 : 0;
}
