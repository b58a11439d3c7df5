// SPDX-License-Identifier: GPL-3.0-or-later
// A filter with one input and one output pin that turns each received
// sample into output delivered on the same streaming thread (a compressor,
// WavDest).
//
// The pins are made on first use by CreateInputPin/CreateOutputPin, so a
// derived filter can give its own (an output pin with IAMStreamConfig).
// The input pin accepts what CheckInputType accepts; the output pin offers
// GetMediaType's list and accepts what CheckTransform accepts for the
// current input type. Receive and EndOfStream run on the upstream thread,
// under the filter's receive lock; StartStreaming/StopStreaming run on the
// application's thread as the filter leaves / returns to the stopped state.
#pragma once

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBaseInputPin.h"
#include "platform/dshow/CBaseOutputPin.h"

#include <memory>
#include <mutex>

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
 public:
  CTransformInputPin(CTransformFilter* filter, std::u16string name);

  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Receive(IMediaSample* pSample) override;
  HRESULT EndOfStream() override;

 private:
  CTransformFilter* m_transform;
};

class CTransformOutputPin : public CBaseOutputPin {
 public:
  CTransformOutputPin(CTransformFilter* filter, std::u16string name);

  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  HRESULT BreakConnect() override;

 protected:
  CTransformFilter* m_transform;
};

class CTransformFilter : public CBaseFilter {
 public:
  explicit CTransformFilter(const CLSID& clsid);

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;

  // --- what a transform provides ---
  virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
  virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
  // The output types for the current input (the input may be unconnected).
  virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;
  // A sample arrived; deliver the result with Deliver. A failure of the
  // filter's own is reported as EC_ERRORABORT by the input pin; a failure
  // that Deliver returned was reported downstream. Either goes upstream.
  virtual HRESULT Receive(IMediaSample* pSample) = 0;
  // Flush what is held with Deliver, then call the base, which delivers end
  // of stream.
  virtual HRESULT EndOfStream();
  // Leaving / returning to stopped with the input connected: open and
  // close codecs here, not on connection (the graph tries connections it
  // then undoes).
  virtual HRESULT StartStreaming() { return S_OK; }
  virtual HRESULT StopStreaming() { return S_OK; }
  // A pin's type was set or its connection completed / broken.
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);
  virtual HRESULT BreakConnect(PIN_DIRECTION direction);

  CTransformInputPin* Input();
  CTransformOutputPin* Output();

  // Deliver through the output pin, remembering a failure from downstream.
  HRESULT Deliver(IMediaSample* pSample);
  HRESULT DeliverEndOfStream();

 protected:
  ~CTransformFilter() override;

  virtual std::unique_ptr<CTransformInputPin> CreateInputPin();
  virtual std::unique_ptr<CTransformOutputPin> CreateOutputPin();

  // Held around Receive and EndOfStream.
  std::mutex m_receiveLock;

 private:
  friend class CTransformInputPin;
  void MakePins();

  std::unique_ptr<CTransformInputPin> m_input;
  std::unique_ptr<CTransformOutputPin> m_output;
  bool m_downstreamFailed = false;  // under m_receiveLock
  bool m_streaming = false;         // StartStreaming succeeded; under m_stateLock
};
