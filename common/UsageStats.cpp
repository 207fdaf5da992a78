#include "UsageStats.h"

// The statistics library is not part of this suite and is not installed alongside it; these
// entry points keep the call sites in place for a build that links it.
namespace usage {

void Start() {}
void ReportVersions(const wchar_t*, const wchar_t*) {}
void RecordEvent(const wchar_t*) {}
void Stop() {}

}  // namespace usage
