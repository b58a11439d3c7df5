// SPDX-License-Identifier: GPL-3.0-or-later
// The ffmpeg and ffprobe commands, for making media fixtures and reading
// back what a conversion wrote. Blocking; no shell is involved, so paths
// are passed as they are.
#pragma once

#include <string>
#include <vector>

// Runs a program with its arguments; true when it exits with 0. Its standard
// input is /dev/null; its standard output goes to `output` when not empty.
bool RunProgram(const std::vector<std::string>& argv, const std::string& output = "");

// Runs a program as RunProgram does; its standard output, less a trailing
// line break, in `output`.
bool RunProgramForOutput(const std::vector<std::string>& argv, std::string& output);

// Makes `path` with `ffmpeg -nostdin -y -loglevel error <args...> path`.
bool MakeWithFfmpeg(const std::vector<std::string>& args, const std::string& path);

// A value that ffprobe reports for the first audio stream ("stream") or the
// container ("format"), e.g. ("stream", "codec_name"); empty when none.
std::string Probe(const std::string& path, const std::string& section, const std::string& entry);
