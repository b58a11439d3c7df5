// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/ConversionOutput.h"

// Lists the output types and finds their extensions through the AudioFileType functions, so a type
// added there needs no change here; riff-mp3 is put in first.
std::vector<std::string> OutputTypeNames() {
  std::vector<std::string> names{kRiffMp3Type};
  for (AudioFileType type : AllAudioFileTypes()) names.emplace_back(AudioFileTypeName(type));
  return names;
}

std::string OutputTypeExtension(const std::string& type) {
  const std::optional<AudioFileType> audioFile = AudioFileTypeNamed(type);
  return audioFile ? AudioFileTypeExtension(*audioFile) : std::string();
}
