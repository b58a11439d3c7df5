// SPDX-License-Identifier: GPL-3.0-or-later
// The media-file test of the source scan: the name passes the old test
// (IsMediaFileName) or its extension is one of the formats the conversion
// engine reads. Pure byte and text work, any thread.
#pragma once

#include <QByteArray>
#include <QSet>

#include <string>
#include <vector>

class CMediaFileTest {
 public:
  // `extensions` in lower case, without the dot ("flac", "m4a"); none keeps
  // to the old test alone.
  explicit CMediaFileTest(const std::vector<std::string>& extensions = {});

  // `name` is an entry's own bytes. Its extension is what follows its last
  // dot, when something comes before that dot, compared with the list as a
  // whole word with ASCII letters in any case: "a.FLAC" passes, "flac",
  // ".flac" and "a.xflac" do not by it.
  bool IsMediaFile(const QByteArray& name) const;

 private:
  QSet<QByteArray> m_extensions;
};
