// Opening a file the user named (a track, a cue sheet, a list) for reading.
//
// A FIFO or device can carry any name; opening one for a blocking read waits
// until some program writes to it, and the thread that asked (often the GUI
// thread) would wait with it. These open without waiting and give up on
// anything but a regular file (symbolic links are followed).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

// A descriptor the caller closes, or -1 when the file is missing, unreadable
// or not a regular file. Reads on it block as usual. `info`, when given,
// receives the opened file's status (its size, for one).
int openRegularFileForReading(const std::string& path, struct stat* info = nullptr);
// The same as a stdio stream (closed with fclose), or null.
FILE* openRegularFileStream(const std::string& path);
// Whether the path names a regular file, without opening it.
bool isRegularFile(const std::string& path);
