// SPDX-License-Identifier: GPL-3.0-or-later
// What the converter's front ends ask of their conversion engine. A seam:
// the program uses CAudioConvertEngine over AudioConvert, tests script
// their own.
//
// PrepareConverter, the output types and their settings, and
// MediaExtensions are called on the session's thread (the window's, or the
// command line's main thread) and block it briefly; a batch prepares the
// engine there once, before any worker starts. CreateWorker is called on
// each worker's own thread, which then converts with what it gave
// (CConvertWorker.h). Texts are UTF-8; the names of types and settings are
// stable (ConversionOutput.h): settings files and scripts keep them.
#pragma once

#include "converter/CConvertWorker.h"

#include <memory>
#include <string>
#include <vector>

// One setting of an output type, as the front ends list and choose it.
struct COutputSetting {
  std::string name;  // "128 kBit/s, 44100 Hz, 立体声", "V2", "level 5"
  int kilobits = 0;  // its bit rate in kbit/s; 0 for a quality setting
  int quality = -1;  // its quality or level: 2 for V2, 5 for level 5 or q5; -1 with a bit rate
  int rate = 0;      // the rate it writes in Hz; 0 keeps the source's
  int channels = 0;  // 0 keeps the source's
};

class CConvertEngine {
 public:
  virtual ~CConvertEngine() = default;
  // 1 when the engine is ready (its filter installed), else 0.
  [[nodiscard]] virtual int PrepareConverter() = 0;
  // The output types, in the order to list them: riff-mp3 first.
  virtual std::vector<std::string> OutputTypes() = 0;
  // The settings of `type` in list order; empty for a name that is no
  // type, and for riff-mp3 when its compressor is missing.
  virtual std::vector<COutputSetting> Settings(const std::string& type) = 0;
  // The name of the setting `type` converts with when none is chosen;
  // empty as Settings.
  virtual std::string DefaultSetting(const std::string& type) = 0;
  // The extension, with its dot, that the type's targets take; empty for
  // riff-mp3, whose targets take the user's, and for a name that is no type.
  virtual std::string TypeExtension(const std::string& type) = 0;
  // The extensions of the media formats the engine reads, in lower case and
  // without the dot ("flac"), for the scan to list such files; asked once,
  // at start.
  virtual std::vector<std::string> MediaExtensions() = 0;
  // A converter for the calling worker thread; never null. Several threads
  // may call this at once.
  virtual std::unique_ptr<CConvertWorker> CreateWorker() = 0;
};
