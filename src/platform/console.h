// The process's own console and command line.
#pragma once

#include <string>
#include <vector>

namespace qv::platform {

// True when standard input is an interactive terminal.
bool StandardInputIsTerminal();

// Lets a console show the UTF-8 text the programs write: a Windows console
// otherwise reads the bytes in its own code page, and every accented letter
// comes out as two wrong ones. Terminals of other hosts take UTF-8 already.
void UseUtf8ConsoleOutput();

// The arguments after the program name, in UTF-8. Windows hands main()
// its arguments in the ANSI code page, which cannot hold every name a user
// types; the wide command line can.
std::vector<std::string> ProcessArguments(int argc, char** argv);

// The whole command line of the process as Windows gives it to a program
// (GetCommandLineW): the program path first, then the parameters. On hosts
// that hand over an argument vector, the line is rebuilt so that the
// program's Windows-style reader sees what Windows would: the value of a
// "-name:value" argument is put in double quotes, an argument holding
// spaces is quoted whole, and a host path given as a value ("/home/a/x")
// is turned into its drive form.
std::string ProcessCommandLine(int argc, char** argv);

}  // namespace qv::platform
