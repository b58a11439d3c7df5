// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/CCodecFormat.h"

#include <cstring>

#include "platform/com/com_memory.h"
#include "platform/dshow/dshow_uuids.h"

void CCodecFormat::MediaTypeDeleter::operator()(AM_MEDIA_TYPE* mediaType) const {
  if (mediaType->cbFormat != 0) CoTaskMemFree(mediaType->pbFormat);
  if (mediaType->pUnk != nullptr) mediaType->pUnk->Release();
  CoTaskMemFree(mediaType);
}

CCodecFormat::CCodecFormat(AM_MEDIA_TYPE* mediaType) : m_mediaType(mediaType) {}

std::string CCodecFormat::Describe() const {
  const AM_MEDIA_TYPE& type = *m_mediaType;
  if (!(type.formattype == FORMAT_WaveFormatEx) || type.pbFormat == nullptr || type.cbFormat < sizeof(WAVEFORMATEX))
    return {};
  WAVEFORMATEX format;
  std::memcpy(&format, type.pbFormat, sizeof format);  // the block need not be aligned
  std::string channels;
  if (format.nChannels == 1)
    channels = "单声道";
  else if (format.nChannels == 2)
    channels = "立体声";
  else
    channels = std::to_string(format.nChannels) + " 声道";
  const unsigned kilobits =
      static_cast<unsigned>((static_cast<unsigned long long>(format.nAvgBytesPerSec) * 8 + 500) / 1000);
  return std::to_string(kilobits) + " kBit/s, " + std::to_string(format.nSamplesPerSec) + " Hz, " + channels;
}
