// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a folder that no one but the user (and root) can change, so that
// what is found through it is what the user put there.
//
// The path is walked from "/" one component at a time, each opened through
// the one before with O_NOFOLLOW | O_DIRECTORY: no symbolic link is
// followed, and nothing another user renames or replaces afterwards changes
// which folder the descriptor is. Every component must belong to root or to
// the user, and none may be writable by others, nor by its group unless the
// folder is the user's and the group is the user's private group (its only
// member). A sticky folder (as /tmp, mode 1777) is the exception on the way:
// the kernel lets no one else rename or remove the user's entry in it, so it
// is a safe parent for the next component, which must itself be the user's
// or root's. The folder the walk ends at is never such a shared one, since
// anyone may put a name there first. Missing components are made, mode 0700,
// through their parent's descriptor.
//
// Any thread; blocks on the file system.
#pragma once

#include "platform/posix/UniqueFd.h"

#include <string>

// The folder at `path` (absolute), open with O_PATH, or an empty descriptor
// when a component is refused or cannot be opened or made; `refusal` then
// says which component and why, as "/tmp is writable by other users".
UniqueFd OpenSafeFolder(const std::string& path, std::string& refusal);
