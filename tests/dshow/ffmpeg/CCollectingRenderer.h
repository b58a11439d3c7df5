// SPDX-License-Identifier: GPL-3.0-or-later
// A renderer for filter tests outside a graph: one input pin that accepts
// the types a predicate admits and keeps every sample's bytes and times
// until end of stream.
#pragma once

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBaseInputPin.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CCollectingRenderer final : public CBaseFilter {
 public:
  struct Sample {
    size_t offset;
    size_t length;
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
  };
  using Accepts = std::function<bool(const CMediaType&)>;

  // Returns with one reference.
  static CCollectingRenderer* Create(Accepts accepts);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;

  // Waits up to `milliseconds` for end of stream.
  bool WaitForEndOfStream(int milliseconds);
  std::vector<BYTE> Bytes();
  std::vector<Sample> Samples();

 private:
  class InputPin;
  explicit CCollectingRenderer(Accepts accepts);
  ~CCollectingRenderer() override;

  std::unique_ptr<InputPin> m_pin;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<BYTE> m_bytes;
  std::vector<Sample> m_samples;
  bool m_ended = false;
};
