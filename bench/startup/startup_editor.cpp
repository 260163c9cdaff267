// The editor as the start-up measurement runs it: the program itself, ended
// once the shown window's first events have run, as the bare window of the
// comparison does.
#include <QCoreApplication>
#include <QTimer>

#include "editor/editor_program.h"

int main(int argc, char** argv) {
    return qv::editor::RunEditorProgram(argc, argv, [] {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    });
}
