// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CMediaSample.h"

#include <new>

// Holds one heap buffer with its size, the length in use, an optional time span and a
// discontinuity flag. Create is the way to make one, as the constructor is private, and it reports
// failed allocations as a result code instead of throwing.
CMediaSample::CMediaSample(std::unique_ptr<BYTE[]> buffer, LONG size) : m_buffer(std::move(buffer)), m_size(size) {}

HRESULT CMediaSample::Create(LONG size, ComPtr<IMediaSample>& sample) {
  if (size < 0) return E_INVALIDARG;
  // A size of 0 is allowed and backed by one byte, while GetSize still reports 0.
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size == 0 ? 1 : static_cast<std::size_t>(size)]);
  if (!buffer) return E_OUTOFMEMORY;
  sample = ComPtr<IMediaSample>::Attach(new (std::nothrow) CMediaSample(std::move(buffer), size));
  return sample ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::GetPointer(BYTE** ppBuffer) {
  if (!ppBuffer) return E_POINTER;
  *ppBuffer = m_buffer.get();
  return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
  if (!pTimeStart || !pTimeEnd) return E_POINTER;
  if (!m_timeValid) return VFW_E_SAMPLE_TIME_NOT_SET;
  *pTimeStart = m_start;
  *pTimeEnd = m_stop;
  return S_OK;
}

// A null start clears the time, after which GetTime fails. A start without an end gives an empty
// span: 500 and null store 500 for both.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
  if (!pTimeStart) {
    m_timeValid = false;
    return S_OK;
  }
  m_timeValid = true;
  m_start = *pTimeStart;
  m_stop = pTimeEnd ? *pTimeEnd : *pTimeStart;
  return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG length) {
  // The buffer never grows: for a size of 1024, a length of 1024 is accepted, while 1025 is
  // refused and the previous length stays.
  if (length < 0 || length > m_size) return VFW_E_BUFFER_OVERFLOW;
  m_length = length;
  return S_OK;
}

HRESULT CMediaSample::SetDiscontinuity(BOOL bDiscontinuity) {
  m_discontinuity = bDiscontinuity != FALSE;
  return S_OK;
}
