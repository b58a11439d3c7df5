// SPDX-License-Identifier: GPL-3.0-or-later
// How the batch and the scan start their threads: StartThread as
// std::thread does, throwing std::system_error when the system has no
// thread to give (its limit of tasks or of address space). A seam, so that
// tests can have the system refuse.
#pragma once

#include <functional>
#include <thread>

using ThreadStarter = std::function<std::thread(std::function<void()> run)>;

inline std::thread StartThread(std::function<void()> run) { return std::thread(std::move(run)); }
