// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/FilterPins.h"

// Walks from filters to pins and back through COM queries, handing out counted references; a
// failed query becomes an empty list or null.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<ComPtr<IPin>> pins;
  ComPtr<IEnumPins> pinEnum;
  if (FAILED(filter->EnumPins(pinEnum.ReleaseAndGetAddressOf())) || !pinEnum) return pins;
  for (;;) {
    ComPtr<IPin> pin;
    ULONG fetched = 0;
    if (pinEnum->Next(1, pin.ReleaseAndGetAddressOf(), &fetched) != S_OK || fetched != 1) break;
    PIN_DIRECTION pinDirection;
    if (SUCCEEDED(pin->QueryDirection(&pinDirection)) && pinDirection == direction) pins.push_back(pin);
  }
  return pins;
}

ComPtr<IPin> PeerOf(IPin* pin) {
  ComPtr<IPin> peer;
  if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf()))) return nullptr;
  return peer;
}

ComPtr<IBaseFilter> OwnerOf(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
  // QueryPinInfo gives pFilter with a reference already counted; Attach takes that one over, where
  // a counting copy would leak the filter.
  return ComPtr<IBaseFilter>::Attach(info.pFilter);
}

// COM guarantees one IUnknown pointer per object, so compare these results, not other interface
// pointers.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  object->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddress());
  return identity;
}
