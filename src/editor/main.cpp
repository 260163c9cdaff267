#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

#include "editor/backup_editor_main_form.h"
#include "editor/qt_dialog_presenter.h"
#include "editor/qt_translations.h"
#include "platform/console.h"
#include "platform/display.h"
#include "shell/program_entry.h"
#include "shell/qv_env.h"
#include "shell/task_dialogs.h"

namespace {

// Exceptions must not cross Qt's event loop: one thrown by a slot or an
// event handler is reported here and ends the program.
class TQvApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            qv::EndOnEscapedException(std::current_exception());
        }
    }
};

class WindowHost : public qv::EditorWindowHost {
public:
    WindowHost() : form_(std::make_unique<qv::editor::TBackupEditorMainForm>()) {}
    void InitForNewBackup() override { form_->InitForNewBackup(); }
    bool LoadFromFile(const std::string& path) override { return form_->LoadFromFile(path); }
    int RunLoop() override {
        form_->show();
        // Start-up timing (bench/startup): end once the shown window's first
        // events have run, as the bare window of the comparison does.
        if (std::getenv("QV_EXIT_WHEN_SHOWN")) QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return QApplication::exec();
    }

private:
    std::unique_ptr<qv::editor::TBackupEditorMainForm> form_;
};

// Without a display there is no window to open: say so and stop.
class NoDisplayHost : public qv::EditorWindowHost {
public:
    void InitForNewBackup() override {}
    bool LoadFromFile(const std::string&) override { return true; }
    int RunLoop() override {
        std::cerr
            << "Quorvel Vadi - Impossible d'ouvrir l'éditeur de sauvegardes : aucun affichage graphique "
               "n'est disponible (DISPLAY ou WAYLAND_DISPLAY absent, ou serveur qui ne répond pas).\n";
        return 1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = qv::platform::ProcessCommandLine(argc, argv);
    qv::ReadInstallBaseDir();
    // Qt aborts when the display it would use cannot be opened: a run on a
    // headless machine, or with a dead display, prints its messages instead.
    const qv::platform::DisplayKind display = qv::platform::ProbeDisplay();
    std::unique_ptr<QApplication> app;
    if (display != qv::platform::DisplayKind::None) {
        app = std::make_unique<TQvApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quorvel Vadi"));
        QApplication::setApplicationDisplayName(QStringLiteral("Quorvel Vadi"));
        qv::editor::InstallQtFrenchTranslations();
        // On an offscreen platform nobody would see a message box and it
        // would wait for ever: the messages go to the terminal instead.
        if (display == qv::platform::DisplayKind::Visible) {
            qv::DialogPresenter::Set(std::make_shared<qv::editor::QtDialogPresenter>());
        }
    }
    const int code = qv::RunEditorEntry(commandLine, [&app]() -> std::unique_ptr<qv::EditorWindowHost> {
        if (app) return std::make_unique<WindowHost>();
        return std::make_unique<NoDisplayHost>();
    });
    qv::InstallBaseDir.clear();
    return code;
}
