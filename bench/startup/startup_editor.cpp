// The editor as the start-up measurement runs it: the program itself; the
// process ends once the shown window's first events have run, as the bare
// window of the comparison does. Taking the window down is not start-up:
// neither side counts it.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "editor/editor_program.h"

int main(int argc, char** argv) {
    return qv::editor::RunEditorProgram(argc, argv, [] {
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
    });
}
