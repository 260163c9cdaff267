// The same caption and fonts on every window of the editor.
#pragma once

class QWidget;

namespace qv::editor {

// Caption "Quorvel Vadi", then the theme. Called when a form is shown.
void SetupForm(QWidget* form);
// On systems with "Segoe UI" (the Windows UI font since Vista), every form
// takes it once, one point larger; elsewhere "Tahoma" when it is installed,
// else the platform's own UI font is kept. Trees get the chosen font in their
// headers at the base size and a 20-pixel header.
void ApplyAppTheme(QWidget* form);
bool IsVistaOrLater();

}  // namespace qv::editor
