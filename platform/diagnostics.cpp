/*
 * Formats messages for the viewer and delivers each to one place: an installed sink if there is
 * one, else a message box, else standard error. Debug text is appended to a log file instead.
 */
#include "platform/diagnostics.h"

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>

namespace {

bool messagesToConsole = false;
std::function<void(const std::string&)> messageSink;

}  // namespace

void setMessagesToConsole(bool toConsole) { messagesToConsole = toConsole; }

void setMessageSink(std::function<void(const std::string&)> sink) { messageSink = std::move(sink); }

void showMessage(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    // Longer text is cut to fit and still ends in a zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    if (messageSink) {
        messageSink(text);
        return;
    }
    if (!messagesToConsole &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Message", text, nullptr) == 0)
        return;
    std::fputs(text, stderr);
    // Testing text[0] first keeps an empty message from indexing before the array.
    if (text[0] && text[std::char_traits<char>::length(text) - 1] != '\n') std::fputc('\n', stderr);
}

void logDebug(const char* format, ...) {
    std::FILE* log = std::fopen("logs/debug.log", "a");
    if (!log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fclose(log);
}
