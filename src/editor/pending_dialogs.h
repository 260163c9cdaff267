// Dialogs opened from the window whose full editors are not in this version
// yet. Each says so plainly instead of doing nothing.
#pragma once

#include "editor/advanced_scheduling_editor_form.h"
#include "editor/advanced_settings_form.h"
#include "editor/config_backup_filters_form.h"
#include "model/qv_backup.h"

namespace qv::editor {

}  // namespace qv::editor
