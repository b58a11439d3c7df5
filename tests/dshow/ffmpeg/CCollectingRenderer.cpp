// SPDX-License-Identifier: GPL-3.0-or-later
#include "CCollectingRenderer.h"

#include <chrono>

// Records what a filter under test delivers, so that the test can inspect it afterwards. The pin
// receives on the streaming side and writes into its owner's byte buffer, sample list and end
// flag; the test side waits for the end and takes copies. m_lock guards all three, and m_changed
// wakes the waiter. Activating the pin clears the previous recording.
class CCollectingRenderer::InputPin final : public CBaseInputPin {
 public:
  InputPin(CCollectingRenderer* owner, Accepts accepts)
      : CBaseInputPin(owner, u"In"), m_owner(owner), m_accepts(std::move(accepts)) {}

  HRESULT CheckMediaType(const CMediaType* pmt) override {
    return pmt && m_accepts(*pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }

  HRESULT Receive(IMediaSample* sample) override {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // A sample the base class does not take with S_OK leaves no record.
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const size_t length = static_cast<size_t>(sample->GetActualDataLength());
    // The times stay -1 if GetTime writes none.
    Sample record{0, length, -1, -1};
    sample->GetTime(&record.start, &record.stop);
    std::lock_guard guard(m_owner->m_lock);
    // Read before the insert: with 100 bytes held, a 40-byte sample gets offset 100 and the buffer
    // grows to 140.
    record.offset = m_owner->m_bytes.size();
    m_owner->m_bytes.insert(m_owner->m_bytes.end(), data, data + length);
    m_owner->m_samples.push_back(record);
    return S_OK;
  }

  HRESULT EndOfStream() override {
    HRESULT hr = CBaseInputPin::EndOfStream();
    if (FAILED(hr)) return hr;
    std::lock_guard guard(m_owner->m_lock);
    // Set under the lock, so a waiter cannot miss the change between its check and its sleep.
    m_owner->m_ended = true;
    m_owner->m_changed.notify_all();
    return S_OK;
  }

  HRESULT Active() override {
    std::lock_guard guard(m_owner->m_lock);
    // Left set, it would make the next run's wait return at once.
    m_owner->m_ended = false;
    m_owner->m_bytes.clear();
    m_owner->m_samples.clear();
    return CBaseInputPin::Active();
  }

 private:
  // Not counted as a reference: the owner holds the pin, so a counted one would form a cycle.
  CCollectingRenderer* m_owner;
  Accepts m_accepts;
};

CCollectingRenderer* CCollectingRenderer::Create(Accepts accepts) {
  return new CCollectingRenderer(std::move(accepts));
}

CCollectingRenderer::CCollectingRenderer(Accepts accepts)
    : CBaseFilter(GUID_NULL), m_pin(std::make_unique<InputPin>(this, std::move(accepts))) {}

// Defined here because unique_ptr needs the complete InputPin to delete it.
CCollectingRenderer::~CCollectingRenderer() = default;

CBasePin* CCollectingRenderer::GetPin(int n) { return n == 0 ? m_pin.get() : nullptr; }

bool CCollectingRenderer::WaitForEndOfStream(int milliseconds) {
  std::unique_lock guard(m_lock);
  // The predicate covers an end that came before the call as well as spurious wakeups; a timeout
  // returns false.
  return m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return m_ended; });
}

std::vector<BYTE> CCollectingRenderer::Bytes() {
  std::lock_guard guard(m_lock);
  return m_bytes;
}

// The offsets index into Bytes(). The two calls lock separately, so take both after the end of
// stream to get a matching pair.
std::vector<CCollectingRenderer::Sample> CCollectingRenderer::Samples() {
  std::lock_guard guard(m_lock);
  return m_samples;
}
