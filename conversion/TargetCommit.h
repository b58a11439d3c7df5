// SPDX-License-Identifier: GPL-3.0-or-later
// What the last step of a conversion does with a file that has the target's
// name by the time the target is complete. Plain data.
#pragma once

enum class TargetCommit {
  kReplace,  // takes its place atomically (or its own, when nothing has it)
  kNew,      // leaves it as it is, whatever came there meanwhile: the
             // conversion fails with kTargetExists and writes nothing
};
