// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/TakeSaving.h"

#include "platform/win32/win32_debug.h"
#include "recorder/SaveTypes.h"
#include "recorder/TakeExport.h"

#include <QCoreApplication>

#include <cstring>
#include <optional>

namespace TakeSaving {

namespace {

// Encodes `take` while `progress` shows it.
TakeExportResult Export(const CWaveFileWriter& take, const std::string& fileName, int typeIndex,
                        const QDateTime& startedAt, ExportProgress& progress, QWidget* parent) {
  // The job writes `result` through a reference, so it must have ended when Run returns. If it
  // never runs, the default kind, failed, stands.
  TakeExportResult result;
  progress.Run(
      parent, QCoreApplication::translate("TakeSaving", "正在保存录音..."),
      [&](const ExportProgress::Report& report) { result = ExportTake(take, fileName, typeIndex, startedAt, report); });
  return result;
}

Result ResultOf(const TakeExportResult& result) {
  // A refused file is raised as an exception before `kind` is looked at, so callers see
  // Result::failed only for failures without a CFileError.
  if (result.error) throw *result.error;
  switch (result.kind) {
    case TakeExportResult::Kind::saved:
      return Result::saved;
    case TakeExportResult::Kind::cancelled:
      return Result::cancelled;
    case TakeExportResult::Kind::failed:
      break;
  }
  return Result::failed;
}

}  // namespace

Result SaveRecording(WaveRecord& record, const std::string& fileName, int typeIndex, const QDateTime& startedAt,
                     ExportProgress& progress, QWidget* parent) {
  // A type without an encoder skips the export, and with it `progress`, `parent` and `startedAt`.
  if (!SaveTypeAt(typeIndex).encoded)
    return record.SaveToFile(fileName, WaveRecord::kReplaceExisting) ? Result::saved : Result::failed;
  // Stays empty when ExportRecording never calls the function below, which then counts as failed.
  std::optional<TakeExportResult> exported;
  // A recording's file that could not be deleted once saved stays in the
  // recovery folder, offered again at the next start: the take is saved all
  // the same.
  static_cast<void>(record.ExportRecording([&](const CWaveFileWriter& take) {
    // The full result is kept out here because the callback can only return a bool; its error is
    // thrown by ResultOf after ExportRecording has returned, not from within it.
    exported = Export(take, fileName, typeIndex, startedAt, progress, parent);
    return exported->kind == TakeExportResult::Kind::saved;
  }));
  return exported ? ResultOf(*exported) : Result::failed;
}

Result SaveLeftRecording(CWaveFileWriter& recording, const std::string& fileName, int typeIndex,
                         const QDateTime& startedAt, ExportProgress& progress, QWidget* parent) {
  if (!SaveTypeAt(typeIndex).encoded) {
    recording.SaveAs(fileName);
    return Result::saved;
  }
  // ResultOf throws for a refused file, so Remove below is not reached and the recording stays.
  const Result result = ResultOf(Export(recording, fileName, typeIndex, startedAt, progress, parent));
  // A failed removal is only logged: the new file already holds the take, so the result remains
  // saved.
  if (result == Result::saved)
    if (const int error = recording.Remove())
      DebugTrace("capture", "the saved recording stays: %s: %s", recording.GetPath().c_str(), std::strerror(error));
  return result;
}

}  // namespace TakeSaving
