// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's command line: `converter [OPTIONS] SOURCE...` converts
// without a window; `converter --window SOURCE...` opens the window with
// the SOURCEs in its list, as a file manager's "Open With" does. Parsing
// only: no file is looked at here. Pure, any thread.
#pragma once

#include "converter/CBatchPlan.h"
#include "converter/CBatchShard.h"
#include "converter/ReplayGainMode.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

struct CCommandLineOptions {
  enum class Answer { kConvert, kHelp, kVersion, kListFormats, kWindow };
  Answer answer = Answer::kConvert;
  QByteArray output;                                         // -o, --output
  std::optional<QByteArray> type;                            // -c, --codec, as typed
  std::optional<QByteArray> format;                          // -f, --format, UTF-8 as typed
  int kilobits = 0;                                          // -b, --bitrate; 0: not given
  int quality = -1;                                          // -V, --vbr; -1: not given
  std::optional<QByteArray> extension;                       // -e, --extension, with its dot
  int jobs = 0;                                              // -j, --jobs; 0: the number of cores
  bool keepTree = false;                                     // --keep-tree
  CExistingTargets existing = CExistingTargets::kOverwrite;  // --existing
  CReplayGain replayGain = CReplayGain::kOff;                // --replaygain
  bool quiet = false;                                        // -q, --quiet
  CBatchShard shard;                                         // --shard K/N
  bool json = false;                                         // --json
  std::vector<QByteArray> sources;                           // the arguments' own bytes
};

// Reads argv[1...]. "--help" or "--version" anywhere before "--" answers
// that, whatever else is given. Options take their value as the next
// argument, after "=" (long) or attached (short); "--" ends the options.
// Gives false with a one-line `error` that names the option or value at
// fault; a conversion also needs -o and a SOURCE, --list-formats neither;
// --window takes SOURCEs, or none, and no other option. -f, -b and -V each
// name the setting: at most one of them. Whether the type and the setting
// exist is the engine's to say (CCommandLineBatch).
[[nodiscard]] bool ParseCommandLine(int argc, char* argv[], CCommandLineOptions& options, std::string& error);

// The text --help prints.
const char* CommandLineHelp();
