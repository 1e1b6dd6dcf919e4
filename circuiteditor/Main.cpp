// The schematic editor: the platform starts the program, and the editor's
// application main brings it up and runs it (schematic/editor/app/SchematicApp.h).
#include "platform/qt/QtApplication.h"
#include "schematic/editor/app/SchematicApp.h"

int main(int argc, char** argv) {
  return StartApplication(argc, argv, kSchematicProgram, kSchematicIconId, SchematicAppMain);
}
