#pragma once
// The station itself, as velmar-tester runs it, for the measuring program to start as a child
// process: the platform named after --station (offscreen, or xcb on the parent's X server), the
// application object, CreateStation (with the jigs its jig file keeps), Start pressed on every jig
// once the first main window has been painted, and
// the message loop until standard input ends. The single instance lock of the real start-up is left out, so
// that a measurement never meets a station that someone runs on the same machine.
//
// On standard output it prints one line when the main window is first painted:
//     SHOWN <main entered> <application made> <station created> <first paint>
// each a CLOCK_MONOTONIC time in nanoseconds, comparable with the parent's clock.
int RunStationChild(int argc, char** argv);
