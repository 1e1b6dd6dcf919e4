// Program resources: text files under resources/<program>/ embedded with Qt's
// resource system. Lookups try the current program's folder, then the folder
// of the program it is built on (when it has one), then "common".
//
//   resources/<program>/strings.txt          numbered strings: "<id> <text>" per line
//   resources/<program>/<kind>/<id>.<ext>    one resource per file (dialogs, menus,
//                                            bitmaps, cursors, data...)
//
// Text in resource files is UTF-8 and is handed out as Windows-1252 bytes, the
// form of stored strings. In strings.txt "\n", "\t", "\\" and "\xHH" are escapes.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Types.h"

// Sets the program and forgets any base program.
void SetResourceProgram(const std::string& program);
// A program built from another's sources (the photoplotter on the board
// editor's) finds that program's resources after its own.
void SetResourceBaseProgram(const std::string& base);
const std::string& ResourceProgram();

// Raw bytes of resources/<program>/<relativePath>; false when there is none.
bool LoadResourceFile(const std::string& relativePath, std::string& out);
// Raw bytes of <kind>/<id>.<ext>.
bool LoadResource(const std::string& kind, int32_t id, const std::string& ext, std::string& out);
// Ids present for a kind, ascending.
std::vector<int32_t> ListResourceIds(const std::string& kind, const std::string& ext);
// The numbered string, as Windows-1252 bytes; false when there is none.
bool GetResourceString(int32_t id, std::string& out);
