// The schematic editor: the platform starts the program, and the editor's
// application main brings it up and runs it (schematic/editor/app/SchematicApp.h),
// starting with the program's install (CircuitEditorHooks.h).
#include "circuiteditor/CircuitEditorHooks.h"
#include "platform/qt/QtApplication.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"

int main(int argc, char** argv) {
  gSchematicEditorHooks.programStart = InstallCircuitEditorHooks;
  return StartApplication(argc, argv, kSchematicProgram, kSchematicIconId, SchematicAppMain);
}
