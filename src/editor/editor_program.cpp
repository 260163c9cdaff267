#include "editor/editor_program.h"

#include <QApplication>
#include <exception>
#include <iostream>
#include <memory>
#include <utility>

#include "editor/backup_editor_main_form.h"
#include "editor/qt_dialog_presenter.h"
#include "editor/qt_translations.h"
#include "platform/console.h"
#include "platform/display.h"
#include "shell/program_entry.h"
#include "shell/qv_env.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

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
    explicit WindowHost(std::function<void()> whenShown)
        : form_(std::make_unique<TBackupEditorMainForm>()), whenShown_(std::move(whenShown)) {}
    void InitForNewBackup() override { form_->InitForNewBackup(); }
    bool LoadFromFile(const std::string& path) override { return form_->LoadFromFile(path); }
    int RunLoop() override {
        form_->show();
        if (whenShown_) whenShown_();
        return QApplication::exec();
    }

private:
    std::unique_ptr<TBackupEditorMainForm> form_;
    std::function<void()> whenShown_;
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

int RunEditorProgram(int argc, char** argv, const std::function<void()>& whenShown) {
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
        InstallQtFrenchTranslations();
        // On an offscreen platform nobody would see a message box and it
        // would wait for ever: the messages go to the terminal instead.
        if (display == qv::platform::DisplayKind::Visible) {
            qv::DialogPresenter::Set(std::make_shared<QtDialogPresenter>());
        }
    }
    const int code =
        qv::RunEditorEntry(commandLine, [&app, &whenShown]() -> std::unique_ptr<qv::EditorWindowHost> {
            if (app) return std::make_unique<WindowHost>(whenShown);
            return std::make_unique<NoDisplayHost>();
        });
    qv::InstallBaseDir.clear();
    return code;
}

}  // namespace qv::editor
