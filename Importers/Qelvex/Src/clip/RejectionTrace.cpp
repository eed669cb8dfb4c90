#include "clip/RejectionTrace.h"

#include "Gantri/PathUtils.h"
#include "tessel/Trace.h"

namespace Qelvex {
namespace {

tessel::debug::TraceGate gReasonTrace("Qelvex", kRejectionTraceLevel);

}  // namespace

void TraceRejection(Rejection reason, const tessel::UTF16String& path) {
  if (!gReasonTrace.Enabled()) return;
  gReasonTrace.Send(FormatRejection(reason, Gantri::PathUtils::ToDisplayString(path)));
}

}  // namespace Qelvex
