// SPDX-License-Identifier: GPL-3.0-or-later
// The two options a program answers before its window: "--version" and
// "--help". main() asks before it makes its QApplication, so that both work
// without a display: Qt has loaded no platform plugin yet.
#pragma once

#include <optional>

// Looks for "--version" or "--help" among the arguments. "--version" prints
// "<program> <version>" with the project's version, "--help" a usage line,
// `summary` and the two options, both to standard output. Gives the exit
// status when it answered one (1 when the text could not be written), nothing
// when neither was given: the arguments then go to Qt as before.
std::optional<int> AnswerVersionOrHelp(int argc, char* argv[], const char* program, const char* summary);
