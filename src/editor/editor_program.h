// The editor program from its command line to its exit code: Qt's
// application when a display answers, the program entry's verbs, the main
// window and its event loop.
#pragma once

#include <functional>

namespace qv::editor {

// whenShown runs once the main window is shown, before its event loop
// starts (a start-up measurement ends the program there).
int RunEditorProgram(int argc, char** argv, const std::function<void()>& whenShown = {});

}  // namespace qv::editor
