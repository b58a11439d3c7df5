// SPDX-License-Identifier: GPL-3.0-or-later
// An output format's name as the user reads it. The engine names a format
// "128 kBit/s, 44100 Hz, 立体声", with its channels in words, or "level 5"
// for FLAC's; the name is what the engine, the settings and `-f` know it
// by, and only its words are translated for showing. Pure, any thread.
#pragma once

#include <QString>

// "128 kBit/s, 44100 Hz, 立体声" in the program's language: each part of the
// name that is a word ("单声道", "立体声", "6 声道", "level 5", which
// Chinese shows as "压缩级别 5") translated, the rest as it is.
QString FormatNameText(const QString& name);
