// What the library room's files share and nothing outside it uses.
#pragma once

// Keeps the reason LibraryDamageReason() gives for the damage about to be returned.
void NoteLibraryDamage(const char* reason);
