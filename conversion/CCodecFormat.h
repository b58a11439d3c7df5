// SPDX-License-Identifier: GPL-3.0-or-later
// CCodecFormat: one output format of an audio compressor, as its pin's
// IAMStreamConfig::GetStreamCaps handed it out.
//
// Owns the media type (task memory from the pin) and frees it as
// DeleteMediaType does. Read-only after construction; used on the thread
// that owns the catalogue.
#pragma once

#include <memory>
#include <string>

#include "platform/dshow/dshow_types.h"

class CCodecFormat {
 public:
  // Takes over `mediaType`, which must not be null.
  explicit CCodecFormat(AM_MEDIA_TYPE* mediaType);

  // Not const: IAMStreamConfig::SetFormat takes a mutable pointer, but
  // reads only.
  AM_MEDIA_TYPE* MediaType() const { return m_mediaType.get(); }

  // "128 kBit/s, 44100 Hz, 立体声"; empty when the format block is not a
  // WAVEFORMATEX.
  std::string Describe() const;

 private:
  struct MediaTypeDeleter {
    void operator()(AM_MEDIA_TYPE* mediaType) const;
  };
  std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter> m_mediaType;
};
