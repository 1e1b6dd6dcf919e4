/*
 * Edits a safe writer's copy of a file through a stream, commits it, then restores the old
 * modification time.
 */
#include "kit/files/FileRewrite.h"

#include "kit/FailureFrames.h"
#include "platform/core/SafeWrite.h"

namespace {

void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

}  // namespace

OSErr RewriteFileKeepingTime(const FSSpec* spec, const std::function<void(StreamRef)>& edit,
                             const std::function<void()>& beforeRename) {
  int64_t modified = 0;
  // Read before the commit replaces the file. Failure here does not stop the rewrite; the time is
  // just not restored.
  const bool haveTime = FSpGetFileTimes(spec, &modified, nullptr) == noErr;
  SafeWrite output;
  StreamRef out = nullptr;
  OSErr code = ArmFailureFrame([&] {
    Check(BeginSafeWrite(spec, &output));
    Check(CopyIntoSafeWrite(spec, &output));
    Check(OpenStream(kStreamFile, output.refNum, &out));
    edit(out);
    Check(FlushStream(out, true));
  });
  // Closed on success and failure alike, before the copy is committed or abandoned.
  if (out) CloseStream(out);
  if (code) {
    AbandonSafeWrite(&output);
    return code;
  }
  if (beforeRename) beforeRename();
  code = CommitSafeWrite(&output);
  if (code) return code;
  if (haveTime) FSpSetModifiedTime(spec, modified);
  return noErr;
}
