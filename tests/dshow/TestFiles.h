// SPDX-License-Identifier: GPL-3.0-or-later
// Files for the graph tests: fixtures made with the ffmpeg command, and
// running a graph to its end. Their folder is a TemporaryFolder.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>
#include <string>
#include <vector>

// Runs `ffmpeg -y -loglevel error <arguments>`; true when it exits with 0.
bool Ffmpeg(const std::string& arguments);

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

std::u16string Wide(const std::filesystem::path& path);

// Creates a system class for IBaseFilter.
ComPtr<IBaseFilter> CreateFilter(const CLSID& clsid);
// Runs the graph and waits for its end, at most `seconds`: the end code, or
// 0 when it did not end in time. Stops the graph either way.
LONG RunToEnd(IGraphBuilder* graph, int seconds = 60);
