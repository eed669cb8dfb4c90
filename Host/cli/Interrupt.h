// Ctrl-C and termination requests while files are written: the writing
// loops stop at the next frame or audio block, remove what they left half
// written, and the program then ends by the same signal, as a shell expects.
//
// A request is not left waiting on the importer: when the program does not
// look at the flag within a second of the first signal (a call into the
// importer that runs long or never returns), or when a second signal
// arrives, the program ends by the signal at once.
#pragma once

namespace QelvexCli {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (once), and one for
// SIGALRM, which the first of them arms.
void CatchInterrupts();
// True once one of them arrived; the caller then stops and cleans up.
bool Interrupted();
// Ends the process by the signal that arrived, with its default action;
// returns when none did.
void RaiseCaughtSignal();

}  // namespace QelvexCli
