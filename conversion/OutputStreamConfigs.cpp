// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/OutputStreamConfigs.h"

#include "platform/com/ComPtr.h"

// Enumerates a filter's pins and calls back synchronously for the output pins that can be
// configured, passing over a pin whose queries fail.
void ForEachOutputStreamConfig(IBaseFilter& filter, const std::function<void(IAMStreamConfig&)>& use) {
  ComPtr<IEnumPins> pins;
  if (FAILED(filter.EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return;
  ComPtr<IPin> pin;
  ULONG fetched = 0;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), &fetched) == S_OK && pin) {
    PIN_DIRECTION direction = PINDIR_INPUT;
    if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
    ComPtr<IAMStreamConfig> config;
    if (FAILED(pin.As(config)) || !config) continue;
    // The callback borrows the interface: config releases its reference when this pass ends.
    use(*config.Get());
  }
}
