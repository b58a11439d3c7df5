// SPDX-License-Identifier: GPL-3.0-or-later
// One batch worker's converter: what a worker thread converts with, made on
// that thread by the engine (CConvertEngine::CreateWorker) and destroyed on
// it. A seam: the program's is CAudioConvertWorker, tests script their own.
//
// Threads: Convert on the worker's own thread only, blocking it until the
// conversion has ended. Stop and Progress from any thread, never waiting
// for a conversion. Paths are the files' own bytes.
#pragma once

#include <string>

class CConvertWorker {
 public:
  virtual ~CConvertWorker() = default;
  // Converts `source` into `target` in format `formatIndex`: 1 when done,
  // else 0; a failure or a stop leaves an existing target as it was.
  virtual int Convert(const std::string& source, const std::string& target, int formatIndex) = 0;
  // Ends the running Convert at once (it gives 0) and makes every later one
  // give 0 without converting.
  virtual void Stop() = 0;
  // The running conversion's share done, 0 to 1; -1 when none runs or the
  // share is not known.
  virtual double Progress() const = 0;
};
