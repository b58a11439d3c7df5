// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/OutputFormatCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "conversion/OutputStreamConfigs.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_memory.h"
#include "platform/dshow/RiffFields.h"
#include "platform/dshow/dshow_uuids.h"
#include "platform/posix/UniqueFd.h"

namespace {

// The fields that ConnectionMediaType filled, freed as FreeMediaType does.
struct ConnectionType : AM_MEDIA_TYPE {
  // Zeroes the whole base, so when ConnectionMediaType fills nothing the destructor sees a zero
  // cbFormat and a null pUnk and frees nothing.
  ConnectionType() : AM_MEDIA_TYPE{} {}
  ~ConnectionType() {
    if (cbFormat != 0) CoTaskMemFree(pbFormat);
    if (pUnk != nullptr) pUnk->Release();
  }
  // A copy would share pbFormat and pUnk, and both destructors would then release them.
  ConnectionType(const ConnectionType&) = delete;
  ConnectionType& operator=(const ConnectionType&) = delete;
};

bool SameType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  // The lengths are compared before the bytes, so memcmp stays inside both blocks. Two empty
  // blocks are equal without their pointers being read.
  return a.majortype == b.majortype && a.subtype == b.subtype && a.formattype == b.formattype &&
         a.cbFormat == b.cbFormat && (a.cbFormat == 0 || std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0);
}

// The WAVEFORMATEX and its extra bytes, as a RIFF/WAVE fmt chunk holds them;
// empty when the format block is no wave format.
std::vector<BYTE> WaveFormatBytes(const AM_MEDIA_TYPE& format) {
  if (!(format.formattype == FORMAT_WaveFormatEx) || format.pbFormat == nullptr ||
      format.cbFormat < sizeof(WAVEFORMATEX))
    return {};
  WAVEFORMATEX header;
  // Copied out because pbFormat is a plain byte pointer, which promises no alignment for the
  // structure.
  std::memcpy(&header, format.pbFormat, sizeof header);
  // With the usual 18-byte WAVEFORMATEX, a cbSize of 0 gives 18 bytes and a cbSize of 12 gives 30.
  const std::size_t size = sizeof(WAVEFORMATEX) + header.cbSize;
  // A cbSize that claims more than the block holds yields the empty result, which FileHoldsFormat
  // answers with false.
  if (size > format.cbFormat) return {};
  return {format.pbFormat, format.pbFormat + size};
}

bool ReadAt(int fd, off_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<BYTE*>(buffer);
  while (size > 0) {
    ssize_t got = ::pread(fd, bytes, size, offset);
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of the file: a range that is only partly there counts as unread.
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

}  // namespace

bool CodecDeliversFormat(IBaseFilter& codecFilter, const AM_MEDIA_TYPE& format) {
  bool delivers = false;
  ForEachOutputStreamConfig(codecFilter, [&](IAMStreamConfig& config) {
    ComPtr<IPin> pin;
    if (FAILED(config.QueryInterface(IID_IPin, pin.ReleaseAndGetVoidAddress())) || !pin) return;
    ConnectionType connected;
    // The walk cannot be ended early, so the flag is only ever set: a later pin that differs does
    // not undo a match.
    if (pin->ConnectionMediaType(&connected) == S_OK && SameType(connected, format)) delivers = true;
  });
  return delivers;
}

bool FileHoldsFormat(const std::string& path, const AM_MEDIA_TYPE& format) {
  const std::vector<BYTE> expected = WaveFormatBytes(format);
  if (expected.empty()) return false;
  // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  BYTE riff[12];
  if (!file || !ReadAt(file.Get(), 0, riff, sizeof riff) || ReadLe32(riff) != FourCc("RIFF") ||
      ReadLe32(riff + 8) != FourCc("WAVE"))
    return false;
  // The first fmt chunk counts, as for any reader of the file.
  for (off_t position = sizeof riff;;) {
    BYTE header[8];
    if (!ReadAt(file.Get(), position, header, sizeof header)) return false;
    const DWORD size = ReadLe32(header + 4);
    if (ReadLe32(header) == FourCc("fmt ")) {
      // Compared before the buffer is allocated, so a damaged size field cannot ask for gigabytes.
      if (size != expected.size()) return false;
      std::vector<BYTE> chunk(size);
      return ReadAt(file.Get(), position + 8, chunk.data(), size) && chunk == expected;
    }
    // Chunks are padded to even length: one of size 5 at offset 12 puts the next at 12 + 8 + 5 + 1
    // = 26. Each step is at least 8 bytes, so a file without a fmt chunk ends the loop when the
    // header read fails.
    position += 8 + static_cast<off_t>(size) + (size & 1);
  }
}
