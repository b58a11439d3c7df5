// SPDX-License-Identifier: GPL-3.0-or-later
// What the converter window asks of its conversion engine. A seam: the
// program uses CAudioConvertEngine over AudioConvert, tests script their own.
//
// PrepareConverter, GetFormatCount, GetFormatName and MediaExtensions are
// called on the window's thread and block it briefly; a batch prepares the engine there
// once, before any worker starts. CreateWorker is called on each worker's
// own thread, which then converts with what it gave (CConvertWorker.h).
// Texts are UTF-8.
#pragma once

#include "converter/CConvertWorker.h"

#include <memory>
#include <string>
#include <vector>

class CConvertEngine {
 public:
  virtual ~CConvertEngine() = default;
  // 1 when the engine is ready (its filter installed), else 0.
  virtual int PrepareConverter() = 0;
  // The number of output formats of the current codec; 0 when there is none.
  virtual int GetFormatCount() = 0;
  // A short description of format `index`, such as
  // "128 kBit/s, 44100 Hz, 立体声"; empty for an index the codec lacks.
  virtual std::string GetFormatName(int index) = 0;
  // The extensions of the media formats the engine reads, in lower case and
  // without the dot ("flac"), for the scan to list such files; asked once,
  // at start.
  virtual std::vector<std::string> MediaExtensions() = 0;
  // A converter for the calling worker thread; never null. Several threads
  // may call this at once.
  virtual std::unique_ptr<CConvertWorker> CreateWorker() = 0;
};
