// SPDX-License-Identifier: GPL-3.0-or-later
// How far the measured pitch of a recorded test tone may stray from the
// tone played. A dropout of the player on a loaded machine breaks the tone's
// phase and moves the spectrum's peak by a few hertz (437 Hz for 440 was
// seen); the faults these checks are for move it much further: a wrong rate
// by 8 % or more (44100 against 48000), a wrong sample layout leaves no tone.
#pragma once

constexpr double kTonePitchTolerance(double frequency) { return 0.01 * frequency; }
