// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CAudioConvertEngine.h"

#include "conversion/ConversionOutput.h"
#include "converter/CAudioConvertWorker.h"
#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/dshow/ffmpeg/FfmpegMediaExtensions.h"

// Tells the converter which output types, settings and source extensions there are, and makes the
// workers that convert. Most answers are passed straight on from the conversion and FFmpeg code;
// Settings joins two sources, the names from m_convert and the details found for them by type and
// name.
std::vector<std::string> CAudioConvertEngine::OutputTypes() { return OutputTypeNames(); }

std::vector<COutputSetting> CAudioConvertEngine::Settings(const std::string& type) {
  // riff-mp3's settings are the MP3 compressor's formats, which the mp3
  // type's constant bit rates are too, under the same names.
  const std::optional<AudioFileType> described = AudioFileTypeNamed(type == kRiffMp3Type ? "mp3" : type);
  std::vector<COutputSetting> settings;
  for (const std::string& name : m_convert.GetSettingNames(type)) {
    COutputSetting setting{name};
    // A name without a described entry is still listed, with the other fields left at their
    // defaults.
    const std::optional<AudioFileSetting> found = described ? FindAudioFileSetting(*described, name) : std::nullopt;
    if (found) {
      // Bits to kilobits in whole numbers: 128000 becomes 128.
      setting.kilobits = found->bitRate / 1000;
      setting.quality = found->quality;
      setting.rate = found->rate;
      setting.channels = found->channels;
    }
    settings.push_back(std::move(setting));
  }
  return settings;
}

std::string CAudioConvertEngine::TypeExtension(const std::string& type) { return OutputTypeExtension(type); }

std::vector<std::string> CAudioConvertEngine::MediaExtensions() { return FfmpegMediaExtensions(); }

// Each call makes a new worker, which the caller owns.
std::unique_ptr<CConvertWorker> CAudioConvertEngine::CreateWorker() { return std::make_unique<CAudioConvertWorker>(); }
