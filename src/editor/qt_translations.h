// Qt's own texts in French: the standard buttons, the file dialogs, the
// context menus of the edit fields.
#pragma once

class QTranslator;

namespace qv::editor {

// Loads Qt's French translation (qtbase_fr) from Qt's translations folder,
// or else from the copy built into the program with a static Qt, and
// installs it in the application, which owns it from then on. Null when
// neither is there: Qt's texts stay English.
QTranslator* InstallQtFrenchTranslations();

}  // namespace qv::editor
