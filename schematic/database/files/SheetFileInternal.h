// What the reader and the writer of the sheet file share, and nothing else uses.
#pragma once

#include "platform/core/Types.h"

namespace sheet_file_detail {

// Refuses the file as damaged for the reason given (raises kErrSheetDamaged).
[[noreturn]] void Damaged(const char* reason);
// Raises a nonzero code.
void Check(OSErr err);

// The numeric fields of a stored print record, converted from the other
// byte order.
inline constexpr const char* kPrintRecordTemplate = "LW4L6";

}  // namespace sheet_file_detail
