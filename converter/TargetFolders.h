// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a kept tree needs below the output folder, made just before a
// conversion writes into them. Any thread; several may make the same
// folders at once.
#pragma once

#include <string>

// Makes each folder of `subfolders` ("a/b") in turn below `outputFolder`,
// which must exist: a batch never makes its output folder again, so a
// folder removed meanwhile fails the job instead of growing back. True when
// all of them are folders now.
[[nodiscard]] bool MakeTargetFolders(const std::string& outputFolder, const std::string& subfolders);
