// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CJsonTracker.h"

#include <QString>

#include <cstdio>

namespace {

// `text` as a JSON string. Besides what JSON must escape (quote, backslash,
// C0), DEL and the C1 controls are escaped too: they are valid in JSON, but
// a terminal would act on them.
QByteArray JsonString(const QString& text) {
  QByteArray json = "\"";
  QString plain;  // a run that goes out as it is, surrogate pairs whole
  for (const QChar character : text) {
    const char16_t unit = character.unicode();
    const bool quoted = unit == '"' || unit == '\\';
    // Lets through everything but C0, DEL and C1 (0x7F to 0x9F); surrogate halves lie far above
    // and stay in the run.
    if (!quoted && unit >= 0x20 && !(unit >= 0x7F && unit <= 0x9F)) {
      plain += character;
      continue;
    }
    // The pending run goes out before the escape to keep the text's order. Converting whole runs,
    // not single units, matters because half a surrogate pair has no UTF-8 form of its own.
    json += plain.toUtf8();
    plain.clear();
    if (quoted) {
      json += '\\';
      json += static_cast<char>(unit);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
      json += escaped;
    }
  }
  return json + plain.toUtf8() + '"';
}

// "key":"text", and "key_base64":"…" beside it when `bytes` are not UTF-8.
QByteArray NameMembers(const char* key, const QByteArray& bytes) {
  const QString text = QString::fromUtf8(bytes);
  QByteArray members = "\"" + QByteArray(key) + "\":" + JsonString(text);
  // Decoding puts U+FFFD for invalid bytes, so the round trip exposes them: a lone byte FF comes
  // back as EF BF BD, and "/w==" is added. Base64 text holds nothing that JSON must escape.
  if (text.toUtf8() != bytes) members += ",\"" + QByteArray(key) + "_base64\":\"" + bytes.toBase64() + "\"";
  return members;
}

const char* StateName(CJobState state) {
  switch (state) {
    case CJobState::kConverted:
      return "converted";
    case CJobState::kFailed:
      return "failed";
    case CJobState::kSkipped:
      return "skipped";
    case CJobState::kWaiting:
    case CJobState::kConverting:
      break;
  }
  // Reached for unfinished states, which JobChanged filters out before it builds an object.
  return "";
}

void PrintLine(const QByteArray& object) {
  std::fwrite(object.constData(), 1, static_cast<std::size_t>(object.size()), stdout);
  std::fputc('\n', stdout);
  // Standard output into a pipe is normally block-buffered; without the flush a reading script
  // would get lines late and in batches.
  std::fflush(stdout);
}

}  // namespace

const char* CJsonTracker::ConversionFailureName(ConversionFailure failure) {
  switch (failure) {
    case ConversionFailure::kNone:
      return "";
    case ConversionFailure::kNotMediaFile:
      return "not-media-file";
    case ConversionFailure::kNoAudioStream:
      return "no-audio-stream";
    case ConversionFailure::kSourceEndedEarly:
      return "source-ended-early";
    case ConversionFailure::kOutputFolderNotWritable:
      return "output-folder-not-writable";
    case ConversionFailure::kDiskFull:
      return "disk-full";
    case ConversionFailure::kSourceChanged:
      return "source-changed";
    case ConversionFailure::kStopped:
      return "stopped";
    case ConversionFailure::kTargetIsSource:
      return "target-is-source";
    case ConversionFailure::kNoWorker:
      return "no-worker";
    case ConversionFailure::kTargetExists:
      return "target-exists";
    case ConversionFailure::kOther:
      return "other";
  }
  // Reached only by a value that matches no enumerator. Having no default label lets the compiler
  // warn when a new enumerator lacks a name.
  return "other";
}

QByteArray CJsonTracker::JobObject(const CBatchJob& job, const CJobProgress& change) {
  QByteArray object = "{" + NameMembers("source", QByteArray::fromStdString(job.source)) + "," +
                      NameMembers("target", QByteArray::fromStdString(job.target)) + ",\"state\":\"" +
                      StateName(change.state) + "\"";
  // A skipped job is written without a reason, even if its change carries a failure value.
  if (change.state == CJobState::kFailed)
    object += ",\"reason\":\"" + QByteArray(ConversionFailureName(change.failure)) + "\"";
  return object + "}";
}

QByteArray CJsonTracker::ProblemObject(const CScanProblem& problem) {
  // Any kind but the two tested comes out as "unreadable-folder", so a new kind needs its own
  // branch here.
  const char* reason = problem.kind == CScanProblem::Kind::kPathTooLong  ? "path-too-long"
                       : problem.kind == CScanProblem::Kind::kNotScanned ? "not-scanned"
                                                                         : "unreadable-folder";
  return "{" + NameMembers("source", problem.path) + ",\"state\":\"not-read\",\"reason\":\"" + reason + "\"}";
}

void CJsonTracker::ScanProblem(const CScanProblem& problem) { PrintLine(ProblemObject(problem)); }

void CJsonTracker::JobChanged(const CBatchJob& job, const CJobProgress& change) {
  // Waiting and converting changes print nothing, so progress adds no lines.
  if (change.state == CJobState::kConverted || change.state == CJobState::kFailed ||
      change.state == CJobState::kSkipped)
    PrintLine(JobObject(job, change));
}
