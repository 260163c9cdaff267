#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "editor/qt_dialog_presenter.h"
#include "platform/console.h"
#include "shell/program_entry.h"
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

// Stands in for the editor window until it is built: says so plainly.
class UnavailableWindow : public qv::EditorWindowHost {
public:
    void InitForNewBackup() override { request_ = "nouvelle sauvegarde"; }
    void LoadFromFile(const std::string& path) override { request_ = "modification de \"" + path + "\""; }
    int RunLoop() override {
        std::cout << "Demande reçue (" << request_
                  << ") : la fenêtre de l'éditeur n'est pas encore disponible dans cette version.\n";
        return 0;
    }

private:
    std::string request_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = qv::platform::ProcessCommandLine(argc, argv);
    std::unique_ptr<QApplication> app;
    if (DisplayAvailable()) {
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quorvel Vadi"));
        qv::DialogPresenter::Set(std::make_shared<qv::editor::QtDialogPresenter>());
    }
    return qv::RunEditorEntry(commandLine, [] { return std::make_unique<UnavailableWindow>(); });
}
