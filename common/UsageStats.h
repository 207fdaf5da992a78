#pragma once
// Usage statistics. The maker's statistics library is optional; without it every call here
// returns at once and has no effect, so callers never check anything.
namespace usage {

void Start();
void ReportVersions(const wchar_t* installed, const wchar_t* current);
void RecordEvent(const wchar_t* name);
void Stop();

}  // namespace usage
