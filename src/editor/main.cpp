#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "editor/backup_editor_main_form.h"
#include "editor/qt_dialog_presenter.h"
#include "platform/console.h"
#include "shell/program_entry.h"
#include "shell/qv_env.h"
#include "shell/task_dialogs.h"

namespace {

// Qt aborts when it cannot reach a display; a run on a headless machine
// prints its messages instead.
bool DisplayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

class WindowHost : public qv::EditorWindowHost {
public:
    WindowHost() : form_(std::make_unique<qv::editor::TBackupEditorMainForm>()) {}
    void InitForNewBackup() override { form_->InitForNewBackup(); }
    void LoadFromFile(const std::string& path) override { form_->LoadFromFile(path); }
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
    void LoadFromFile(const std::string&) override {}
    int RunLoop() override {
        std::cerr << "Quorvel Vadi - Impossible d'ouvrir l'éditeur de sauvegardes : aucun affichage graphique "
                     "n'est disponible (DISPLAY ou WAYLAND_DISPLAY).\n";
        return 1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = qv::platform::ProcessCommandLine(argc, argv);
    qv::ReadInstallBaseDir();
    std::unique_ptr<QApplication> app;
    if (DisplayAvailable()) {
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quorvel Vadi"));
        QApplication::setApplicationDisplayName(QStringLiteral("Quorvel Vadi"));
        qv::DialogPresenter::Set(std::make_shared<qv::editor::QtDialogPresenter>());
    }
    const int code = qv::RunEditorEntry(commandLine, [&app]() -> std::unique_ptr<qv::EditorWindowHost> {
        if (app) return std::make_unique<WindowHost>();
        return std::make_unique<NoDisplayHost>();
    });
    qv::InstallBaseDir.clear();
    return code;
}
