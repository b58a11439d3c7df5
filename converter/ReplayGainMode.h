// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a batch writes ReplayGain, and whose: each file's own loudness
// (track), or with it that of the file's album too, the files of one
// source folder (album). Pure, any thread.
#pragma once

#include <QByteArray>

enum class CReplayGain { kOff, kTrack, kAlbum };

// "off", "track", "album": the names the command line and the settings use.
const char* ReplayGainName(CReplayGain mode);
// Sets `mode` from one of those names; false, leaving it, for any other.
[[nodiscard]] bool ParseReplayGain(const QByteArray& name, CReplayGain& mode);
