// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file renderer: a filter with one input pin that takes PCM and
// writes it as an audio file through CFfmpegAudioFileWriter, told what to
// write through IAudioFileSink. The conversion graph puts it where WavDest
// and the File Writer stand for RIFF/WAVE.
//
// Of the types a source offers, the input takes its deepest and widest
// (the FFmpeg source offers 24-bit and many-channel sources' own PCM beside
// its 16-bit one), so that FLAC keeps the source's bits and channels.
//
// Threads: SetAudioFile and Loudness on the application's thread while
// stopped. Receive and EndOfStream on the upstream streaming thread: the
// file is opened with the first sample (or the end of stream), and put in
// place at end of stream, which reports EC_COMPLETE. A failure anywhere
// reports EC_ERRORABORT with its HRESULT (CFfmpegAudioFileWriter.h), leaves
// nothing behind and refuses every later sample. Stop discards an
// unfinished file.
#pragma once

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBaseInputPin.h"
#include "platform/dshow/ffmpeg/audio_file_interfaces.h"

#include <mutex>
#include <optional>

class CFfmpegAudioFileRenderer;

class CFfmpegAudioFileInputPin final : public CBaseInputPin {
 public:
  explicit CFfmpegAudioFileInputPin(CFfmpegAudioFileRenderer* filter);

  // PCM the writer takes; the peer's best such type only, once known.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  // Finds the peer's best PCM type before any is tried.
  HRESULT CheckConnect(IPin* pPin) override;
  HRESULT Receive(IMediaSample* pSample) override;
  HRESULT EndOfStream() override;

 private:
  CFfmpegAudioFileRenderer* m_renderer;
  std::optional<CMediaType> m_preferred;
};

class CFfmpegAudioFileRenderer final : public CBaseFilter, public IAudioFileSink {
 public:
  CFfmpegAudioFileRenderer();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CBaseFilter::AddRef(); }
  ULONG Release() override { return CBaseFilter::Release(); }

  HRESULT SetAudioFile(const std::string& target, const AudioFileSetting& setting, const CAudioTags& tags,
                       const CAudioFileOptions& options) override;
  std::shared_ptr<const CLoudnessMeasurement> Loudness() override;

  HRESULT Stop() override;
  HRESULT Pause() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_input : nullptr; }

 private:
  friend class CFfmpegAudioFileInputPin;
  ~CFfmpegAudioFileRenderer() override;

  HRESULT WriteLocked(std::span<const BYTE> pcm);
  HRESULT FinishLocked();
  HRESULT OpenLocked();
  void FailLocked(HRESULT hr);

  std::mutex m_writeLock;  // the writer and the run's state, against Stop
  std::string m_target;
  AudioFileSetting m_setting;
  CAudioTags m_tags;
  CAudioFileOptions m_options;
  CFfmpegAudioFileWriter m_writer;
  bool m_opened = false;
  HRESULT m_failure = S_OK;
  std::shared_ptr<const CLoudnessMeasurement> m_loudness;
  CFfmpegAudioFileInputPin m_input;
};
