// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/CCodecFormat.h"

#include <cstring>

#include "platform/com/com_memory.h"
#include "platform/dshow/dshow_uuids.h"
#include "platform/dshow/ffmpeg/WaveFormatName.h"

// Holds one media type in task memory and words its format block for display. The deleter frees
// the format block and releases pUnk before the structure, since both are reached through it.
void CCodecFormat::MediaTypeDeleter::operator()(AM_MEDIA_TYPE* mediaType) const {
  if (mediaType->cbFormat != 0) CoTaskMemFree(mediaType->pbFormat);
  if (mediaType->pUnk != nullptr) mediaType->pUnk->Release();
  CoTaskMemFree(mediaType);
}

CCodecFormat::CCodecFormat(AM_MEDIA_TYPE* mediaType) : m_mediaType(mediaType) {}

std::string CCodecFormat::Describe() const {
  const AM_MEDIA_TYPE& type = *m_mediaType;
  // A block longer than WAVEFORMATEX passes too; only its leading header is copied.
  if (!(type.formattype == FORMAT_WaveFormatEx) || type.pbFormat == nullptr || type.cbFormat < sizeof(WAVEFORMATEX))
    return {};
  WAVEFORMATEX format;
  std::memcpy(&format, type.pbFormat, sizeof format);  // the block need not be aligned
  return WaveFormatName(format);
}
