// SPDX-License-Identifier: GPL-3.0-or-later
// An output pin with a streaming thread of its own: the pin of a source
// (the FFmpeg source) or of a parser that pulls its input (the WAVE Parser).
//
// The thread starts when the filter pauses or runs from stopped (Active:
// E_OUTOFMEMORY when the system gives no thread) and is joined when it
// stops (Inactive). On it, OnThreadStart is called once,
// then DeliverNext again and again until the stream ends:
//   S_OK        call again;
//   S_FALSE     the stream is complete: the pin delivers end of stream;
//   a failure   the source failed: the pin reports EC_ERRORABORT with it and
//               delivers nothing more (no end of stream).
// DeliverNext delivers with DeliverSample. When a delivery is refused
// (S_FALSE, or a failure from downstream, which reports its own error), the
// thread ends quietly whatever DeliverNext returns. Stop ends the thread between two DeliverNext calls;
// DeliverNext should deliver a bounded amount per call (a block, a packet).
//
// The pin answers IMediaSeeking for its stream: the position is the end
// time of the last sample delivered in this run, the duration what
// StreamDuration says. Both may be asked from any thread while it runs.
#pragma once

#include "platform/dshow/CBaseOutputPin.h"

#include <atomic>
#include <thread>

class CSourceStream : public CBaseOutputPin, public IMediaSeeking {
 public:
  CSourceStream(CBaseFilter* filter, std::u16string name);
  ~CSourceStream() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CBaseOutputPin::AddRef(); }
  ULONG Release() override { return CBaseOutputPin::Release(); }

  HRESULT Active() override;
  HRESULT Inactive() override;

  HRESULT GetDuration(LONGLONG* pDuration) override;
  HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;

 protected:
  // On the streaming thread.
  virtual HRESULT OnThreadStart() { return S_OK; }
  virtual HRESULT DeliverNext() = 0;
  virtual void OnThreadEnd() {}
  // The stream's length in 100 ns units, or -1 when it is not known. Called
  // from any thread: it must read only what is fixed once the pin is
  // connected.
  virtual REFERENCE_TIME StreamDuration() const { return -1; }

  // Delivers and remembers a refusal, so the thread ends quietly.
  HRESULT DeliverSample(IMediaSample* pSample);
  bool StopRequested() const { return m_stopRequested.load(); }

 private:
  void ThreadMain();

  std::thread m_thread;
  std::atomic<bool> m_stopRequested = false;
  std::atomic<bool> m_refused = false;
  std::atomic<REFERENCE_TIME> m_delivered = 0;  // end time of the last sample
};
