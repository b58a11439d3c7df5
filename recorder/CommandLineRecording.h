// SPDX-License-Identifier: GPL-3.0-or-later
// The recording `recorder --record` makes, without a window or a display:
// the window's engine (capture/WaveRecord.h), into the same recovery
// folder, from the source --source names (the program's own choice, as the
// window's; the desktop's default input is left alone), until the duration
// has been recorded or SIGINT or SIGTERM comes; a server that goes away and
// comes back mid-way is recorded from again, into the same take, as the
// window does. Then FILE is saved whole. On a terminal, standard error shows
// the elapsed time and the level while it records; failures are said there,
// in the program's language.
//
// Thread: the main thread, before any other thread of the program starts
// (SIGINT and SIGTERM are blocked for every thread and taken here); blocks
// until the recording has ended. A QCoreApplication and the program's
// language are in place.
#pragma once

#include "recorder/RecordCommandLine.h"

// The exit status: 0 once FILE is saved, 1 when the recording or the save
// failed (or the recording was cut short and saved as far as it went).
int RunCommandLineRecording(const RecordOptions& options);
