// SPDX-License-Identifier: GPL-3.0-or-later
// The class of a conversion's failure (ConversionFailure.h) from the
// HRESULT that ended it, and from where: the layer gives each cause its own
// code where it arises (FFmpeg's and the file system's errors become
// HRESULTs once, in platform/), so the class never depends on a library's
// wording.
#pragma once

#include "conversion/ConversionFailure.h"
#include "platform/win32/win32_types.h"

// A source that could not be rendered (RenderFile's failure).
ConversionFailure SourceFailure(HRESULT hr);
// A run that ended with EC_ERRORABORT and this cause: the writer's refusals
// (the output folder, the disk) and the source's (changed, ended early).
ConversionFailure RunFailure(HRESULT hr);
