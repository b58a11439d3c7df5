// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayGain for an album, the files of one source folder: each file's
// loudness is measured in its own conversion (AudioConvert::LastLoudness),
// which made room for the album's fields (ConversionOutput::albumGain);
// once an album's are done, the batch combines them and writes the album's
// gain and peak into each finished target, over those fields, without
// encoding it again.
//
// Any thread; WriteAlbumGain blocks on the file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/ConversionFailure.h"
#include "platform/dshow/ffmpeg/CLoudnessMeter.h"

struct AlbumGain {
  double gain = 0;  // dB towards -18 LUFS
  double peak = 0;  // the largest sample of the album, 1.0 full scale
};

// The album's gain and peak from its tracks' measurements (null ones are
// left out); none when the album has no measurable loudness (silence).
std::optional<AlbumGain> CombineAlbumLoudness(const std::vector<std::shared_ptr<const CLoudnessMeasurement>>& tracks);

// Writes REPLAYGAIN_ALBUM_GAIN/PEAK (Opus: R128_ALBUM_GAIN) into the target
// at `target`, a finished mp3, opus, aac, flac or vorbis target: over its
// fields where it has them, else written anew (UpdateReplayGain); on
// failure the target stays as it was. kNone, kOutputFolderNotWritable or kDiskFull when
// the folder refuses the new file, kOther for a target of another type
// (riff-mp3) or one that does not read.
ConversionFailure WriteAlbumGain(const std::string& target, const AlbumGain& album);
