// Start-up guard of the divizev program: standard input, output and error
// are open before anything else opens a file.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Without
// it, a program started with standard output closed would get the display
// connection as descriptor 1 and write its log lines into it. Call first
// thing in main.
void openStandardStreams();
