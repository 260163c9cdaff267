// The yardstick of the editor's start-up time: a bare Qt Widgets window of
// the same size showing one line of text (so that loading a font, which the
// editor cannot avoid, counts on both sides), shown; the process ends once
// its first events ran, as the editor's does in startup_editor.cpp.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(584, 511);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Nom de la tâche"), &window), 0, Qt::AlignTop);
    window.show();
    // Start-up ends here: taking the window down is not part of it.
    QTimer::singleShot(0, &app, [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
    return QApplication::exec();
}
