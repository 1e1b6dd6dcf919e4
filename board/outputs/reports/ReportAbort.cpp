// Escape during a report. Kept apart from the shell's cursor names, which the
// platform's event header names too.
#include "board/outputs/reports/ReportOutput.h"
#include "board/shell/designs/DesignBounds.h"
#include "platform/ui/Events.h"

bool CheckReportAbort() {
  if (IsEscapeKeyDown()) gPlotOutputFailed = true;
  return gPlotOutputFailed;
}
