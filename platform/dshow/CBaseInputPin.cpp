// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CBaseInputPin.h"

// Admits or refuses pushed samples by the filter's state and an end-of-stream flag, which
// EndOfStream sets and Active clears for the next run.
CBaseInputPin::CBaseInputPin(CBaseFilter* filter, std::u16string name)
    : CBasePin(filter, std::move(name), PINDIR_INPUT) {}

HRESULT CBaseInputPin::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IMemInputPin) {
    *ppv = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return CBasePin::QueryInterface(riid, ppv);
}

HRESULT CBaseInputPin::Receive(IMediaSample* pSample) {
  if (!pSample) return E_POINTER;
  if (m_filter->IsStopped()) return VFW_E_WRONG_STATE;
  // S_FALSE is a success code: a caller that tests only FAILED does not notice the refusal.
  if (m_endOfStream.load()) return S_FALSE;
  return S_OK;
}

HRESULT CBaseInputPin::EndOfStream() {
  if (m_filter->IsStopped()) return VFW_E_WRONG_STATE;
  m_endOfStream = true;
  return S_OK;
}

HRESULT CBaseInputPin::Active() {
  m_endOfStream = false;
  return S_OK;
}
