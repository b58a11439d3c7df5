// SPDX-License-Identifier: GPL-3.0-or-later
// What the Recorder keeps between runs: the format triple, the source picked
// in 设备_组合框, the delay box's text, the folder a take was last saved in
// and the save type, in an INI file of the XDG config folder
// ($XDG_CONFIG_HOME/audiotools/recorder.conf, ~/.config when the variable is
// unset), looked up afresh each time. GUI thread.
#pragma once

#include "recorder/mixer/RecordingSourceHandlers.h"

#include <QString>

#include <cstdint>

struct RecorderSettings {
  std::int32_t channels = 1;
  std::int32_t samplesPerSec = 8000;
  std::int32_t bitsPerSample = 16;
  int sourceItem = static_cast<int>(RecordingSourceItem::StereoMix);
  QString delay;
  QString lastFolder;  // empty: none yet, or it is gone
  QString saveType = QStringLiteral("wav");

  // What was saved last; what is missing or out of range comes back as
  // above, a first run gives those defaults, and a folder that no longer
  // exists comes back empty.
  static RecorderSettings Load();
  void Save() const;
};
