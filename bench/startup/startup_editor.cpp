// The editor as the start-up measurement runs it: the program itself; the
// process ends once the shown window has been painted, as the bare window
// of the comparison does.
#include <QApplication>
#include <QWidget>

#include "editor/editor_program.h"
#include "first_paint_exit.h"

int main(int argc, char** argv) {
    return qv::editor::RunEditorProgram(argc, argv, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                qv::bench::ExitWhenFirstPainted(window);
                return;
            }
        }
        qv::bench::FailAndExit();
    });
}
