// SPDX-License-Identifier: GPL-3.0-or-later
// One batch worker's converter: what a worker thread converts with, made on
// that thread by the engine (CConvertEngine::CreateWorker) and destroyed on
// it. A seam: the program's is CAudioConvertWorker, tests script their own.
//
// Threads: Convert on the worker's own thread only, blocking it until the
// conversion has ended. Stop and Progress from any thread, never waiting
// for a conversion. Paths are the files' own bytes.
#pragma once

#include "conversion/ConversionFailure.h"

#include <string>

// What one conversion gave: its target, or the class of the fault that kept
// it from being written. What else a conversion learns of its file (its
// loudness, say) comes beside the failure here.
struct CConvertResult {
  ConversionFailure failure = ConversionFailure::kNone;

  bool Converted() const { return failure == ConversionFailure::kNone; }
};

class CConvertWorker {
 public:
  virtual ~CConvertWorker() = default;
  // Converts `source` into `target` in format `formatIndex`; a failure or a
  // stop leaves an existing target as it was. A stopped conversion fails
  // with whatever class the worker sees; the batch knows it stopped.
  [[nodiscard]] virtual CConvertResult Convert(const std::string& source, const std::string& target,
                                               int formatIndex) = 0;
  // Ends the running Convert at once (it fails) and makes every later one
  // fail without converting.
  virtual void Stop() = 0;
  // The running conversion's share done, 0 to 1; -1 when none runs or the
  // share is not known.
  virtual double Progress() const = 0;
};
