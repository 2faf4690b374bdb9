#pragma once
// Messages to the viewer and the debug log.

#include <functional>
#include <string>

// Formats the text (at most 4095 characters) and shows it in a box captioned "Message",
// blocking until the viewer closes it. Where no box can be shown, or when messages go to
// the console, the text goes to standard error instead.
void showMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the formatted text to "logs/debug.log"; nothing is written when the file cannot
// be opened (for example when the folder "logs" is missing).
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Headless runs have nobody to close a box: their messages go to standard error.
void setMessagesToConsole(bool toConsole);

// Replaces where messages go (tests capture them); an empty function restores the default.
void setMessageSink(std::function<void(const std::string&)> sink);
