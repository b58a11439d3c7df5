// SPDX-License-Identifier: GPL-3.0-or-later
// CCodecEntry: one installed audio compressor in the catalogue: its friendly
// name, the device moniker that binds a new instance of it, and its output
// formats in pin order and, within a pin, capability order.
//
// Owns its moniker and its formats; destroying it destroys the formats in
// order, then releases the moniker. Used on the thread that owns the
// catalogue, with COM initialised.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/CCodecFormat.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_moniker.h"
#include "platform/dshow/dshow_interfaces.h"

class CCodecEntry {
 public:
  // Takes over the reference in `moniker`; the name starts empty.
  explicit CCodecEntry(ComPtr<IMoniker> moniker);
  ~CCodecEntry();
  CCodecEntry(const CCodecEntry&) = delete;
  CCodecEntry& operator=(const CCodecEntry&) = delete;

  const std::string& FriendlyName() const { return m_friendlyName; }
  void SetFriendlyName(std::string name) { m_friendlyName = std::move(name); }
  IMoniker* Moniker() const { return m_moniker.Get(); }

  int FormatCount() const { return static_cast<int>(m_formats.size()); }
  // The format at `index`, null outside 0 to FormatCount() - 1.
  const CCodecFormat* Format(int index) const;

  // Binds an instance of the compressor, appends the formats that its
  // output pins offer through IAMStreamConfig, and lets the instance go.
  // A compressor that cannot be bound, or offers none, keeps no formats.
  void CollectOutputFormats();

 private:
  void CollectPinFormats(IAMStreamConfig& config);

  std::string m_friendlyName;
  ComPtr<IMoniker> m_moniker;
  std::vector<std::unique_ptr<CCodecFormat>> m_formats;
};
