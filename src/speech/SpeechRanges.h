#pragma once
// The ranges of the speech component's rate, pitch and volume, as the window's track bars
// have them: the component keeps its values within them, and the command line takes them.
namespace zv {

inline constexpr int kRateMin = -10, kRateMax = 10;
inline constexpr int kPitchMin = -10, kPitchMax = 10;
inline constexpr int kVolumeMin = 0, kVolumeMax = 100;

}  // namespace zv
