// SPDX-License-Identifier: GPL-3.0-or-later
// Base types, result codes and the wave format record of the Win32 API, as
// the published documentation defines them. Only what the system's code uses.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using CHAR = char;
using WCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using HANDLE = void*;
using HRESULT = std::int32_t;

// By Win32 convention any non-zero BOOL is true, so test against FALSE rather than for equality
// with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// HRESULT: the sign bit means failure.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
// Meant for HRESULT alone: MMRESULT codes are small unsigned numbers, so an MMSYSERR_ error passed
// here would look like success.
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
// Not negative, so SUCCEEDED accepts it; code that must tell it from S_OK has to compare the value
// itself.
constexpr HRESULT S_FALSE = 1;
// The literals from 0x80000000 up do not fit a signed 32-bit integer; the cast gives the negative
// value that FAILED looks for.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
// The 0x8007 codes carry a Win32 error number in their low 16 bits: 5 here, and 0x57 (87) in
// E_INVALIDARG.
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

// Multimedia results (mmsystem).
using MMRESULT = UINT;
// Zero is the only success in this family; the errors count up from MMSYSERR_BASE.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_BASE = 0;
constexpr MMRESULT MMSYSERR_ERROR = MMSYSERR_BASE + 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = MMSYSERR_BASE + 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = MMSYSERR_BASE + 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = MMSYSERR_BASE + 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = MMSYSERR_BASE + 5;
constexpr MMRESULT MMSYSERR_NODRIVER = MMSYSERR_BASE + 6;
constexpr MMRESULT MMSYSERR_NOMEM = MMSYSERR_BASE + 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = MMSYSERR_BASE + 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = MMSYSERR_BASE + 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = MMSYSERR_BASE + 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = MMSYSERR_BASE + 11;
constexpr MMRESULT MMSYSERR_HANDLEBUSY = MMSYSERR_BASE + 12;

constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
// The wave format record; packed to its published 18 bytes.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  // For PCM this is nSamplesPerSec * nBlockAlign: 44100 Hz in 16-bit stereo gives 44100 * 4 =
  // 176400.
  DWORD nAvgBytesPerSec;
  // For PCM, nChannels * wBitsPerSample / 8, the size of one sample for all channels: 2 * 16 / 8 =
  // 4.
  WORD nBlockAlign;
  WORD wBitsPerSample;
  // Bytes of extra format data that follow this record, not the size of the record itself.
  WORD cbSize;
};
#pragma pack(pop)
// The fields add up to 2 + 2 + 4 + 4 + 2 + 2 + 2 = 18; without the packing, DWORD alignment would
// pad the record to 20.
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

// A 128-bit identifier (interfaces, classes, media types).
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
// 4 + 2 + 2 + 8 = 16, with no padding between the fields.
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
