// The program Velvix.
#include "shell/Application.h"

int main(int argc, char** argv) {
  return vx::RunProgram(argc, argv, [] { return new vx::TPlaceholderMainWindow; });
}
