/*
 * Looks up a file's identity, compares it with a remembered one and words the question to ask
 * before overwriting. A failed lookup counts as unchanged.
 */
#include "kit/files/ChangedOnDisk.h"

FileIdentity CurrentFileIdentity(const FSSpec& spec) {
  FileIdentity identity;
  // A spec without a name is not looked up and gives the default identity.
  if (spec.name[0]) FSpGetFileIdentity(&spec, &identity);
  return identity;
}

bool FileIdentityKnown(const FileIdentity& known) { return known.inode != 0 || known.device != 0; }

bool FileChangedSince(const FSSpec& spec, const FileIdentity& known) {
  if (!FileIdentityKnown(known)) return false;
  FileIdentity now;
  if (FSpGetFileIdentity(&spec, &now) != noErr) return false;
  return !SameFileIdentity(now, known);
}

std::string ChangedOnDiskQuestion(const FSSpec& spec, std::string_view replacement) {
  return "\"" + FSSpecName(spec) + "\" was changed on disk since it was opened or last saved. Replace it with " +
         std::string(replacement) + "?";
}
