// SPDX-License-Identifier: GPL-3.0-or-later
// The application as the sound server presents it: the name and icon under
// which the desktop's volume controls (pavucontrol, GNOME's and KDE's
// settings) list this program's streams.
//
// Process-wide. A program sets it at start-up, in the user's language,
// before it opens a wave-input device or the mixer; a connection made before
// keeps what it was made with. Threads: any.
#pragma once

#include <string>

struct SoundServerApplication {
  std::string name;      // empty: the executable's name
  std::string iconName;  // a name of the icon theme; empty: none
};

void SetSoundServerApplication(SoundServerApplication application);
// What was set, with the executable's name when no name was.
SoundServerApplication CurrentSoundServerApplication();
