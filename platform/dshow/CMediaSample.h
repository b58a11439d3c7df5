// SPDX-License-Identifier: GPL-3.0-or-later
// A media sample in its own heap buffer, the only sample kind of this layer
// (there are no allocators to negotiate: an output pin makes a new sample
// for each delivery with CBaseOutputPin::GetDeliveryBuffer).
//
// A sample is filled by one thread and then handed downstream; it is not
// locked.
#pragma once

#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"

#include <memory>

class CMediaSample final : public CUnknown, public IMediaSample {
 public:
  // E_OUTOFMEMORY when the buffer cannot be had; the sample's actual length
  // starts at 0 and it carries no time.
  static HRESULT Create(LONG size, ComPtr<IMediaSample>& sample);

  COM_UNKNOWN_METHODS(CMediaSample, IMediaSample)

  HRESULT GetPointer(BYTE** ppBuffer) override;
  LONG GetSize() override { return m_size; }
  HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  LONG GetActualDataLength() override { return m_length; }
  HRESULT SetActualDataLength(LONG length) override;
  HRESULT IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
  HRESULT SetDiscontinuity(BOOL bDiscontinuity) override;

 private:
  CMediaSample(std::unique_ptr<BYTE[]> buffer, LONG size);

  std::unique_ptr<BYTE[]> m_buffer;
  LONG m_size;
  LONG m_length = 0;
  bool m_timeValid = false;
  REFERENCE_TIME m_start = 0;
  REFERENCE_TIME m_stop = 0;
  bool m_discontinuity = false;
};
