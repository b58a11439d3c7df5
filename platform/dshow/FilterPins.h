// SPDX-License-Identifier: GPL-3.0-or-later
// The pins of a filter and where they lead, for the walks over a graph.
// Any thread; each call asks the filter or pin once and takes no lock of its
// own.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"

#include <vector>

// The filter's pins of one direction, in its own order.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction);
// The pin connected to `pin`, or null.
ComPtr<IPin> PeerOf(IPin* pin);
// The filter that holds `pin`, or null.
ComPtr<IBaseFilter> OwnerOf(IPin* pin);
// The object's IUnknown, which tells two interface pointers of one object.
ComPtr<IUnknown> IdentityOf(IUnknown* object);
