// The yardstick of the editor's start-up time: a bare Qt Widgets window of
// the same size showing one line of text (so that loading a font, which the
// editor cannot avoid, counts on both sides), shown and painted; the
// process then ends, as the editor's does in startup_editor.cpp.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "first_paint_exit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(584, 511);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Nom de la tâche"), &window), 0, Qt::AlignTop);
    window.show();
    qv::bench::ExitWhenFirstPainted(&window);
    return QApplication::exec();
}
