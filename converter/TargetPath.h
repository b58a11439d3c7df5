// Where the batch writes one source. Pure text work, any thread.
#pragma once

#include <QString>

// The output folder, one "/", the source's file name without its last four
// characters and the extension, joined as they stand: "clip.mpeg" with
// ".mp3" gives "clip..mp3"; a name of four characters or fewer leaves only
// the extension; an output folder "/" gives "//name.ext".
QString TargetPath(const QString& outputFolder, const QString& sourcePath, const QString& extension);
