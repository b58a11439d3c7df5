// SPDX-License-Identifier: GPL-3.0-or-later
// The compressor's output pin, with IAMStreamConfig: one capability per
// output format of the compressor, in the compressor's order.
#pragma once

#include "platform/dshow/CTransformFilter.h"

class CFfmpegCompressor;

class CFfmpegCompressorOutputPin final : public CTransformOutputPin, public IAMStreamConfig {
 public:
  explicit CFfmpegCompressorOutputPin(CFfmpegCompressor* filter);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CTransformOutputPin::AddRef(); }
  ULONG Release() override { return CTransformOutputPin::Release(); }

  HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override;
  HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) override;
  HRESULT GetNumberOfCapabilities(int* piCount, int* piSize) override;
  HRESULT GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

 private:
  CFfmpegCompressor* m_compressor;
};
