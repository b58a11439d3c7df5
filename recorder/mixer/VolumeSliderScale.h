// SPDX-License-Identifier: GPL-3.0-or-later
// The scale between a volume slider's position and a mixer volume value.
// A position p stands for p x 257, so 0..255 covers 0..65535.
#pragma once

#include <cstdint>

constexpr std::int32_t kVolumePerSliderStep = 257;
// Moving the stereo-mix slider sets the other analog sources to 150/257 of
// its level.
constexpr std::int32_t kVolumePerSliderStepOfSideSources = 150;

// Rounds toward zero, so the -1 of a failed read is shown at position 0.
constexpr int SliderPositionOfVolume(std::int32_t value) { return value / kVolumePerSliderStep; }
constexpr std::int32_t VolumeOfSliderPosition(int position) { return position * kVolumePerSliderStep; }
