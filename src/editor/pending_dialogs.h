// Dialogs opened from the window whose full editors are not in this version
// yet. Each says so plainly instead of doing nothing.
#pragma once

#include "model/qv_backup.h"

namespace qv::editor {

struct TAdvancedSchedulingEditorForm {
    // True when the user accepted a schedule.
    static bool ConfigureScheduling(TLxSchedulingSettings& ASettings);
};

struct TConfigBackupFiltersForm {
    static bool EditFilters(TQvBackup& ABackup);
};

struct TAdvancedSettingsForm {
    static bool EditAdvancedSettings(TQvBackup& ABackup, TQvStorageMode ACurrentStorageMode);
};

}  // namespace qv::editor
