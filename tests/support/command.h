#pragma once

#include <string>
#include <vector>

// What a program run by runCommand did.
struct CommandResult
{
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output; // stdout and stderr together
};

// Runs `argv` (the program is looked up in PATH) and waits for it to end.
CommandResult runCommand(const std::vector<std::string> &argv);
