// The cue sheet side of adding files: what the folder scan calls for a .cue
// file, an audio file whose tags hold a sheet, and a cue track's virtual
// path. They run on the scan's worker (or the GUI thread for a drop) while
// the list busy flag is set, and only append rows and post redraws.
#pragma once

// Registers the three hooks with the folder scan (start-up, and tests).
void installCueScanHooks();
