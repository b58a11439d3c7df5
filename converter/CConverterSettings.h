// SPDX-License-Identifier: GPL-3.0-or-later
// What the converter window keeps between runs: its two folders, the file
// type and its format, the extension and the batch's options, in an INI file of the XDG config
// folder ($XDG_CONFIG_HOME/audiotools/converter.conf, ~/.config when the
// variable is unset), looked up afresh each time. GUI thread.
#pragma once

#include "conversion/ConversionOutput.h"
#include "converter/CBatchPlan.h"
#include "converter/ReplayGainMode.h"

#include <QString>

struct CConverterSettings {
  QString sourcePath;  // a folder or a file, as the source box showed it
  QString outputFolder;
  QString type = QString::fromUtf8(kRiffMp3Type);  // the file type, by the engine's name
  QString format;                                  // the type's setting, by the engine's name; empty for its default
  QString extension;                               // as the extension box shows it; empty for none
  bool keepTree = false;
  CExistingTargets existing = CExistingTargets::kOverwrite;
  CReplayGain replayGain = CReplayGain::kOff;

  // What was saved last; a path that no longer exists comes back empty, and
  // a run that saved nothing gives the defaults above.
  static CConverterSettings Load();
  void Save() const;
};
