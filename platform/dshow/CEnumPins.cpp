// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CEnumPins.h"

#include "platform/dshow/CBasePin.h"

#include <algorithm>

// Walks a snapshot of a filter's pins or of a pin's media types, taken in the constructor so that
// later changes do not show. In both classes m_position never passes the end of the list, and Next
// and Skip give S_FALSE when they could not cover the number asked for.
CEnumPins::CEnumPins(CBaseFilter* filter) {
  int count = filter->GetPinCount();
  for (int i = 0; i < count; ++i)
    if (CBasePin* pin = filter->GetPin(i)) m_pins.emplace_back(pin);
}

HRESULT CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
  // The count may be left out only for a single item, where S_OK or S_FALSE already tells it.
  if (!ppPins || (cPins > 1 && !pcFetched)) return E_POINTER;
  ULONG fetched = 0;
  while (fetched < cPins && m_position < m_pins.size()) (void)m_pins[m_position++].CopyTo(&ppPins[fetched++]);
  if (pcFetched) *pcFetched = fetched;
  return fetched == cPins ? S_OK : S_FALSE;
}

HRESULT CEnumPins::Skip(ULONG cPins) {
  std::size_t left = m_pins.size() - m_position;
  // Stops at the end: with 5 pins and position 3, Skip(4) moves to 5 and gives S_FALSE, while
  // Skip(2) moves there with S_OK.
  m_position += std::min<std::size_t>(cPins, left);
  return cPins <= left ? S_OK : S_FALSE;
}

HRESULT CEnumPins::Reset() {
  m_position = 0;
  return S_OK;
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin) : m_pin(pin) {
  for (int i = 0;; ++i) {
    CMediaType mt;
    if (pin->GetMediaType(i, &mt) != S_OK) break;
    m_types.push_back(std::move(mt));
  }
}

HRESULT CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) {
  if (!ppMediaTypes || (cMediaTypes > 1 && !pcFetched)) return E_POINTER;
  ULONG fetched = 0;
  while (fetched < cMediaTypes && m_position < m_types.size()) {
    AM_MEDIA_TYPE* copy = CreateMediaType(&m_types[m_position]);
    // The position has not moved yet, so the next call tries this type again.
    if (!copy) break;
    ppMediaTypes[fetched++] = copy;
    ++m_position;
  }
  if (pcFetched) *pcFetched = fetched;
  return fetched == cMediaTypes ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Skip(ULONG cMediaTypes) {
  std::size_t left = m_types.size() - m_position;
  m_position += std::min<std::size_t>(cMediaTypes, left);
  return cMediaTypes <= left ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Reset() {
  m_position = 0;
  return S_OK;
}
