// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/FailureClass.h"

#include "platform/dshow/dshow_types.h"

// Sorts HRESULTs into failure classes, with one switch for each stage of a conversion.
// RunConversionGraph calls SourceFailure when RenderFile fails and RunFailure when the run ends in
// EC_ERRORABORT. The stages stay apart because one code can mean different things:
// ERROR_FILE_NOT_FOUND blames the source while rendering, the target's folder during the run.
ConversionFailure SourceFailure(HRESULT hr) {
  switch (hr) {
    case VFW_E_UNSUPPORTED_STREAM:
      return ConversionFailure::kNoAudioStream;
    case VFW_E_INVALID_FILE_FORMAT:
    case VFW_E_UNKNOWN_FILE_TYPE:
    case VFW_E_CANNOT_LOAD_SOURCE_FILTER:
    case VFW_E_CANNOT_RENDER:
    case VFW_E_FILE_TOO_SHORT:
      return ConversionFailure::kNotMediaFile;
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
      // It was there when the batch found it.
      return ConversionFailure::kSourceChanged;
    default:
      return ConversionFailure::kOther;
  }
}

// Gets the cause that AbortCause takes from the event queue; its fallback E_FAIL, for a queue
// without an abort event, ends as kOther.
ConversionFailure RunFailure(HRESULT hr) {
  switch (hr) {
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL):
      return ConversionFailure::kDiskFull;
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED):
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
      // The source is open already: what is refused or missing now is the
      // target's folder.
      return ConversionFailure::kOutputFolderNotWritable;
    case HRESULT_FROM_WIN32(ERROR_FILE_INVALID):
      return ConversionFailure::kSourceChanged;
    case HRESULT_FROM_WIN32(ERROR_HANDLE_EOF):
      return ConversionFailure::kSourceEndedEarly;
    case HRESULT_FROM_WIN32(ERROR_FILE_EXISTS):
      return ConversionFailure::kTargetExists;
    default:
      return ConversionFailure::kOther;
  }
}
