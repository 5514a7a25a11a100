// velvix-wmf: renders one metafile with libwmf for the picture readers.
//
// Not a program for users: the readers start it beside their own executable
// and talk to it over its standard input and output (platform/codecs/
// WmfHelper.cpp holds both sides of the exchange), so that a file on which
// libwmf would run for minutes is stopped by killing this process.
#include "platform/codecs/Codecs.h"

int main() { return vx::codecs::RunWmfHelper(0, 1); }
