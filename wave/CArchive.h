// SPDX-License-Identifier: GPL-3.0-or-later
// An archive over an open file, in loading or storing mode. It borrows the
// file, which must outlive it.
#pragma once

#include "wave/CFile.h"

class CArchive {
 public:
  enum class Mode { load, store };

  CArchive(CFile& file, Mode mode) : m_file(file), m_mode(mode) {}

  bool IsLoading() const { return m_mode == Mode::load; }
  bool IsStoring() const { return m_mode == Mode::store; }
  CFile& GetFile() const { return m_file; }

 private:
  CFile& m_file;
  Mode m_mode;
};
