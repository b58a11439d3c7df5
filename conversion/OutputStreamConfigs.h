// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over a compressor's output pins that have IAMStreamConfig: the
// catalogue reads the formats through it, the conversion graph sets one.
// On the caller's thread, with COM initialised.
#pragma once

#include <functional>

#include "platform/dshow/dshow_interfaces.h"

// Lists the pins of `filter` one at a time and calls `use` with the
// IAMStreamConfig of each output pin that has it, in pin order; every pin
// and interface is released before the next is asked for. Pins that cannot
// be listed call `use` for none, as no pins do.
void ForEachOutputStreamConfig(IBaseFilter& filter, const std::function<void(IAMStreamConfig&)>& use);
