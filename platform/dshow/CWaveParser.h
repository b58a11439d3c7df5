// SPDX-License-Identifier: GPL-3.0-or-later
// The WAVE Parser (CLSID_WAVEParser): takes a file source's RIFF/WAVE byte
// stream and delivers its samples on an audio output pin of the file's own
// format (PCM, WAVE_FORMAT_EXTENSIBLE with its full format block, or any
// other tag as it stands).
//
// The header is read when the input connects (a file that is not RIFF/WAVE
// refuses the connection with VFW_E_INVALID_FILE_FORMAT). The output pin's
// thread pulls the data chunk through IAsyncReader in blocks of whole
// frames and pushes them downstream. A file that holds much less of its data
// chunk than its header states (CWaveLayout::EndsEarly) ends its stream,
// after what it holds, with HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) (reported
// as EC_ERRORABORT) instead of its end.
#pragma once

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBaseInputPin.h"
#include "platform/dshow/CSourceStream.h"
#include "platform/dshow/CWaveLayout.h"

#include <memory>

class CWaveParser;

class CWaveParserInputPin final : public CBasePin {
 public:
  explicit CWaveParserInputPin(CWaveParser* filter);

  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  HRESULT BreakConnect() override;

 private:
  CWaveParser* m_parser;
};

class CWaveParserOutputPin final : public CSourceStream {
 public:
  explicit CWaveParserOutputPin(CWaveParser* filter);

  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

 protected:
  HRESULT OnThreadStart() override;
  HRESULT DeliverNext() override;
  REFERENCE_TIME StreamDuration() const override;

 private:
  CWaveParser* m_parser;
  LONGLONG m_position = 0;  // bytes of the data chunk delivered
};

class CWaveParser final : public CBaseFilter {
 public:
  CWaveParser();

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override;

 private:
  friend class CWaveParserInputPin;
  friend class CWaveParserOutputPin;

  // Set on the application's thread while stopped; read by the streaming
  // thread, which starts after. Declared before the pins, which join that
  // thread as they go.
  ComPtr<IAsyncReader> m_reader;
  CWaveLayout m_layout;
  bool m_haveLayout = false;
  CWaveParserInputPin m_input;
  CWaveParserOutputPin m_output;
};
