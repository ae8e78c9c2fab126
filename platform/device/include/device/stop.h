// Stop requests: SIGTERM, SIGINT or SIGHUP, or the desktop session's own quit. A stop ends
// every loop, as the device's shutdown does (user/queue.cpp), and abandons a decode in
// progress (imaging/source.cpp), wherever the program is; once the program has unwound the
// process ends as the signal would have ended it. A second stop signal ends the process at
// once, whatever it is doing.
#pragma once

namespace handheld {

// Asks for a stop. Safe in a signal handler and from any thread.
void RequestStop();
bool StopRequested();
// The signal that asked for the stop; 0 when none did.
int StopSignal();
// A descriptor that becomes readable once a stop is asked for, for a device that waits on
// something else to wake up by; -1 before HandleStopSignals.
int StopRequestFd();

// Makes SIGTERM, SIGINT and SIGHUP stop requests. A signal that the process was started
// with ignored (a background job's SIGINT, nohup's SIGHUP) stays ignored.
void HandleStopSignals();
// After a stop by a signal, with the program unwound and its device closed: ends the
// process by that signal, so that whoever started it sees what ended it. Returns when no
// signal asked for a stop.
void EndByStopSignal();

// Forgets a stop that was asked for (tests that ask for one in-process).
void ClearStopRequest();

}  // namespace handheld
