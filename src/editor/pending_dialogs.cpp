#include "editor/pending_dialogs.h"

#include "shell/task_dialogs.h"

namespace qv::editor {

}  // namespace qv::editor
