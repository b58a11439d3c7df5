// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed shell command of a test, run for what it prints.
#pragma once

#include <string>

// Runs `command` through /bin/sh and returns its standard output; empty
// when it could not be started.
std::string CommandOutput(const std::string& command);
