// Utilities > "Sort Current Library": the footprints of the current library
// channel put in natural order of their names (DIP8, DIP8A, DIP14, SO8), the
// directory written back into the library file.
#pragma once

// Sorts the current channel's directory (names compared by their letters,
// then their first number, then what follows it; equal names keep their
// order), numbers the entries 1, 2, ..., writes the directory into the
// library (a failed write is shown, and the directory stays as it was),
// rebuilds the footprint menu and selects its first footprint. Nothing
// without an open library.
void SortCurrentLibrary();
