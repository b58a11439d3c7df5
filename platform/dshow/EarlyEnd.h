// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule by which a source's audio ends early: it stops short of the
// length that its file states by more than a tenth of that length and by
// more than 2 s. The stated length of an honest file can be a little off
// (an MP4's priming, a video's longer track, a rounded header), never by a
// tenth; a short file is given the 2 s besides. The sources that know a
// stated length (the FFmpeg source, the WAVE Parser) end such a stream with
// HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) instead of its end. Any thread.
#pragma once

#include "platform/dshow/dshow_types.h"

// Whether audio that ended after `delivered`, of a file that states
// `stated` (both in 100-ns units), ended early.
bool EndedEarly(REFERENCE_TIME stated, REFERENCE_TIME delivered);
