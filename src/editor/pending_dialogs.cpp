#include "editor/pending_dialogs.h"

#include "shell/task_dialogs.h"

namespace qv::editor {

namespace {
void SayNotAvailable(const char* what) {
    ShowInformation(MakeTaskDialogsTexts(std::string(what) + " : pas encore disponible",
                                         "Cette fenêtre arrive dans une prochaine version de l'éditeur. "
                                         "Les réglages actuels de la sauvegarde sont conservés."));
}
}  // namespace

bool TAdvancedSchedulingEditorForm::ConfigureScheduling(TLxSchedulingSettings&) {
    SayNotAvailable("Paramètres de planification");
    return false;
}

bool TConfigBackupFiltersForm::EditFilters(TQvBackup&) {
    SayNotAvailable("Filtres avancés");
    return false;
}

bool TAdvancedSettingsForm::EditAdvancedSettings(TQvBackup&, TQvStorageMode) {
    SayNotAvailable("Options avancées");
    return false;
}

}  // namespace qv::editor
