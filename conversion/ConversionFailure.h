// SPDX-License-Identifier: GPL-3.0-or-later
// Why a conversion did not give its target: the class of the fault, not the
// wording of the library that met it, so that every front end can say it in
// the user's language. The conversion engine tells the causes it can see in
// the file and the file system; the batch adds the ones only it knows (a
// stop, a target that would replace a source).
#pragma once

enum class ConversionFailure {
  kNone,                     // converted
  kNotMediaFile,             // nothing that reads media opens it
  kNoAudioStream,            // media, but without audio to decode
  kSourceEndedEarly,         // the source's audio ends before its stated length
  kOutputFolderNotWritable,  // the target's folder refuses a new file, or cannot be made
  kDiskFull,                 // no room (or quota) left for the target
  kSourceChanged,            // the source was changed or cut short while it was read
  kStopped,                  // the user stopped the batch
  kTargetIsSource,           // the target's name is a file the batch reads
  kNoWorker,                 // the batch could start no worker thread (the system's limits)
  kTargetExists,             // a file took the target's name meanwhile, and was to be kept
  kOther,                    // any other fault: the debug trace tells which
};
