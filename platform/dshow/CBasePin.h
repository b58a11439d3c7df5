// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every pin: connection, media type negotiation and
// enumeration. CBaseOutputPin and CBaseInputPin add the streaming sides.
//
// A pin is a member of its filter and shares its reference count. The
// connected peer is held with a reference until Disconnect; the graph
// disconnects every pin when it is released, which breaks the cycles.
//
// Connection (output side, on the application's thread, filter stopped):
// for each candidate type -- the given one when fully specified, else the
// pin's GetMediaType list in order, filtered by a partial given type -- the
// pin's own CheckMediaType must accept it and then the receiver's
// ReceiveConnection; the first that both accept is the connection type. Both
// sides then get SetMediaType and CompleteConnect; a CompleteConnect failure
// undoes the connection.
#pragma once

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/media_type.h"

#include <string>

class CBasePin : public IPin {
 public:
  CBasePin(CBaseFilter* filter, std::u16string name, PIN_DIRECTION direction);
  CBasePin(const CBasePin&) = delete;
  CBasePin& operator=(const CBasePin&) = delete;
  virtual ~CBasePin();

  // IUnknown and IPin; derived pins answer their own interfaces first.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return m_filter->AddRef(); }
  ULONG Release() override { return m_filter->Release(); }

  HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
  HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** pPin) override;
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
  HRESULT QueryPinInfo(PIN_INFO* pInfo) override;
  HRESULT QueryDirection(PIN_DIRECTION* pPinDir) override;
  HRESULT QueryId(LPWSTR* Id) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) override;
  HRESULT EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  // Output pins refuse it (E_UNEXPECTED); CBaseInputPin overrides it.
  HRESULT EndOfStream() override;

  // --- for the filter and derived pins ---
  // S_OK accepts the type; anything else refuses it.
  virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
  // The pin's preferred types: S_OK for position iPosition, VFW_S_NO_MORE_ITEMS
  // past the end. The default offers none.
  virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
  // Records the connection's type; override to react, calling the base.
  virtual HRESULT SetMediaType(const CMediaType* pmt);
  // Checks the peer before types are tried (direction is checked already).
  virtual HRESULT CheckConnect(IPin* pPin);
  // Called after the connection is made on both ends.
  virtual HRESULT CompleteConnect(IPin* pReceivePin);
  // Called as the connection is broken.
  virtual HRESULT BreakConnect();
  // Called on Pause from stopped / on Stop, with the filter's state lock held.
  virtual HRESULT Active();
  virtual HRESULT Inactive();

  bool IsConnected() const { return static_cast<bool>(m_connected); }
  IPin* GetConnected() const { return m_connected.Get(); }
  const CMediaType& CurrentMediaType() const { return m_mt; }
  PIN_DIRECTION Direction() const { return m_direction; }
  const std::u16string& Name() const { return m_name; }
  CBaseFilter* Filter() const { return m_filter; }

 protected:
  CBaseFilter* const m_filter;
  ComPtr<IPin> m_connected;
  CMediaType m_mt;

 private:
  HRESULT TryMediaType(IPin* pReceivePin, const CMediaType& mt);

  std::u16string m_name;
  PIN_DIRECTION m_direction;
};
