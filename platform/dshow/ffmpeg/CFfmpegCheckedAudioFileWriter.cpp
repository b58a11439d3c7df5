// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegCheckedAudioFileWriter.h"

#include "platform/com/com_base.h"
#include "platform/dshow/ErrnoResult.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/AudioFileOpening.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"

// Encodes PCM on the caller's thread, passes the packets to the check, whose thread feeds the
// muxer, and lets the file be committed only once it has been read back and compared. Open sets
// m_open, Finish trades it for m_checked, and Commit uses that up. A failure kept here is what
// Write, Finish and Commit return until Discard or a new Open clears it. The check ends before the
// file goes, since its thread writes there.
HRESULT CFfmpegCheckedAudioFileWriter::Fail(HRESULT hr) {
  m_failure = hr;
  m_check.reset();
  m_file.Discard();
  return hr;
}

HRESULT CFfmpegCheckedAudioFileWriter::Open(const std::string& target, const AudioFileSetting& setting,
                                            const CWaveFormatBlock& input, const CAudioTags& tags) {
  Discard();
  PcmInputFormat pcm;
  if (!DescribePcmInput(input, pcm)) return Fail(FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "writer input is not PCM"));
  m_encoder.emplace();
  m_muxer.emplace();
  m_check.emplace();
  // Comes before the check, which needs the encoder's codec and a muxer ready for packets.
  HRESULT hr = OpenAudioFile(target, setting, pcm, tags, *m_encoder, m_file, *m_muxer);
  if (FAILED(hr)) return Fail(hr);
  // The file is written on the check's thread, which leaves this one only
  // the encoding.
  hr = m_check->Open(m_encoder->Codec(), [this](AVPacket& packet) { return m_muxer->Write(packet); });
  if (FAILED(hr)) return Fail(hr);
  m_frames.emplace(pcm);
  m_open = true;
  return S_OK;
}

HRESULT CFfmpegCheckedAudioFileWriter::Encode(const uint8_t* frames, int count) {
  return m_encoder->Write(frames, count, [this](AVPacket& packet) { return m_check->Add(packet); });
}

HRESULT CFfmpegCheckedAudioFileWriter::Write(std::span<const BYTE> pcm) {
  if (FAILED(m_failure)) return m_failure;
  if (!m_open) return E_UNEXPECTED;
  HRESULT hr = m_frames->Write(pcm, [this](const uint8_t* frames, int count) { return Encode(frames, count); });
  return FAILED(hr) ? Fail(hr) : S_OK;
}

HRESULT CFfmpegCheckedAudioFileWriter::Finish(const FfmpegWalkProgress& progress) {
  if (FAILED(m_failure)) return m_failure;
  if (!m_open) return E_UNEXPECTED;
  // Cleared first, so no Write or second Finish is accepted, however this one ends.
  m_open = false;
  // The order matters: the encoder's last packets go to the check, the check finishes with them,
  // and only then may the muxer write its trailer.
  HRESULT hr = m_encoder->Finish([this](AVPacket& packet) { return m_check->Add(packet); });
  if (FAILED(hr)) return Fail(hr);
  hr = m_check->Finish();
  if (FAILED(hr)) return Fail(hr);
  hr = m_muxer->Finish();
  if (FAILED(hr)) return Fail(hr);
  FfmpegPacketSummary written;
  hr = WalkFilePackets(m_file.Descriptor(), written, progress);
  // S_FALSE is a success code, so the FAILED test below would let it through.
  if (hr == S_FALSE) {
    Discard();
    return S_FALSE;
  }
  if (FAILED(hr)) return Fail(hr);
  if (!(written == m_check->Summary()))
    return Fail(FfmpegFailure(HRESULT_FROM_WIN32(ERROR_FILE_INVALID), "the file does not hold what was encoded"));
  m_checked = true;
  return S_OK;
}

// Commit clears m_checked, so this has to be asked before it; afterwards it gives 0. For example,
// 96000 samples at 48000 Hz give 2.0.
double CFfmpegCheckedAudioFileWriter::DecodedSeconds() const {
  if (!m_checked || m_check->SampleRate() <= 0) return 0;
  return static_cast<double>(m_check->DecodedSamples()) / m_check->SampleRate();
}

HRESULT CFfmpegCheckedAudioFileWriter::Commit() {
  if (FAILED(m_failure)) return m_failure;
  if (!m_checked) return E_UNEXPECTED;
  m_checked = false;
  if (int error = m_file.Commit()) return Fail(HResultFromErrno(error));
  return S_OK;
}

void CFfmpegCheckedAudioFileWriter::Discard() {
  // First, because its callback calls into m_muxer.
  m_check.reset();
  m_file.Discard();
  m_open = false;
  m_checked = false;
  m_failure = S_OK;
  m_frames.reset();
  m_muxer.reset();
  m_encoder.reset();
}
