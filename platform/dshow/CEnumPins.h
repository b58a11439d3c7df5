// SPDX-License-Identifier: GPL-3.0-or-later
// Enumerators over a filter's pins and a pin's preferred types: snapshots
// taken at creation, each holding its references. One user at a time.
#pragma once

#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/media_type.h"

#include <vector>

class CBaseFilter;
class CBasePin;

class CEnumPins final : public CUnknown, public IEnumPins {
 public:
  explicit CEnumPins(CBaseFilter* filter);

  COM_UNKNOWN_METHODS(CEnumPins, IEnumPins)

  HRESULT Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
  HRESULT Skip(ULONG cPins) override;
  HRESULT Reset() override;

 private:
  std::vector<ComPtr<IPin>> m_pins;
  std::size_t m_position = 0;
};

class CEnumMediaTypes final : public CUnknown, public IEnumMediaTypes {
 public:
  explicit CEnumMediaTypes(CBasePin* pin);

  COM_UNKNOWN_METHODS(CEnumMediaTypes, IEnumMediaTypes)

  HRESULT Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
  HRESULT Skip(ULONG cMediaTypes) override;
  HRESULT Reset() override;

 private:
  ComPtr<IPin> m_pin;  // keeps the filter alive
  std::vector<CMediaType> m_types;
  std::size_t m_position = 0;
};
