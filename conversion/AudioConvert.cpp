// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/AudioConvert.h"

#include "conversion/AudioFileGraph.h"
#include "conversion/CCodecCatalogue.h"
#include "conversion/ConversionGraph.h"
#include "conversion/SameFile.h"
#include "conversion/WavDestInstall.h"

namespace {

// The compressor that conversions use unless another is current; spelt as
// here whatever the case of the installed compressor's own name.
constexpr const char* kDefaultCodecName = "MPEG Layer-3";
// The format riff-mp3 converts with when none is chosen, as it always has.
constexpr const char* kDefaultRiffMp3Format = "128 kBit/s, 44100 Hz, 立体声";

}  // namespace

AudioConvert::AudioConvert(WavDestInstallation installation)
    : m_installation(installation), m_catalogue(std::make_unique<CCodecCatalogue>()) {
  // Listing happens once, here, and later calls only read the result. The current codec name stays
  // empty until PrepareConverter runs, because the constructor does not pick one.
  m_catalogue->EnumerateCodecs();
}

// Defined here because the header only forward-declares CCodecCatalogue, and the unique_ptr needs
// the complete type to delete it.
AudioConvert::~AudioConvert() = default;

int AudioConvert::PrepareConverter() {
  // With kDoneByOwner the first operand is false, so InstallWavDestFilter is not called at all and
  // this step cannot fail.
  if (m_installation == WavDestInstallation::kEveryOperation && !InstallWavDestFilter()) return 0;
  // A name is adopted only while none is set and only if the catalogue holds it. When it does not,
  // the name stays empty and the step still returns 1, so callers have to check for a missing
  // codec themselves.
  if (m_currentCodecName.empty() && m_catalogue->FindCodec(kDefaultCodecName) >= 0)
    m_currentCodecName = kDefaultCodecName;
  return 1;
}

int AudioConvert::GetCodecCount() {
  if (!PrepareConverter()) return 0;
  return m_catalogue->Count();
}

std::string AudioConvert::GetCodecName(int index) {
  if (!PrepareConverter()) return {};
  const CCodecEntry* entry = m_catalogue->Entry(index);
  return entry != nullptr ? entry->FriendlyName() : std::string();
}

int AudioConvert::GetFormatCount() {
  if (!PrepareConverter()) return 0;
  // A name that is not found gives index -1, which Entry answers with null, so having no current
  // codec ends as 0 formats rather than an invalid access.
  const CCodecEntry* codec = m_catalogue->Entry(FindCodec(m_currentCodecName));
  return codec != nullptr ? codec->FormatCount() : 0;
}

std::string AudioConvert::GetFormatName(int index) {
  if (!PrepareConverter()) return {};
  const CCodecEntry* codec = m_catalogue->Entry(FindCodec(m_currentCodecName));
  const CCodecFormat* format = codec != nullptr ? codec->Format(index) : nullptr;
  return format != nullptr ? format->Describe() : std::string();
}

int AudioConvert::Convert(const std::string& source, const std::string& target, int formatIndex) {
  return ConvertWatched(source, target, formatIndex, nullptr);
}

int AudioConvert::Convert(const std::string& source, const std::string& target, int formatIndex,
                          CConversionControl& control) {
  return ConvertWatched(source, target, formatIndex, &control);
}

int AudioConvert::ConvertWatched(const std::string& source, const std::string& target, int formatIndex,
                                 CConversionControl* control) {
  // Both results are reset before any work, so an early return reports kOther and never the reason
  // or the loudness of the previous conversion.
  m_lastFailure = ConversionFailure::kOther;
  m_lastLoudness.reset();
  return ConvertToFormat(source, target, formatIndex, control);
}

