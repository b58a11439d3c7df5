// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's tracker for scripts (--json): one JSON object a line on
// standard output for each file as it ends,
//   {"source":"…","target":"…","state":"converted"}
//   {"source":"…","target":"…","state":"failed","reason":"disk-full"}
// with "state" one of "converted", "failed", "skipped", and "reason" (for a
// failure) one of the names ConversionFailureName gives; and one for each
// place the scan could not take in:
//   {"source":"…","state":"not-read","reason":"unreadable-folder"}
// ("path-too-long", "not-scanned"). A name is its UTF-8 text when its bytes are UTF-8;
// otherwise that text (with U+FFFD for the bytes that are not) comes with
// the exact bytes in base64 beside it, "source_base64", "target_base64".
// Every control character in a text is escaped, so a line stays one line
// and sends a terminal nothing.
//
// On the session's thread, like every tracker (CBatchTracker.h); each line
// is written and flushed as it is heard.
#pragma once

#include "converter/CBatchTracker.h"

#include <QByteArray>

class CJsonTracker final : public CBatchTracker {
 public:
  void ScanProblem(const CScanProblem& problem) override;
  void JobChanged(const CBatchJob& job, const CJobProgress& change) override;

  // The object of one finished job, without its line end. Pure.
  static QByteArray JobObject(const CBatchJob& job, const CJobProgress& change);
  static QByteArray ProblemObject(const CScanProblem& problem);
  // "disk-full", "target-is-source"...; "" for kNone.
  static const char* ConversionFailureName(ConversionFailure failure);
};
