#pragma once
// The editor's zoom arithmetic: half steps between 50 % and 800 % for the zoom buttons, and the
// rule for a percentage typed into the zoom box.
#include <optional>
#include <string_view>

namespace zoom {

inline constexpr float kMin = 0.5f;
inline constexpr float kMax = 8.0f;
inline constexpr int kMinPercent = 50;
inline constexpr int kMaxPercent = 800;
// The zoom box's edit field holds at most this many characters ("800%").
inline constexpr int kTextLimit = 4;

// The percentage shown for a zoom factor: the integer part of (zoom + 0.001) × 100, so that
// 1.5f shows 150 although it is stored as 1.4999….
int Percent(float zoom);

// The next half step above (below) the zoom, or nothing when that step leaves 50 … 800 %.
// In from 120 % is 150 %, from 150 % is 200 %; out from 120 % is 100 %, from 150 % is 100 %.
std::optional<float> StepIn(float zoom);
std::optional<float> StepOut(float zoom);

// The zoom box's text: one final "%" is dropped; the rest, when it is one or more digits, is
// the percentage limited to 50 … 800; anything else (empty, letters, a sign) gives `current`.
int ParseTypedPercent(std::wstring_view text, int current);

// Pinch gesture: one tenth per step, held at the limits.
float PinchStep(float zoom, bool spread);

}  // namespace zoom
