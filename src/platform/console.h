// The process's own console and command line.
#pragma once

#include <string>

namespace qv::platform {

// True when standard input is an interactive terminal.
bool StandardInputIsTerminal();

// The whole command line of the process as Windows gives it to a program
// (GetCommandLineW): the program path first, then the parameters. On hosts
// that hand over an argument vector, the line is rebuilt so that the
// program's Windows-style reader sees what Windows would: the value of a
// "-name:value" argument is put in double quotes, an argument holding
// spaces is quoted whole, and a host path given as a value ("/home/a/x")
// is turned into its drive form.
std::string ProcessCommandLine(int argc, char** argv);

}  // namespace qv::platform
