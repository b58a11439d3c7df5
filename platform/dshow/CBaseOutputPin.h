// SPDX-License-Identifier: GPL-3.0-or-later
// An output pin that delivers samples to the connected input pin's
// IMemInputPin on the streaming thread.
#pragma once

#include "platform/dshow/CBasePin.h"

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(CBaseFilter* filter, std::u16string name);

  // Takes the peer's IMemInputPin (VFW_E_NO_TRANSPORT without one).
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  HRESULT BreakConnect() override;

  // A new sample of `size` bytes for the next delivery.
  HRESULT GetDeliveryBuffer(LONG size, ComPtr<IMediaSample>& sample);
  // The peer's Receive result; VFW_E_NOT_CONNECTED when unconnected.
  HRESULT Deliver(IMediaSample* pSample);
  HRESULT DeliverEndOfStream();

 private:
  ComPtr<IMemInputPin> m_inputPin;
};
