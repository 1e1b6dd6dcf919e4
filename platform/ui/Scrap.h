// The system clipboard as the programs use it for copy and paste: emptying
// it, putting a picture or a text there, reading what it holds, and its
// change count, which tells a program whether anyone (itself included) has
// changed the clipboard since it last looked.
//
//   ZeroScrap();
//   PutScrapPicture(emfBytes, pngBytes);   // offered as EMF and as PNG
//   OfferScrapPicture(std::make_unique<MyPicture>(...));  // the same, drawn when asked for
//   gRemembered = GetScrapChangeCount();
//   ...
//   if (GetScrapChangeCount() != gRemembered) ...  // another program copied meanwhile
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
// A picture that the clipboard offers as PutScrapPicture does, drawn only
// when a program (this one or another) asks for it: a large copy costs
// nothing to draw until something pastes it. The clipboard keeps the source
// until its contents are replaced, by this program or another, and then
// destroys it; each of the two forms is drawn at its first request and kept
// for the next ones.
class ScrapPictureSource {
 public:
  virtual ~ScrapPictureSource();
  // The enhanced metafile, and its PNG rendering ("" for none).
  virtual std::string Picture() = 0;
  virtual std::string Rendering() = 0;
};
// Puts the source's picture on the clipboard in place of what it held, under
// the types of PutScrapPicture (the EMF's three and "image/png"). noErr, or
// kErrInvalidParameter without a GUI application (the source then goes at
// once).
OSErr OfferScrapPicture(std::unique_ptr<ScrapPictureSource> source);
// As the program ends (its drawing still working): where the window system
// hands the clipboard's contents to a clipboard manager when a program quits
// (X11), the parts of an offered picture not yet drawn are drawn now; then
// the offer asks its source for nothing more.
void SettleScrapOffer();
// Puts a plain text (UTF-8) on the clipboard in place of what it held.
// noErr, or kErrInvalidParameter without a GUI application.
OSErr PutScrapText(std::string_view utf8);
// The bytes the clipboard holds under a MIME type ("" when none).
std::string GetScrapData(const char* mimeType);
// The MIME types the clipboard offers, as a program asks before it pastes.
std::vector<std::string> GetScrapTypes();
