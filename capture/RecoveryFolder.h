// SPDX-License-Identifier: GPL-3.0-or-later
// The private folder where each recording is written as it arrives, and from
// which a later run recovers what a crash, a kill or a closed window left:
// $XDG_STATE_HOME/audiotools/recordings, or ~/.local/state/audiotools/
// recordings without an absolute XDG_STATE_HOME. The folders this makes are
// 0700, the files in it 0600.
//
// A recording's file stays locked while a recorder writes or offers it
// (CWaveFileWriter), so a recorder started meanwhile passes it over.
//
// Any thread; every call blocks on the file system.
#pragma once

#include "platform/win32/win32_types.h"
#include "wave/CWaveFileWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RecoveryFolder {

// The folder, made with its missing parents when it is not there, and made
// private (0700) when it was open to others. The way to it is walked as
// OpenSafeFolder walks it: every folder above it the user's or root's, and
// none that others may write (but a sticky one such as /tmp). 0, or errno:
// ENOENT without a home folder, ENOTDIR when it is not a folder, EACCES
// when it or a folder on the way is refused (the debug trace says which).
[[nodiscard]] int Open(std::string& folder);

// Whether a recording could start now: the folder is there and writable
// (0, or errno as Open, EACCES when it cannot be written), and its disk has
// room for more than `bytes` (else ENOSPC; a disk that does not tell has).
[[nodiscard]] int CheckRoom(std::uint64_t bytes);

// A new recording file in the folder, named by the time it starts
// ("recording-20250102-130405.wav", "-2" and on for a name taken), with the
// header of no data: 0 or errno.
[[nodiscard]] int CreateRecording(const WAVEFORMATEX& format, CWaveFileWriter& file);

// The recordings that earlier runs left there and that no running recorder
// holds, oldest first, each open and locked until it is closed. A file that
// is not the user's own regular file, that others may write, or that this
// system did not write is passed over and left as it is; a take of this
// system's without audio is removed.
std::vector<std::unique_ptr<CWaveFileWriter>> FindLeftRecordings();

}  // namespace RecoveryFolder
