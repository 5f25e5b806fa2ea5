// The player registered with the desktop, in two independent ways, each
// switched from the settings dialog:
//
// - as the handler of its media file types: one desktop entry per media
//   class (lossless, lossy, music modules) whose command opens the files with
//   /f, and the class's entry made the default application of the type of
//   every extension of the class. Whatever was the default before is kept
//   aside and put back when the association is removed. The extensions are
//   those the engine's plug-ins gave the three audio categories;
//   RegisteredAssociations remembers them ("flac;ape;...").
// - as two verbs on folders, "Open in Quelmor" and "Add to Quelmor PlayList"
//   (isSIOpenFolder, isSIAddFolder).
//
// Everything lives in the user's own folders; a failing step skips that
// entry or type and nothing is reported. GUI thread only.
#pragma once

// Writes the three class entries and makes them the defaults of every
// extension's type, keeping each previous default that is not the player's
// own; rebuilds RegisteredAssociations.
void registerAssociations();
// Puts back the previous defaults of the types of RegisteredAssociations
// (a type without one loses the player's line) and empties it; without
// keepIdentifiers the three class entries go too.
void removeAssociations(bool keepIdentifiers);
// on: removed with the entries kept, then registered; off: removed fully.
void setAssociations(bool on);
// The associations written again at start-up, so that the commands follow a
// moved program and new plug-in extensions are included. Files whose
// contents stay the same are not rewritten. Nothing happens while the three
// audio categories are empty (the engine did not start).
void refreshAssociations();

// Row 0 flips isSIOpenFolder, row 1 isSIAddFolder; the verb's entry is
// written when now on and removed when now off. Returns the new state.
bool toggleFolderVerb(int row);
