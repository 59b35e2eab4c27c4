// The machine as a whole: its one reset.
#pragma once

namespace platform {

// A new DOS process starts on a fresh machine: whatever the process before
// it left in the machine is gone, except what DOS and the hardware keep for
// the next program.
//
// Back to the start:
//   - graphics: text mode, a black framebuffer, graphics mode not entered
//     since (setgraphmode fails until initgraph), drawing and text settings
//     at their defaults, no error pending, the stroked font available;
//   - keyboard: no key waiting, no shift key held;
//   - mouse driver: as at power-on (pointer hidden at the centre, whole-
//     screen ranges, standard ratios and arrow, no button held, no handler);
//   - DOS: no directory search open; the cache of 8.3 names dropped (the
//     names themselves are the same when read again); files' birth times
//     from the file system;
//   - the quit hook (the running system sets its own).
//
// Kept for the next program:
//   - the backend: the window or script the machine is presented on, and
//     its clock;
//   - the table of remembered DOS names (kept in the home);
//   - the mount table, the current drive and each drive's current directory:
//     DOS keeps them for the machine, not for a process, so a batch file's
//     "C:" and "cd\VEXDRAL" lines reach the program its next line starts;
//   - the text screen and its cursor: what the last program printed, as the
//     next one finds it ("VIEW LAST OUTPUT");
//   - whether a mouse is present.
//
// Drives are laid out anew by dos_mount_table, dos_mount and dos_unmount_all
// (each drive mounted starts at its root); textscreen_clear blanks the text
// screen.
void reset_machine();

}  // namespace platform
