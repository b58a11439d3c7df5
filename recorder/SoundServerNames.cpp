// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/SoundServerNames.h"

#include "platform/winmm/SoundServerApplication.h"

#include <QCoreApplication>

namespace SoundServerNames {

// Each name is translated anew on every call, so Install, which passes on the application's name
// as text, has to run after the translator is installed to get the translated one.
QString Application() { return QCoreApplication::translate("SoundServerNames", "录音机"); }

QString Recording() { return QCoreApplication::translate("SoundServerNames", "录音"); }

QString Waveform() { return QCoreApplication::translate("SoundServerNames", "波形"); }

QString Level() { return QCoreApplication::translate("SoundServerNames", "电平"); }

void Install() { SetSoundServerApplication({Application().toStdString(), kIconName}); }

}  // namespace SoundServerNames
