// Helper programs of the test fixtures (servers, proxies): started with their output in a
// file, killed with the test process, stopped and reaped by the fixture.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

// Starts args[0] (a full path) with stdout and stderr appended to `output`; `keepFd` is
// passed on open (a listening socket, say).
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& output,
            int keepFd = -1);
// SIGTERM and wait; sets pid to -1. Does nothing for pid <= 0.
void Stop(pid_t& pid);
// Still running (not reaped).
bool Alive(pid_t pid);
// Waits for a file that another program writes. `bound` only guards against a hang: no
// loaded machine comes near it. True when the file is there.
bool WaitForFile(const std::filesystem::path& file,
                 std::chrono::seconds bound = std::chrono::seconds(60));

}  // namespace corvane::test
