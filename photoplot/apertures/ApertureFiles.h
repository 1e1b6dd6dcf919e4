// Aperture-table files (".GAT"): text, one line per non-empty table
// position, "position TAB first size TAB second size TAB style TAB draw flag"
// and CR LF, in decimal. A save appends a whole table to the file beside the
// design; a load applies the lines in order (the last line for a position
// wins; positions the file does not name keep their contents).
//
// A load reads the whole file before it changes anything: a line that does
// not parse, or a value out of its range, stops it with the line's number and
// leaves the table as it was.
//
//   int32_t badLine = 0;
//   OSErr err = LoadApertureTableFile(&spec, &gApertureDialogTable, &badLine);
//   if (badLine) ... the syntax-error alert naming the line ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/database/records/DesignRecord.h"
#include "photoplot/apertures/ApertureTable.h"
#include "platform/core/Files.h"

constexpr OSType kApertureTableFileType = FourCC("GAT ");
// The longest line a table file may hold, without its line end.
constexpr int32_t kApertureFileLineMax = 256;
// Table files larger than this are refused whole.
constexpr int64_t kApertureFileSizeMax = 16 * 1024 * 1024;

// The lines a save writes for the table.
std::string ApertureTableFileText(const ApertureTable& table);

// The table file of a design: its file's name less a trailing ".ASC" and
// then a trailing ".QBD" (any case), with ".GAT", in the design's folder.
// False for a design that has no file yet.
bool ApertureTableFileSpec(const DesignRecord* design, FSSpec* spec);

// Appends the table's lines to the file (made when missing) through the safe
// writer: the old contents and the new lines go into a new file that takes
// the old one's place. Fewer free bytes on the volume than the result needs
// gives kErrDiskFull and leaves the file as it was. The name is the design's
// (ApertureTableFileSpec): a link under it is refused, as the safe writer
// refuses derived names.
OSErr AppendApertureTableFile(const FSSpec* spec, const ApertureTable& table);

// Applies the lines of a table file to the table. Returns 0, or the number
// (from 1) of the first line that is not five decimal fields within their
// ranges (position 10..249, sizes 0..32000, style 0..100, draw flag 0..1;
// missing fields read as 0). A line ends at CR, LF or CR LF; an empty line
// ends the file. On an error the table is unchanged.
int32_t ReadApertureTableText(std::string_view text, ApertureTable* table);

// Reads the file and applies it as ReadApertureTableText does. The file
// error, or 0; *errorLine is the bad line's number, or 0. A file larger than
// kApertureFileSizeMax is refused with kErrInvalidParameter.
OSErr LoadApertureTableFile(const FSSpec* spec, ApertureTable* table, int32_t* errorLine);

// The open dialog "Select Aperture Document" with the filters "Gerber
// Aperture Table Files" and "All Files", in the folder remembered for output
// files (whose filter index is shared with other dialogs, hence the shift by
// 9 of indexes above 10 before and above 1 after). True with *spec when a
// file was chosen.
bool ChooseApertureTableFile(FSSpec* spec);
