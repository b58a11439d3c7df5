// The ffmpeg and ffprobe commands, for making media fixtures and reading
// back what a conversion wrote.
#pragma once

#include <string>
#include <vector>

// Runs a program with its arguments (no shell); true when it exits with 0.
// Its standard output goes to `output` when that is not empty.
bool RunProgram(const std::vector<std::string>& argv, const std::string& output = "");

// Makes `path` with `ffmpeg -y -loglevel error <args...> path`.
bool MakeWithFfmpeg(const std::vector<std::string>& args, const std::string& path);

// The lavfi source of a test signal: a tone in each channel (another in the
// second) with a little noise, `seconds` long.
std::string TestSignal(int rate, int channels, double seconds);

// A value that ffprobe reports for the first audio stream ("stream") or the
// container ("format"), e.g. ("stream", "codec_name"); empty when none.
std::string Probe(const std::string& path, const std::string& section, const std::string& entry);
