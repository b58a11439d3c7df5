// SPDX-License-Identifier: GPL-3.0-or-later
// An input pin that receives pushed samples (IMemInputPin).
//
// Receive and EndOfStream are called on the upstream source's streaming
// thread. The base Receive refuses samples while the filter is stopped
// (VFW_E_WRONG_STATE) and once end of stream was seen; derived pins call it
// first and then handle the sample.
#pragma once

#include "platform/dshow/CBasePin.h"

#include <atomic>

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(CBaseFilter* filter, std::u16string name);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CBasePin::AddRef(); }
  ULONG Release() override { return CBasePin::Release(); }

  HRESULT Receive(IMediaSample* pSample) override;
  // Records end of stream; derived pins call it and then pass it on.
  HRESULT EndOfStream() override;
  // A new run may send a new stream.
  HRESULT Active() override;

  bool EndOfStreamSeen() const { return m_endOfStream.load(); }

 private:
  std::atomic<bool> m_endOfStream = false;
};
