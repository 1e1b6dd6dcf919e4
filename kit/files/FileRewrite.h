// Changing a file's contents in place of writing it from scratch: the file is
// copied into the safe writer, the copy changed through a stream over it, and
// the copy takes the file's name only once it is whole. The file keeps its
// modification time, for changes (a page setup, a print record) that do not
// change the document.
//
//   OSErr code = RewriteFileKeepingTime(&spec, [&](StreamRef out) {
//     Check(SetStreamPosition(out, end));
//     Check(WriteTrailer(out));
//   });
#pragma once

#include <functional>

#include "kit/DataStream.h"
#include "platform/core/Files.h"

// `edit` runs inside a failure frame (Check and RaiseFailure end it); the
// stream is flushed after it. `beforeRename`, when given, runs once the copy
// is complete and before it takes the file's name. On an error the file is
// left as it was and the error is returned.
OSErr RewriteFileKeepingTime(const FSSpec* spec, const std::function<void(StreamRef)>& edit,
                             const std::function<void()>& beforeRename = nullptr);
