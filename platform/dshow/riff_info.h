// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of a stream (title, artist, album...) as a graph hands them from
// the filter that read them to the filter that writes them: each under the
// four-character id of its RIFF LIST/INFO entry ('INAM' the title, 'IART'
// the artist...), the text in UTF-16 as COM passes it.
//
// The project's own interfaces: DirectShow's IAMMediaContent knows no album,
// track or genre. A source that read tags answers IRiffInfoSource; a writer
// that can store them answers IRiffInfoSink. Both are called on the
// application's thread while the graph is stopped.
#pragma once

#include "platform/com/com_base.h"
#include "platform/com/com_memory.h"
#include "platform/dshow/RiffFields.h"  // FourCc("INAM"): an entry's id

// {7DF86DF9-89F9-4D7C-8BA8-CFAA3D575D1F}
inline constexpr IID IID_IRiffInfoSource = {
    0x7DF86DF9, 0x89F9, 0x4D7C, {0x8B, 0xA8, 0xCF, 0xAA, 0x3D, 0x57, 0x5D, 0x1F}};
// {CA7ACCC4-B5D7-40BE-8A1A-4B0E84D79225}
inline constexpr IID IID_IRiffInfoSink = {0xCA7ACCC4, 0xB5D7, 0x40BE, {0x8A, 0x1A, 0x4B, 0x0E, 0x84, 0xD7, 0x92, 0x25}};

class IRiffInfoSource : public IUnknown {
 public:
  // The text of entry `id` in a new BSTR that the caller frees: S_OK; S_FALSE
  // with null when the stream has no such tag.
  virtual HRESULT GetInfoText(DWORD id, BSTR* text) = 0;

 protected:
  ~IRiffInfoSource() = default;
};

class IRiffInfoSink : public IUnknown {
 public:
  // Writes `text` as entry `id` of the file's LIST/INFO chunk, replacing what
  // an earlier call gave for that id; an empty text removes the entry. Takes
  // effect for the next run.
  virtual HRESULT SetInfoText(DWORD id, LPCOLESTR text) = 0;

 protected:
  ~IRiffInfoSink() = default;
};

COM_INTERFACE_ID(IRiffInfoSource);
COM_INTERFACE_ID(IRiffInfoSink);
