// SPDX-License-Identifier: GPL-3.0-or-later
// The two answers the recorder gives before its window, "--version" and
// "--help", printed to standard output. main() answers before it makes its
// QApplication, so that both work without a display: Qt has loaded no
// platform plugin yet.
#pragma once

#include <string>

// Prints "<program> <version>" with the project's version. The exit status:
// 0, or 1 when the text could not be written (a full disk, a closed pipe).
int AnswerVersion(const char* program);
// Prints `help`; the exit status as AnswerVersion's.
int AnswerHelp(const std::string& help);
