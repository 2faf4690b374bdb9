#pragma once
// The program: options, launcher, the show window, the message loop and the end.

// Returns the process exit status.
int runQuorvel(int argc, const char* const* argv);
