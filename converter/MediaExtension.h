// SPDX-License-Identifier: GPL-3.0-or-later
// The media-file test of the source scan. Pure text work, any thread.
#pragma once

#include <QString>

// True when the last four characters of the name (all of it when shorter),
// with ASCII letters lower-cased, occur anywhere in the extension list
// ".wav|.avi|.mp3|mpeg|.wmv|.asf|.mid|.mpg". The list is searched as one
// text, so "mpeg" catches ".mpeg" and a bare "wav" passes too.
bool IsMediaFileName(const QString& name);
