#pragma once
// The launcher shown before the show window: the picture, a credit line and the buttons
// "Run!", "Exit" and "Advanced ..."; the last opens the "Advanced Configuration" dialog.

// Command ids of the launcher's buttons.
enum LauncherCommandId {
    launcherRunId = 1,
    launcherExitId = 2,  // also Esc and the close box
    launcherAdvancedId = 1053,
};

// What the launcher's buttons do, apart from the drawing.
struct LauncherState {
    bool configOpen = false;
    int result = -1;  // -1 while the launcher runs, then 1 (start the show) or 0 (quit)
};
// A command of the launcher; while the configuration dialog is open it is ignored.
void launcherCommand(LauncherState& state, int command);
// The configuration dialog closed (OK or Esc); its changes stay in Settings.
void launcherConfigClosed(LauncherState& state);

// What runLauncher returns when it cannot open its window (no display); SDL_GetError() says why.
constexpr int launcherUnavailable = -1;
// What runLauncher returns when SIGINT or SIGTERM came while it was up (interruption() says
// which).
constexpr int launcherInterrupted = -2;

// Runs the launcher in a window of its own with its own small GL context, both gone when
// it returns. Returns 1 for "Run!", 0 for "Exit", Esc or the close box, launcherUnavailable
// when no window can be opened and launcherInterrupted after a signal.
int runLauncher();

// The credit line under the picture.
extern const char* const launcherCredit;
