// SPDX-License-Identifier: GPL-3.0-or-later
// Where writing to a path leads, followed through links only as far as the
// kernel's protected-symlinks rule would follow them, whether or not that
// rule is on (fs.protected_symlinks): a link in a sticky folder that others
// may write (as /tmp) is followed only when it is the user's or the
// folder's owner's. One that another user planted there is not followed:
// writing replaces the link itself, never the file it names. Any thread;
// blocks on the file system.
#pragma once

#include <string>

// `path`, or the path its links lead to where each of them may be followed
// (a link naming a link is taken step by step). A link that may not be
// followed, or that names nothing, is where it ends: the caller then puts
// its file in that link's place.
std::string FollowPermittedLinks(const std::string& path);
