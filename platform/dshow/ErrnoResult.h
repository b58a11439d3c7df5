// SPDX-License-Identifier: GPL-3.0-or-later
// The HRESULT of a failed POSIX file call, as the Win32 error it stands for.
#pragma once

#include "platform/com/com_base.h"

HRESULT HResultFromErrno(int error);
