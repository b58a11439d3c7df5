// SPDX-License-Identifier: GPL-3.0-or-later
// The project's own interfaces between the graph's filters and the engine
// for the audio file types (AudioFileSettings.h): a source answers the
// file's tags and cover through IAudioTagSource, the audio file renderer
// (CFfmpegAudioFileRenderer, CLSID_FfmpegAudioFileRenderer) is told what to
// write through IAudioFileSink. They pass C++ values, as every filter that
// answers them lives in the program itself. Called on the application's
// thread while the graph is stopped.
#pragma once

#include "platform/com/com_base.h"
#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/dshow/ffmpeg/CAudioTags.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioFileWriter.h"
#include "platform/dshow/ffmpeg/CLoudnessMeter.h"

#include <memory>
#include <string>

// {21F9FC2A-A184-49EF-B22E-9BC32CBB6AF8}
inline constexpr CLSID CLSID_FfmpegAudioFileRenderer = {
    0x21F9FC2A, 0xA184, 0x49EF, {0xB2, 0x2E, 0x9B, 0xC3, 0x2C, 0xBB, 0x6A, 0xF8}};
// {48C66545-EC87-4FED-BFE9-D5700CB5EE79}
inline constexpr IID IID_IAudioFileSink = {
    0x48C66545, 0xEC87, 0x4FED, {0xBF, 0xE9, 0xD5, 0x70, 0x0C, 0xB5, 0xEE, 0x79}};
// {109D7898-1400-47FB-BB06-29B73A521149}
inline constexpr IID IID_IAudioTagSource = {
    0x109D7898, 0x1400, 0x47FB, {0xBB, 0x06, 0x29, 0xB7, 0x3A, 0x52, 0x11, 0x49}};

class IAudioTagSource : public IUnknown {
 public:
  // The file's tags and cover; S_FALSE with empty tags before a file is open.
  virtual HRESULT GetAudioTags(CAudioTags* tags) = 0;

 protected:
  ~IAudioTagSource() = default;
};

class IAudioFileSink : public IUnknown {
 public:
  // What the next run writes: `target` (UTF-8 bytes of the path) as a file
  // of `setting`'s type, with `tags`. VFW_E_NOT_STOPPED while running.
  virtual HRESULT SetAudioFile(const std::string& target, const AudioFileSetting& setting, const CAudioTags& tags,
                               const CAudioFileOptions& options) = 0;
  // The loudness of the last run that completed with measureLoudness;
  // null otherwise.
  virtual std::shared_ptr<const CLoudnessMeasurement> Loudness() = 0;

 protected:
  ~IAudioFileSink() = default;
};

COM_INTERFACE_ID(IAudioTagSource);
COM_INTERFACE_ID(IAudioFileSink);
