// A document remembers the identity of its file (FileIdentity: device, inode,
// size, modification time) when it is read from it and after each save into
// it. Before the program writes over that file again, a file that is no
// longer the one remembered was saved by someone else meanwhile (another
// program, another copy of this one): the person is asked before their work
// is replaced.
//
//   doc->identity = CurrentFileIdentity(doc->spec);          // opened, saved
//   ...
//   if (FileChangedSince(doc->spec, doc->identity) &&
//       !Ask(ChangedOnDiskQuestion(doc->spec, "this design"))) return kErrCancelled;
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Files.h"

// The file as it is now; the identity of a missing file when none is there.
FileIdentity CurrentFileIdentity(const FSSpec& spec);
// Whether something known was remembered (a file was read from or saved).
bool FileIdentityKnown(const FileIdentity& known);
// True only when an identity was remembered and the file now there is
// another one (or the same one changed). A file that is gone, or that was
// never read or saved, has nothing of someone else's to lose.
bool FileChangedSince(const FSSpec& spec, const FileIdentity& known);
// "\"NAME\" was changed on disk since it was opened or last saved. Replace
// it with REPLACEMENT?", the question asked before writing over such a file.
std::string ChangedOnDiskQuestion(const FSSpec& spec, std::string_view replacement);
