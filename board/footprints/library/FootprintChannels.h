// The three library channels at work: opening, creating and closing a library
// on the current channel, switching channels, the footprint menu (menu 6400,
// one item per footprint), selecting, renaming and deleting a footprint,
// loading the selected footprint for the preview, and saving a footprint into
// the channel's library. Every operation works on the current channel's
// working buffer (board/shell/designs/LibraryChannels.h).
//
//   FSSpec spec;
//   if (SelectLibraryFile(&spec) && OpenFootprintLibrary(&spec))
//     SaveLibraryChannelBuffer();
//   SelectChannelFootprint(2, true);      // the second footprint, for placing
//   SwitchLibraryChannel(kChannelExternal2);
#pragma once

#include <cstdint>
#include <vector>

#include "board/footprints/library/LibraryFile.h"
#include "board/shell/designs/LibraryChannels.h"
#include "platform/core/Files.h"

constexpr int16_t kFootprintMenuId = 6400;
// The preview box of the tool palette and the point its footprint is drawn from.
constexpr Rect kChannelPreviewBox = {163, 0, 450, 48};
constexpr Point kChannelPreviewOrigin = {190, 4};
// Dialog-location slot of the library dialogs.
constexpr int16_t kLibraryDialogLocation = 1;

// ---- Opening and closing -----------------------------------------------------------------
// Opens the library on the current channel (closing the one it had): true when
// it is open there afterwards. The file that is already open on the channel
// answers true at once. A file that is not a footprint library is offered
// for upgrade (older libraries, OldLibrary.h); a damaged directory is offered
// for recovery (LibraryRepair.h).
bool OpenFootprintLibrary(const FSSpec* spec);
// Closes the current channel's library and clears the channel, its library
// mode with it: false (and nothing done) for the internal channel.
bool CloseLibraryChannel();
// Before another library comes onto the channel: the one it holds is closed,
// the placement buffer emptied and the placement shadow asked for again.
void VacateLibraryChannel();
// Creates an empty library at spec (closing the current channel first when it
// holds that file); the file is not opened.
void NewLibraryFile(const FSSpec* spec);
// The open dialog "Select Library" ("Library Files", "All Files"); true when
// a file was chosen. Remembers its folder in dialog-location slot 1.
bool SelectLibraryFile(FSSpec* spec);
// The save dialog "Create Library:" with the name given; true when a name
// was given.
bool CreateLibraryFile(FSSpec* spec);
// The working buffer goes into its slot (the channel left out of library
// mode), the channel becomes current and is loaded; its footprint is loaded,
// the footprint menu rebuilt and the library list marked changed.
void SwitchLibraryChannel(int16_t channel);
// The library's name as the channel shows it: the file's name less a
// trailing ".PLB" in any case.
void LibraryNameOf(const FSSpec& spec, unsigned char* name);

// ---- The footprint menu and the selection ---------------------------------------------------
void RebuildFootprintMenu();
// Selects footprint n (cut to the count) of the current channel and loads it;
// n below 1 changes nothing. True.
bool SelectChannelFootprint(int16_t n, bool markChanged);
// Reloads the selected footprint into the channel's loaded footprint, reduced
// for the preview; empties a placement buffer of an external channel.
void LoadChannelSymbol();
// Reads the entry's footprint from the current channel's library, turned by
// the channel's rotation; reports a damaged footprint. True when read.
bool LoadLibrarySymbol(const PlbEntry* entry, LoadedSymbol* symbol);
// Moves the footprint's elements to (0, 0) and reduces them to the width of
// the box (right - 6 pixels), drawn from the origin point.
void FitLoadedSymbolToPreview(LoadedSymbol* symbol, const Rect& box, Point origin);
void ScaleElementForPreview(DesignElement* element, int32_t divisor, Point origin);
// Asks a new name for the selected footprint and writes the directory.
void RenameLibraryFootprint();
// Removes the selected entry from the directory and writes it; with reselect
// the footprint now at its ordinal is selected. The block stays in the file
// until the library is re-packed.
void DeleteSelectedFootprint(bool reselect);
void FreeChannelDirectory();
// The tool palette's preview of the channel is to be drawn again.
void MarkLibraryListChanged();

// ---- Writing -----------------------------------------------------------------------------------
// Writes the channel's library anew through the safe writer: its bytes up to
// the end offset, the block (when given) appended, then the header and these
// entries; the entry at blockEntry (when not -1) points at the new block.
// On success the channel holds the new file and header; the directory in
// memory is the caller's to change. On failure nothing changed.
OSErr RewriteChannelLibrary(LibraryChannel* channel, const std::vector<StoredPlbEntry>& entries, Handle block,
                            int32_t blockEntry, int32_t* blockOffset);
// Before the channel's library is written anew from what the channel holds:
// when the file was changed on disk since it was opened or last written (by
// another program or another copy of this one), the user is asked whether the
// copy held here replaces it. False when the write is not to go on.
bool MayReplaceChannelLibrary(LibraryChannel* channel);
// Remembers the file as it is now (after it was opened or written).
void RememberChannelLibraryIdentity(LibraryChannel* channel);

// Saves a footprint into the current channel's library: into *entry (the
// directory entry it came from, forgotten when it is no longer in the
// directory) or a new entry named name. view holds the entry's view settings
// (its fields from the layer set on). Shows the refusals ("There should be at
// least one graphic element in the symbol!", "This symbol contains more text
// than is allowed.", "No more symbols can be saved to this Library file.",
// "There is not enough room on the disk to save the symbol!"); true when
// saved, with *entry the entry saved. A failed save changes nothing.
bool SaveFootprintToLibrary(const LibraryFootprint& footprint, const unsigned char* name, const StoredPlbEntry& view,
                            PlbEntry** entry);
// The footprint editor's save through gFootprintHooks.saveSymbolToLibrary;
// refused here while the internal channel is current or the channel has no
// library.
bool SaveEditorToLibrary(bool saveAs);
