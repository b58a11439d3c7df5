// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg's own log goes to the layer's debug trace, area "ffmpeg"
// (AUDIOTOOLS_DEBUG), never straight to the terminal, where its lines would
// break the command line's output and progress bar.
//
// Any thread; the first call sets the route for the process (libavutil's
// callback is global), later ones do nothing.
#pragma once

void RouteFfmpegLogToTrace();
