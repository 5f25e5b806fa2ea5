// The user's own folders as the desktop names them: the home folder and the
// music folder of the user directories file ($XDG_CONFIG_HOME/user-dirs.dirs,
// written by the desktop and read the way xdg-user-dir reads it).
#pragma once

#include <string>

// $HOME when it is an absolute path, else empty.
std::u16string homeFolder();

// XDG_MUSIC_DIR of the user directories file ("$HOME/..." expanded), or
// empty when the file or the entry is missing or the entry is the home
// folder itself (the desktop's way of switching a folder off).
std::u16string userMusicFolder();
