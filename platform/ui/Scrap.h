// The system clipboard as the programs use it for copy and paste: emptying
// it, putting a picture or a text there, reading what it holds, and its
// change count, which tells a program whether anyone (itself included) has
// changed the clipboard since it last looked.
//
//   ZeroScrap();
//   PutScrapPicture(emfBytes, pngBytes);   // offered as EMF and as PNG
//   gRemembered = GetScrapChangeCount();
//   ...
//   if (GetScrapChangeCount() != gRemembered) ...  // another program copied meanwhile
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Types.h"

// Empties the clipboard. noErr, or kErrInvalidParameter without a GUI
// application (nothing then changes).
OSErr ZeroScrap();
// How many times the clipboard's contents have changed in this run, by this
// program or another.
int32_t GetScrapChangeCount();
// Puts a picture on the clipboard: the enhanced metafile under "image/emf"
// and "image/x-emf" (and the Windows format name "application/x-qt-windows-
// mime;value=\"Enhanced Metafile\""), with a PNG rendering under
// "image/png" for the programs that paste only images. Either may be empty
// (it is then left out). noErr, or kErrInvalidParameter without a GUI
// application.
OSErr PutScrapPicture(const std::string& emf, const std::string& png);
// Puts a plain text (UTF-8) on the clipboard in place of what it held.
// noErr, or kErrInvalidParameter without a GUI application.
OSErr PutScrapText(std::string_view utf8);
// The bytes the clipboard holds under a MIME type ("" when none).
std::string GetScrapData(const char* mimeType);
