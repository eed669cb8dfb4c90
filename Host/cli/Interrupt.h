// Ctrl-C and termination requests while files are written: the writing
// loops stop at the next frame or audio block, remove what they left half
// written, and the program then ends by the same signal, as a shell expects.
#pragma once

namespace QelvexCli {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (once).
void CatchInterrupts();
// True once one of them arrived.
bool Interrupted();
// Ends the process by the signal that arrived, with its default action;
// returns when none did.
void RaiseCaughtSignal();

}  // namespace QelvexCli
