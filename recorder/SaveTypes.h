// SPDX-License-Identifier: GPL-3.0-or-later
// The file types the Recorder saves a take as, in the order the save dialog
// offers them: WAV, the default, is the recording's own file; the others
// are encoded from it with the converter's writers
// (platform/dshow/ffmpeg/CFfmpegAudioFileWriter.h) at their types' default
// settings. Pure; any thread.
#pragma once

#include "platform/dshow/ffmpeg/AudioFileSettings.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <span>

struct SaveType {
  const char* name;                      // as the settings and the command line name it
  const char* extension;                 // without the dot
  const char* description;               // the dialog's filter text, shown translated (context "SaveTypes")
  std::optional<AudioFileType> encoded;  // none: the recording's WAV file itself
};

std::span<const SaveType> SaveTypes();
// The dialog's filter for every type, in the common dialog's form.
QString SaveTypesFilter();
// The type of `name`; nothing when there is none of that name.
std::optional<int> SaveTypeIndex(const QString& name);
// The name of type `index`; the first type's for an index out of range.
QString SaveTypeName(int index);
// Type `index`; the first type for an index out of range.
const SaveType& SaveTypeAt(int index);
