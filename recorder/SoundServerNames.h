// SPDX-License-Identifier: GPL-3.0-or-later
// The names under which the recorder appears in the desktop's volume
// controls, in the program's language: the application, with the icon of
// its menu entry, and its record streams: the recording, the waveform probe
// and the level meter. GUI thread.
#pragma once

#include <QString>

namespace SoundServerNames {

// The icon of the recorder's menu entry (desktop/).
inline constexpr char kIconName[] = "audiotools-recorder";

// "录音机", the name of the menu entry.
QString Application();
// "录音", the stream of the recording.
QString Recording();
// "波形", the stream of the live waveform.
QString Waveform();
// "电平", the level meter's stream while nothing records.
QString Level();

// Makes Application() and kIconName the process's sound server application,
// for the devices and the mixer opened from then on.
void Install();

}  // namespace SoundServerNames
