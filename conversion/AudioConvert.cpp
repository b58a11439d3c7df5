// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/AudioConvert.h"

#include "conversion/CCodecCatalogue.h"
#include "conversion/ConversionGraph.h"
#include "conversion/SameFile.h"
#include "conversion/WavDestInstall.h"

namespace {

// The compressor that conversions use unless another is current; spelt as
// here whatever the case of the installed compressor's own name.
constexpr const char* kDefaultCodecName = "MPEG Layer-3";

}  // namespace

AudioConvert::AudioConvert(WavDestInstallation installation)
    : m_installation(installation), m_catalogue(std::make_unique<CCodecCatalogue>()) {
  m_catalogue->EnumerateCodecs();
}

AudioConvert::~AudioConvert() = default;

int AudioConvert::PrepareConverter() {
  if (m_installation == WavDestInstallation::kEveryOperation && !InstallWavDestFilter()) return 0;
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
  if (!PrepareConverter()) return 0;
  const CCodecEntry* codec = m_catalogue->Entry(FindCodec(m_currentCodecName));
  if (codec == nullptr) return 0;
  const CCodecFormat* format = codec->Format(formatIndex);
  if (format == nullptr) return 0;
  // Writing onto the source would destroy what is being read.
  if (IsSameFile(source, target)) return 0;
  return RunConversionGraph(*m_catalogue, source, target, *codec, *format, control);
}

int AudioConvert::FindCodec(const std::string& name) const { return m_catalogue->FindCodec(name); }
