// The key that chooses the router file's net form, read as the nets are
// written (apart from the shell's cursor names, which the kit's clash with).
#include "board/routing/exchange/RouterExportInternal.h"
#include "platform/ui/Events.h"

bool router_export::NetFormChosen() { return IsKeyDown(kVKControl); }
