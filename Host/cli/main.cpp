// qelvex: inspect and export camera card clips through the importer plug-in.
#include "Commands.h"

int main(int argc, char** argv) {
  return QelvexCli::RunProgram(QelvexCli::Words(argv + 1, argv + argc));
}
