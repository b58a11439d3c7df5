// SPDX-License-Identifier: GPL-3.0-or-later
// CCodecCatalogue: the audio compressors installed when the converter
// started, in the order the system device enumerator listed them, and the
// graph of the conversion that is running, if any.
//
// Built once by EnumerateCodecs and not changed afterwards; owns its
// entries and destroys them in order. Used on one thread, with COM
// initialised; needs no lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/CCodecEntry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"

class CCodecCatalogue {
 public:
  CCodecCatalogue() = default;
  ~CCodecCatalogue();
  CCodecCatalogue(const CCodecCatalogue&) = delete;
  CCodecCatalogue& operator=(const CCodecCatalogue&) = delete;

  // Lists the members of the audio compressor category with their names and
  // output formats. A compressor whose property bag cannot be opened is
  // left out; one whose name cannot be read is kept with an empty name.
  // Without the device enumerator or the category the catalogue stays empty.
  void EnumerateCodecs();

  int Count() const { return static_cast<int>(m_entries.size()); }
  // The entry at `index`, null outside 0 to Count() - 1.
  const CCodecEntry* Entry(int index) const;
  // Position of the first entry whose name equals `name`, ignoring the case
  // of ASCII letters; -1 when none does.
  int FindCodec(const std::string& name) const;

  // The graph of the running conversion; set only while one runs.
  IGraphBuilder* GraphInUse() const { return m_graphInUse.Get(); }
  void SetGraphInUse(ComPtr<IGraphBuilder> graph) { m_graphInUse = std::move(graph); }
  void ClearGraphInUse() { m_graphInUse.Reset(); }

 private:
  std::vector<std::unique_ptr<CCodecEntry>> m_entries;
  ComPtr<IGraphBuilder> m_graphInUse;
};
