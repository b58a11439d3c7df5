// SPDX-License-Identifier: GPL-3.0-or-later
// Where the batch writes one source. Pure byte work, any thread.
#pragma once

#include <QByteArray>

// The output folder, one "/", the source's file name without its last four
// characters and the extension, joined as they stand: "clip.mpeg" with
// ".mp3" gives "clip..mp3"; a name of four characters or fewer leaves only
// the extension; an output folder "/" gives "//name.ext". A name that the
// old media test (IsMediaFileName) does not pass but that has an extension
// (a dot after its first character) loses that extension instead:
// "song.flac" gives "song.mp3". All are the file
// system's bytes, so a name that is not UTF-8 keeps its own bytes; a
// character is a whole UTF-8 sequence or else one byte.
QByteArray TargetPath(const QByteArray& outputFolder, const QByteArray& sourcePath, const QByteArray& extension);
