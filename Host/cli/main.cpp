// qelvex: inspect and export camera card clips through the importer plug-in.
#include "Commands.h"
#include "Interrupt.h"

int main(int argc, char** argv) {
  QelvexCli::CatchInterrupts();
  const int status = QelvexCli::RunProgram(QelvexCli::Words(argv + 1, argv + argc));
  // Interrupted: the files are cleaned up and the plug-in is shut down; end
  // by the signal so that a calling shell or script stops too.
  QelvexCli::RaiseCaughtSignal();
  return status;
}
