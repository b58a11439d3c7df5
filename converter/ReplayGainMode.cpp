// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/ReplayGainMode.h"

#include "converter/NamedValues.h"

namespace {

// One table serves both directions, so writing a mode's name and reading it back cannot drift
// apart; a mode without an entry here would be named "" and no name would parse to it.
constexpr CNamedValue<CReplayGain> kNames[] = {
    {CReplayGain::kOff, "off"}, {CReplayGain::kTrack, "track"}, {CReplayGain::kAlbum, "album"}};

}  // namespace

const char* ReplayGainName(CReplayGain mode) { return NameIn(kNames, mode); }

bool ParseReplayGain(const QByteArray& name, CReplayGain& mode) { return ParseNameIn(kNames, name, mode); }
