// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/CCodecEntry.h"

#include <algorithm>
#include <vector>

#include "conversion/OutputStreamConfigs.h"
#include "platform/dshow/dshow_interfaces.h"

// Keeps one compressor's moniker and builds an indexed list of the formats it offers.
// CollectOutputFormats binds a temporary filter and passes each stream config to
// CollectPinFormats, which only appends: a second call would list the same formats again.
CCodecEntry::CCodecEntry(ComPtr<IMoniker> moniker) : m_moniker(std::move(moniker)) {}

CCodecEntry::~CCodecEntry() {
  // Reset one by one because the vector's own destructor promises no order of destruction.
  for (auto& format : m_formats) format.reset();
  m_moniker.Reset();
}

const CCodecFormat* CCodecEntry::Format(int index) const {
  if (index < 0 || index >= FormatCount()) return nullptr;
  return m_formats[static_cast<std::size_t>(index)].get();
}

void CCodecEntry::CollectOutputFormats() {
  ComPtr<IBaseFilter> filter;
  if (FAILED(m_moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress())) || !filter)
    return;
  ForEachOutputStreamConfig(*filter.Get(), [this](IAMStreamConfig& config) { CollectPinFormats(config); });
}

void CCodecEntry::CollectPinFormats(IAMStreamConfig& config) {
  int count = 0;
  int size = 0;
  if (FAILED(config.GetNumberOfCapabilities(&count, &size))) count = 0;
  // A pin may report a capability record larger than ours; it gets room
  // for what it says it writes.
  std::vector<BYTE> capabilities(
      std::max<std::size_t>(sizeof(AUDIO_STREAM_CONFIG_CAPS), size > 0 ? static_cast<std::size_t>(size) : 0));
  for (int index = 0; index < count; ++index) {
    AM_MEDIA_TYPE* mediaType = nullptr;
    // A capability that fails is skipped without leaving a gap: if the second of three fails, the
    // third becomes the pin's second format.
    if (FAILED(config.GetStreamCaps(index, &mediaType, capabilities.data())) || mediaType == nullptr) continue;
    m_formats.push_back(std::make_unique<CCodecFormat>(mediaType));
  }
}
