// SPDX-License-Identifier: GPL-3.0-or-later
// AudioConvert: the converter's conversion engine ("音频转换" on its form).
//
// It keeps the catalogue of the audio compressors installed when it was made,
// the name of the compressor that conversions use (the current codec, "MPEG
// Layer-3" once a preparation step has found it) and converts one media file
// at a time to a RIFF/WAVE file through a DirectShow graph.
//
// Contract:
// - Made, used and destroyed on one thread, on which COM has been initialised
//   (the converter's GUI thread, or a batch worker's own). The constructor
//   binds every installed compressor once, so it takes as long as they need
//   to load. Components on different threads may convert at the same time.
// - Every operation first runs the preparation step: it makes sure that the
//   WavDest module in the system folder is the program's own (writing it
//   from the program's resource "BIN" 1016 when it is not) and registers it,
//   every time. When that fails (among others for a system folder that
//   someone else could change), every operation gives its failure result. A
//   component made with WavDestInstallation::kDoneByOwner leaves the module
//   to the one that prepared the batch: its preparation step only finds the
//   current codec, so that no thread writes or registers the module while
//   others convert.
// - Results are 1/0 or a text that is empty for none; nothing throws and
//   nothing is shown. Texts are UTF-8.
// - Convert blocks its caller until the graph has run to its end; it is not
//   re-entrant. No file, graph or filter is kept between calls.
// - Besides the compressor's RIFF/WAVE output (riff-mp3), a conversion can
//   write each audio file type (ConversionOutput.h). Every Convert leaves
//   why it gave 0 in LastFailure(), and, when it measured ReplayGain, the
//   source's loudness in LastLoudness() (AlbumGain.h combines an album's).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/ConversionFailure.h"
#include "conversion/ConversionOutput.h"
#include "conversion/TargetCommit.h"
#include "platform/dshow/ffmpeg/CLoudnessMeter.h"

class CCodecCatalogue;
class CConversionControl;

// Who installs and registers the WavDest module (see the contract above).
enum class WavDestInstallation { kEveryOperation, kDoneByOwner };

class AudioConvert {
 public:
  explicit AudioConvert(WavDestInstallation installation = WavDestInstallation::kEveryOperation);
  ~AudioConvert();
  AudioConvert(const AudioConvert&) = delete;
  AudioConvert& operator=(const AudioConvert&) = delete;

  // 1 when the preparation step succeeded, else 0.
  [[nodiscard]] int PrepareConverter();

  // Number of installed compressors; 0 when the preparation step fails.
  [[nodiscard]] int GetCodecCount();
  // Friendly name of the compressor at `index` (0-based); empty when the
  // preparation step fails or the index is out of range.
  std::string GetCodecName(int index);

  // Number of output formats of the current codec; 0 when the preparation
  // step fails or there is no current codec.
  [[nodiscard]] int GetFormatCount();
  // A short description of the current codec's output format at `index`,
  // such as "128 kBit/s, 44100 Hz, 立体声"; empty as GetCodecName.
  std::string GetFormatName(int index);

  // Converts `source` into `target` (an existing file there is replaced, but
  // only once the conversion has completed, and only as SetTargetCommit
  // says) with the current codec set to
  // its output format `formatIndex`; the source's title, artist, album,
  // track, date, genre and comment go into the target's LIST/INFO chunk, and
  // a source without them gives a target without that chunk. Paths are
  // bytes, used as they are. 1 when the graph ran to completion and the
  // target holds that format; 0 for every failure, which leaves an existing
  // target as it was unless the graph completed with a file of another
  // format.
  [[nodiscard]] int Convert(const std::string& source, const std::string& target, int formatIndex);
  // The same, watched and stoppable from another thread through `control`
  // (see CConversionControl): a stopped conversion gives 0 and leaves no
  // trace, an existing target as it was.
  [[nodiscard]] int Convert(const std::string& source, const std::string& target, int formatIndex,
                            CConversionControl& control);

  // The settings of output type `type` (ConversionOutput.h) by name, in
  // list order: riff-mp3's are the current codec's format names; empty for
  // a type that is none, and for riff-mp3 when the preparation step fails.
  std::vector<std::string> GetSettingNames(const std::string& type);
  // The setting a type converts with when none is chosen; empty as above.
  std::string DefaultSettingName(const std::string& type);

  // Converts `source` into `target` as `output` says; otherwise as the
  // Convert above, with the source's tags (and for the audio file types its
  // album artist, disc, composer and cover, or else the folder's cover) in
  // the target's own form. 0 for an unknown type or setting too.
  [[nodiscard]] int Convert(const std::string& source, const std::string& target, const ConversionOutput& output,
                            CConversionControl* control = nullptr);

  // What every later Convert does with a file that has the target's name
  // once the target is complete (TargetCommit.h); kReplace to start with.
  void SetTargetCommit(TargetCommit commit) { m_targetCommit = commit; }

  // Why the last Convert gave 0: kNone after one that gave 1.
  ConversionFailure LastFailure() const { return m_lastFailure; }
  // The last Convert's measurement of the source's loudness, when it
  // measured ReplayGain and converted; else null.
  std::shared_ptr<const CLoudnessMeasurement> LastLoudness() const { return m_lastLoudness; }

  // Position of the first compressor whose name equals `name`, ignoring the
  // case of ASCII letters; -1 when none does. Runs no preparation step.
  int FindCodec(const std::string& name) const;
  // The current codec name; empty until a preparation step found one.
  const std::string& CurrentCodecName() const { return m_currentCodecName; }

 private:
  [[nodiscard]] int ConvertWatched(const std::string& source, const std::string& target, int formatIndex,
                                   CConversionControl* control);

  [[nodiscard]] int ConvertToFormat(const std::string& source, const std::string& target, int formatIndex,
                                    CConversionControl* control);

  WavDestInstallation m_installation;
  TargetCommit m_targetCommit = TargetCommit::kReplace;
  ConversionFailure m_lastFailure = ConversionFailure::kNone;
  std::shared_ptr<const CLoudnessMeasurement> m_lastLoudness;
  std::string m_currentCodecName;
  std::unique_ptr<CCodecCatalogue> m_catalogue;
};
