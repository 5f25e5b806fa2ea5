// Whole-file replacement that never leaves a damaged file behind, and the
// matching reader.
//
// Every file the player saves (Settings.ini, PlayList.dcp, Scrobbler.dcp, the
// registry store) is written through replaceFileAtomically: the new bytes go
// to a temporary file in the target's folder, which is flushed to disk and
// then renamed over the target, and the folder is flushed so the rename
// itself survives a crash. At every moment the path names either the whole
// old file or the whole new one.
//
// - A target that is a symbolic link is followed (also through chains and to
//   a target that does not exist yet): the link stays, its target is
//   replaced.
// - The replacement keeps the old file's permission bits; a new file gets
//   0666 less the process umask, applied by the kernel at creation.
// - A target that exists but is not a regular file (FIFO, device, folder) is
//   refused: false, nothing written.
// - Temporary files are named "<name>.tmp-XXXXXX" beside the target and are
//   locked while a save runs; removeAbandonedReplacements() deletes the ones
//   a killed save left behind.
//
// Paths are native file names (UTF-8 bytes as the file system has them).
// Thread safe: nothing process-wide (not even the umask) is touched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Replaces the file at `path` with `bytes`. True when the new contents are on
// disk under that name; false leaves the old file (or its absence) as it was.
bool replaceFileAtomically(const std::string& path, std::string_view bytes);
// The same for a program path in UTF-16 (bytes that are not UTF-8 kept as the
// lone surrogates U+DC80-U+DCFF).
bool replaceFileAtomically(const std::u16string& path, std::string_view bytes);

// Whether replaceFileAtomically(path, ...) can be expected to work: the
// (link-resolved) target's folder takes new files and the target is a regular
// file or missing. A cheap check for callers that gather bytes before writing.
bool canReplaceFile(const std::string& path);

// Removes the temporary files of `path` that no running save holds, left by a
// save that was killed before its rename. Call once at start-up for each file
// the program saves. Returns how many were removed.
int removeAbandonedReplacements(const std::string& path);

// Keeps the bytes of the regular file at `path` under `copyPath` too (an
// older copy there is replaced), before a save replaces a file that could not
// be used. A second name for the same file where the file system allows it (no
// read permission needed; the replacement that follows gives `path` a new
// file and leaves this one), else a copy. True when the bytes are kept, or
// when there are none to keep (a missing or empty file, or one that is not
// regular, which no save replaces); false when they could not be kept.
[[nodiscard]] bool keepCopyOf(const std::string& path, const std::string& copyPath);

// Reads a whole regular file (following symbolic links) into `out`. False,
// with `out` empty, when the file is missing, unreadable or not a regular file
// (a FIFO or device is never opened for a blocking read).
bool readRegularFile(const std::string& path, std::string& out);

// Whether the regular file at `path` holds exactly the bytes `produce` hands
// out piece by piece: each call appends the next piece to its (emptied)
// argument and returns false after the last one. The file is read alongside,
// a piece at a time, so a long file is compared without holding either side
// whole; the first difference ends it. False when the file is missing,
// unreadable or not a regular file.
bool regularFileHolds(const std::string& path, const std::function<bool(std::string& piece)>& produce);
