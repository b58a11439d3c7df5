// SPDX-License-Identifier: GPL-3.0-or-later
// The wave-input functions of the multimedia API (winmm), with their
// published names, values and records, over the backend that
// WaveInBackendFactory.h installs (PulseAudio for the programs).
//
// Threads: every function may be called from any thread. None holds a lock
// of the layer while it calls back.
//
// Callbacks: CALLBACK_FUNCTION callbacks run on a thread the layer starts for
// each open device, one message at a time, in order: WIM_OPEN, then one
// WIM_DATA per returned buffer in the order the buffers were added, then
// WIM_CLOSE. The layer holds no lock of its own while it calls, so the
// callback may call waveInUnprepareHeader, waveInPrepareHeader,
// waveInAddBuffer, waveInStart, waveInStop, waveInReset and waveInGetPosition
// on its device. It must not call waveInClose (MMSYSERR_HANDLEBUSY there).
// CALLBACK_EVENT signals the event (an event of platform/win32) for the same
// three messages; the caller keeps owning the event.
//
// Blocking: waveInOpen waits for the server, at most about 2 s. waveInStop,
// waveInReset and waveInClose return only after the callback has handled
// every buffer they return (called from the callback itself they do not wait;
// the messages follow once it returns). So they must not be called while
// holding a lock that the callback takes.
//
// Buffers: the caller owns each WAVEHDR and its data block. From
// waveInAddBuffer until the buffer comes back (WHDR_DONE set, WHDR_INQUEUE
// clear) the layer writes into lpData, dwBytesRecorded and dwFlags; the
// layer stores dwFlags and dwBytesRecorded with std::atomic_ref (release), so
// another thread may watch them with std::atomic_ref (acquire) meanwhile.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/winmm/mmsystem_callback.h"

struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;
using LPHWAVEIN = HWAVEIN*;

// Wave-input results beyond the MMSYSERR_* codes.
constexpr MMRESULT WAVERR_BASE = 32;
constexpr MMRESULT WAVERR_BADFORMAT = WAVERR_BASE + 0;     // format not supported
constexpr MMRESULT WAVERR_STILLPLAYING = WAVERR_BASE + 1;  // a buffer is still queued
constexpr MMRESULT WAVERR_UNPREPARED = WAVERR_BASE + 2;    // header not prepared
constexpr MMRESULT WAVERR_SYNC = WAVERR_BASE + 3;

// Device id that opens the default source as it is at open time.
constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);

// waveInOpen flags.
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
constexpr DWORD WAVE_ALLOWSYNC = 0x0002;
constexpr DWORD WAVE_MAPPED = 0x0004;
constexpr DWORD WAVE_FORMAT_DIRECT = 0x0008;

// Callback messages.
constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;
constexpr UINT WIM_OPEN = MM_WIM_OPEN;
constexpr UINT WIM_CLOSE = MM_WIM_CLOSE;
constexpr UINT WIM_DATA = MM_WIM_DATA;

// WAVEHDR dwFlags.
constexpr DWORD WHDR_DONE = 0x00000001;       // the device has returned the buffer
constexpr DWORD WHDR_PREPARED = 0x00000002;   // waveInPrepareHeader has run
constexpr DWORD WHDR_BEGINLOOP = 0x00000004;  // output only
constexpr DWORD WHDR_ENDLOOP = 0x00000008;    // output only
constexpr DWORD WHDR_INQUEUE = 0x00000010;    // queued on the device

// One capture buffer. Published layout; holds pointers, so its size depends
// on the build (32 bytes on 32-bit builds): pass sizeof(WAVEHDR).
struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
using PWAVEHDR = WAVEHDR*;
using LPWAVEHDR = WAVEHDR*;

// MMTIME wType.
constexpr UINT TIME_MS = 0x0001;
constexpr UINT TIME_SAMPLES = 0x0002;
constexpr UINT TIME_BYTES = 0x0004;
constexpr UINT TIME_SMPTE = 0x0008;
constexpr UINT TIME_MIDI = 0x0010;
constexpr UINT TIME_TICKS = 0x0020;

#pragma pack(push, 1)
// A position. Published layout: 12 bytes.
struct MMTIME {
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
    DWORD ticks;
    struct {
      BYTE hour;
      BYTE min;
      BYTE sec;
      BYTE frame;
      BYTE fps;
      BYTE dummy;
      BYTE pad[2];
    } smpte;
    struct {
      DWORD songptrpos;
    } midi;
  } u;
};
#pragma pack(pop)
static_assert(sizeof(MMTIME) == 12, "MMTIME is 12 bytes");
using LPMMTIME = MMTIME*;

// The CALLBACK_FUNCTION callback: device, message, instance data given to
// waveInOpen, parameter 1 (the WAVEHDR* for WIM_DATA, else 0), parameter 2.
using WAVEINPROC = void (*)(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

// Number of wave-input devices: the sources of the server, 0 when none
// answers. Device 0 is the server's default source, then the others (see
// pulse/PulseWaveInBackend.h).
UINT waveInGetNumDevs();

// Opens device `uDeviceID` (or WAVE_MAPPER) for `pwfx`: PCM, 1 or 2 channels,
// 8 (unsigned) or 16 (signed little-endian) bits, 8000 to 48000 Hz,
// nBlockAlign and nAvgBytesPerSec consistent; anything else is
// WAVERR_BADFORMAT. With WAVE_FORMAT_QUERY only checks the device and the
// format; `phwi` may then be null. The device starts stopped, position 0.
// Errors: MMSYSERR_INVALPARAM (null phwi or pwfx), MMSYSERR_BADDEVICEID,
// MMSYSERR_NODRIVER (no server), MMSYSERR_INVALFLAG (unknown flags),
// MMSYSERR_NOTSUPPORTED (callback types other than NULL, FUNCTION and EVENT),
// MMSYSERR_ALLOCATED (the stream was refused). On failure *phwi is null.
MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                    DWORD fdwOpen);

// Sets WHDR_PREPARED (no effect when already set). The header must have
// lpData and dwBufferLength set; cbwh at least sizeof(WAVEHDR).
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);

// Queues a prepared header behind the others: sets WHDR_INQUEUE, clears
// WHDR_DONE and dwBytesRecorded. WAVERR_UNPREPARED when not prepared on this
// device; WAVERR_STILLPLAYING when already queued.
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);

// Clears WHDR_PREPARED; WAVERR_STILLPLAYING while the header is queued. A
// header that was never prepared: no effect, MMSYSERR_NOERROR.
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);

// Starts capture into the queued buffers, which fill in the order added.
MMRESULT waveInStart(HWAVEIN hwi);

// Stops capture. The buffer being filled, if it holds any bytes, returns
// with them (dwBytesRecorded); the others stay queued. The position keeps
// its value.
MMRESULT waveInStop(HWAVEIN hwi);

// Stops capture, returns every queued buffer marked done (each with what it
// holds), and sets the position back to 0.
MMRESULT waveInReset(HWAVEIN hwi);

// Closes the device; WAVERR_STILLPLAYING while a buffer is queued.
MMRESULT waveInClose(HWAVEIN hwi);

// Bytes captured since open or the last reset, including those of the
// buffer being filled; it keeps its value while stopped. Answers TIME_BYTES,
// TIME_SAMPLES and TIME_MS; any other wType is answered in TIME_BYTES (wType
// is set to it). cbmmt at least sizeof(MMTIME).
MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt);
