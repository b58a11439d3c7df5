// SPDX-License-Identifier: GPL-3.0-or-later
// One batch worker's converter: what a worker thread converts with, made on
// that thread by the engine (CConvertEngine::CreateWorker) and destroyed on
// it. A seam: the program's is CAudioConvertWorker, tests script their own.
//
// Threads: Convert, CombineAlbumGain and WriteAlbumGain on the worker's own
// thread only, blocking it until they have ended. Stop and Progress from any thread,
// never waiting for a conversion. Paths are the files' own bytes.
#pragma once

#include "conversion/ConversionFailure.h"
#include "conversion/ConversionOutput.h"
#include "conversion/TargetCommit.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a conversion measured of its source's loudness for ReplayGain: the
// engine's own, which the batch keeps for the source's album and hands back
// to the engine, never looking inside. Immutable; any thread.
class CTrackLoudness {
 public:
  virtual ~CTrackLoudness() = default;
};

// What one conversion gave: its target, or the class of the fault that kept
// it from being written; and what it measured of its source.
struct CConvertResult {
  ConversionFailure failure = ConversionFailure::kNone;
  // The source's loudness when the output asked for ReplayGain and the
  // conversion measured it; null otherwise.
  std::shared_ptr<const CTrackLoudness> loudness = nullptr;

  bool Converted() const { return failure == ConversionFailure::kNone; }
};

// An album's ReplayGain, from its tracks' loudness together.
struct CAlbumGain {
  double gain = 0;  // dB towards -18 LUFS
  double peak = 0;  // the largest sample of the album, 1.0 full scale
};

class CConvertWorker {
 public:
  virtual ~CConvertWorker() = default;
  // Converts `source` into `target` as `output` says; a failure or a stop
  // leaves an existing target as it was. A file that has the target's name
  // once the target is complete is replaced, or with TargetCommit::kNew kept
  // as it was (the conversion fails with kTargetExists). A stopped
  // conversion fails with whatever class the worker sees; the batch knows it
  // stopped.
  [[nodiscard]] virtual CConvertResult Convert(const std::string& source, const std::string& target,
                                               const ConversionOutput& output, TargetCommit commit) = 0;
  // The gain of the album whose tracks' conversions measured `tracks` (null
  // ones left out); none when the album has no loudness to give, as
  // silence has none, so that there is nothing to write.
  [[nodiscard]] virtual std::optional<CAlbumGain> CombineAlbumGain(
      const std::vector<std::shared_ptr<const CTrackLoudness>>& tracks) = 0;
  // Writes `album` into `target`, which one of this engine's workers
  // converted; a failure, or a Stop before, leaves it as its conversion left
  // it (a stop gives kStopped).
  [[nodiscard]] virtual ConversionFailure WriteAlbumGain(const std::string& target, const CAlbumGain& album) = 0;
  // Ends the running Convert at once (it fails) and makes every later one
  // fail without converting.
  virtual void Stop() = 0;
  // The running conversion's share done, 0 to 1; -1 when none runs or the
  // share is not known.
  virtual double Progress() const = 0;
};
