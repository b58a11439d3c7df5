// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/mixer/SourceLineClassifier.h"

#include "platform/winmm/mixer.h"

#include <cstring>

std::string UpperCaseLineName(const char* name, std::size_t capacity) {
  // Names are UTF-8: every byte of a multi-byte character is 0x80 or above,
  // so only ASCII letters can change.
  const void* end = std::memchr(name, '\0', capacity);
  std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : capacity;
  std::string upper(name, length);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

int ClassifySourceLine(const SourceLineRecord& line) {
  const std::string_view name = line.name;
  const DWORD type = line.componentType;
  // Mono and stereo mix are only recognised on analog lines, and the analog
  // rule comes first, so an analog "CD 唱机" is another analog source.
  if (type == MIXERLINE_COMPONENTTYPE_SRC_ANALOG) {
    if (name == "MONO MIX") return kSourceMonoMix;
    if (name == "STEREO MIX") return kSourceStereoMix;
    return kSourceOtherAnalog;
  }
  if (type == MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC || name == "CD 唱机") return kSourceCdPlayer;
  if (type == MIXERLINE_COMPONENTTYPE_SRC_LINE || name == "线路输入") return kSourceLineInput;
  if (type == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE || name == "MICROPHONE" || name == "麦克风")
    return kSourceMicrophone;
  if (type == MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE || name == "电话线") return kSourceTelephone;
  return kSourceOther;
}
