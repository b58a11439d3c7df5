// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CBaseOutputPin.h"

#include "platform/dshow/CMediaSample.h"

// Hands samples and end of stream to the connected pin: CompleteConnect fetches the peer's
// IMemInputPin, Deliver pushes samples through it, and BreakConnect lets it go.
CBaseOutputPin::CBaseOutputPin(CBaseFilter* filter, std::u16string name)
    : CBasePin(filter, std::move(name), PINDIR_OUTPUT) {}

HRESULT CBaseOutputPin::CompleteConnect(IPin* pReceivePin) {
  ComPtr<IMemInputPin> input;
  // Failing here makes CBasePin undo the whole connection.
  if (FAILED(pReceivePin->QueryInterface(IID_IMemInputPin, input.ReleaseAndGetVoidAddress())))
    return VFW_E_NO_TRANSPORT;
  m_inputPin = std::move(input);
  return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect() {
  m_inputPin = nullptr;
  return S_OK;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(LONG size, ComPtr<IMediaSample>& sample) {
  return CMediaSample::Create(size, sample);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
  // The connection cannot change while samples flow: the filter is not
  // stopped, so Disconnect is refused.
  if (!m_inputPin) return VFW_E_NOT_CONNECTED;
  return m_inputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  // End of stream is a method of IPin, so it goes through m_connected and not m_inputPin.
  if (!m_connected) return VFW_E_NOT_CONNECTED;
  return m_connected->EndOfStream();
}
