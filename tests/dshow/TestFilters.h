// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted filters for the graph tests, built on the layer's base classes.
#pragma once

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CSourceStream.h"
#include "platform/dshow/CTransformFilter.h"
#include "platform/dshow/FilterPins.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// {C2A4E6F8-0A1B-4C3D-9E5F-1A2B3C4D5E6F}
inline constexpr CLSID CLSID_ScriptedSource = {
    0xC2A4E6F8, 0x0A1B, 0x4C3D, {0x9E, 0x5F, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F}};
// {D3B5F709-1B2C-4D4E-8F60-2B3C4D5E6F70}
inline constexpr CLSID CLSID_PcmPassThrough = {
    0xD3B5F709, 0x1B2C, 0x4D4E, {0x8F, 0x60, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70}};

// A source whose samples a test script makes: index → S_OK (deliver the
// filled sample), S_FALSE (end of stream) or a failure.
class CScriptedSource final : public CBaseFilter {
 public:
  using Script = std::function<HRESULT(int index, CBaseOutputPin& pin, ComPtr<IMediaSample>& sample)>;

  CScriptedSource(std::vector<CMediaType> types, Script script);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;

  std::vector<CMediaType>& Types() { return m_types; }
  int Delivered() const { return m_delivered.load(); }

 private:
  class Pin final : public CSourceStream {
   public:
    explicit Pin(CScriptedSource* source) : CSourceStream(source, u"Out"), m_source(source) {}
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

   protected:
    HRESULT OnThreadStart() override;
    HRESULT DeliverNext() override;

   private:
    CScriptedSource* m_source;
    int m_index = 0;
  };

  std::vector<CMediaType> m_types;
  Script m_script;
  std::atomic<int> m_delivered = 0;
  Pin m_pin;
};

// Passes PCM audio through unchanged, on the upstream thread.
class CPcmPassThrough final : public CTransformFilter {
 public:
  CPcmPassThrough() : CTransformFilter(CLSID_PcmPassThrough) {}

  HRESULT CheckInputType(const CMediaType* mtIn) override;
  HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  HRESULT Receive(IMediaSample* pSample) override;
};

// A PCM audio type.
CMediaType PcmType(WORD channels, DWORD rate, WORD bits);
// A byte-stream type.
CMediaType StreamType();