int AudioConvert::ConvertToFormat(const std::string& source, const std::string& target, int formatIndex,
                                  CConversionControl* control) {
  if (!PrepareConverter()) return 0;
  // The codec is looked up by name on each call; a null codec or format returns 0 with the kOther
  // that the caller has already set.
  const CCodecEntry* codec = m_catalogue->Entry(FindCodec(m_currentCodecName));
  if (codec == nullptr) return 0;
  const CCodecFormat* format = codec->Format(formatIndex);
  if (format == nullptr) return 0;
  // Writing onto the source would destroy what is being read.
  if (IsSameFile(source, target)) {
    m_lastFailure = ConversionFailure::kTargetIsSource;
    return 0;
  }
  // The graph run receives m_lastFailure by address, so it can replace the preset kOther with its
  // own outcome.
  return RunConversionGraph(*m_catalogue, source, target, *codec, *format, control, &m_lastFailure, m_targetCommit);
}

std::vector<std::string> AudioConvert::GetSettingNames(const std::string& type) {
  std::vector<std::string> names;
  if (type == kRiffMp3Type) {
    // The count is read once, but every GetFormatName runs PrepareConverter again, which under
    // kEveryOperation includes the installation check for each name.
    for (int i = 0, count = GetFormatCount(); i < count; ++i) names.push_back(GetFormatName(i));
  } else if (const std::optional<AudioFileType> audioFile = AudioFileTypeNamed(type)) {
    for (const AudioFileSetting& setting : AudioFileSettings(*audioFile)) names.push_back(setting.name);
  }
  return names;
}

std::string AudioConvert::DefaultSettingName(const std::string& type) {
  if (type == kRiffMp3Type) {
    // The preferred format is returned only if the current codec offers it; otherwise the first in
    // the list is used, and an empty list gives an empty name.
    const std::vector<std::string> names = GetSettingNames(type);
    for (const std::string& name : names)
      if (name == kDefaultRiffMp3Format) return name;
    return names.empty() ? std::string() : names.front();
  }
  const std::optional<AudioFileType> audioFile = AudioFileTypeNamed(type);
  return audioFile ? DefaultAudioFileSetting(*audioFile).name : std::string();
}

int AudioConvert::Convert(const std::string& source, const std::string& target, const ConversionOutput& output,
                          CConversionControl* control) {
  m_lastFailure = ConversionFailure::kOther;
  m_lastLoudness.reset();
  // An empty setting is replaced by the type's default before either branch, so both look up a
  // concrete name.
  const std::string settingName = output.setting.empty() ? DefaultSettingName(output.type) : output.setting;
  if (output.type == kRiffMp3Type) {
    // riff-mp3 settings are chosen by their description, which is turned back into the index
    // ConvertToFormat expects: if the third name matches, i is 2. The first of equal descriptions
    // wins. A failed preparation gives a count of 0, so the loop is skipped and the result is 0.
    for (int i = 0, count = GetFormatCount(); i < count; ++i)
      if (GetFormatName(i) == settingName) return ConvertToFormat(source, target, i, control);
    return 0;
  }
  const std::optional<AudioFileType> type = AudioFileTypeNamed(output.type);
  // An unknown type skips the lookup and gives no setting either, so the one test below covers
  // both cases.
  const std::optional<AudioFileSetting> setting = type ? FindAudioFileSetting(*type, settingName) : std::nullopt;
  if (!setting) return 0;
  // Under kDoneByOwner the step is skipped, since it would only look for a current codec, which
  // this path does not use.
  if (m_installation == WavDestInstallation::kEveryOperation && !PrepareConverter()) return 0;
  // Checked before the graph is built, so neither file has been opened for the conversion when
  // both names lead to the same one.
  if (IsSameFile(source, target)) {
    m_lastFailure = ConversionFailure::kTargetIsSource;
    return 0;
  }
  CAudioFileOptions options;
  // One flag switches on both measuring and writing the track's gain. Room for the album's values
  // also needs it: albumGain without replayGain reserves nothing.
  options.measureLoudness = options.writeTrackGain = output.replayGain;
  options.reserveAlbumGain = output.replayGain && output.albumGain;
  options.replaceExisting = m_targetCommit == TargetCommit::kReplace;
  const AudioFileGraphResult result = RunAudioFileGraph(*m_catalogue, source, target, *setting, options, control);
  m_lastFailure = result.failure;
  m_lastLoudness = result.loudness;
  return result.failure == ConversionFailure::kNone ? 1 : 0;
}

int AudioConvert::FindCodec(const std::string& name) const { return m_catalogue->FindCodec(name); }
