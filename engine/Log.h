// The console log: every progress and error line of the system goes through
// logMessage to standard output. Tests can redirect the lines to a sink.
#pragma once

// Longest message in characters; longer ones are cut (see logMessage).
constexpr int LOG_MAX_CHARS = 255;

// Formats printf-style and writes the text to stdout unchanged (the text is
// never used as a format again). A null format prints nothing. A message
// longer than LOG_MAX_CHARS is cut to its first 254 characters and a line
// break. Any thread.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives each finished log text instead of stdout. Any thread.
using LogSink = void (*)(const char* text);
// Routes every later message to `sink`; null restores stdout.
void logSetSink(LogSink sink);
