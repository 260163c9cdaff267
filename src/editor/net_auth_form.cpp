/*
 * Edits the network credentials of a backup definition's target: whether it needs mounting, a user
 * name and a password, with a button to test them. The constructor builds the controls, loads the
 * three values from the TQvBackup it holds by reference, and enables the fields only while the
 * check is on. Only OK writes back, through Store; Cancel leaves the definition as it was.
 * EditNetAuthSettings edits a definition in place, while AskCredentials runs the same dialog on a
 * scratch definition and copies its answers out.
 */
#include "editor/net_auth_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/app_theme.h"
#include "editor/dialog_parts.h"
#include "editor/network_access.h"
#include "services/qv_paths.h"

namespace qv::editor {

TNetAuthForm::TNetAuthForm(QWidget* owner, const std::string& ATargetPath, TQvBackup& ABackup)
    : QDialog(owner), FBackup(ABackup), FTargetPath(ATargetPath) {
    setFixedSize(394, 457);
    auto* layout = new QVBoxLayout(this);
    auto* pcGeneral = new QTabWidget(this);
    TabsTakeNoFocus(pcGeneral);
    auto* tsGeneral = new QWidget(pcGeneral);
    pcGeneral->addTab(tsGeneral, QStringLiteral("Authentification réseau"));
    auto* tab = new QVBoxLayout(tsGeneral);
    cbMountableVolume =
        new QCheckBox(QStringLiteral("Le volume réseau demande une aut&hentification"), tsGeneral);
    tab->addWidget(cbMountableVolume);
    auto* form = new QFormLayout();
    lbeUsername = LabelledEdit(form, QStringLiteral("&Utilisateur :"), tsGeneral);
    lbePassword = LabelledEdit(form, QStringLiteral("&Mot de passe :"), tsGeneral);
    lbePassword->setEchoMode(QLineEdit::Password);
    tab->addLayout(form);
    btnTest = new TPushButton(QStringLiteral("&Tester"), tsGeneral);
    tab->addWidget(btnTest, 0, Qt::AlignLeft);
    tab->addStretch(1);
    layout->addWidget(pcGeneral, 1);
    AddOkCancelRow(this, layout, btnOK, btnCancel);
    // Enter cancels: the credentials change only on a deliberate "OK".
    btnCancel->setDefault(true);
    btnOK->setAutoDefault(false);

    // These values are loaded before the toggled connection exists, so no handler runs here; the
    // UpdateControls call below sets the fields' enabled state.
    cbMountableVolume->setChecked(FBackup.TargetNeedMounting());
    lbeUsername->setText(Utf8ToQString(FBackup.TargetNetUserName()));
    lbePassword->setText(Utf8ToQString(FBackup.TargetNetPassword()));
    connect(cbMountableVolume, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(btnTest, &QPushButton::clicked, this, [this] {
        // The test uses what is typed now, not what the definition holds, on the drive that
        // ExtractFileDrive takes from the target path; it stores nothing.
        TestNetworkAccess(ExtractFileDrive(FTargetPath), QStringToUtf8(lbeUsername->text()),
                          QStringToUtf8(lbePassword->text()));
    });
    UpdateControls();
    NameWidgets({{cbMountableVolume, "cbMountableVolume"},
                 {lbeUsername, "lbeUsername"},
                 {lbePassword, "lbePassword"},
                 {btnTest, "btnTest"},
                 {btnOK, "btnOK"},
                 {btnCancel, "btnCancel"}});
}

void TNetAuthForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetupForm(this);
}

void TNetAuthForm::UpdateControls() {
    const bool on = cbMountableVolume->isChecked();
    lbeUsername->setEnabled(on);
    lbePassword->setEnabled(on);
    btnTest->setEnabled(on);
}

// All three values are written even when the check is off, so a user name and password stay in the
// definition while mounting is disabled.
void TNetAuthForm::Store() {
    FBackup.SetTargetNeedMounting(cbMountableVolume->isChecked());
    FBackup.SetTargetNetUserName(QStringToUtf8(lbeUsername->text()));
    FBackup.SetTargetNetPassword(QStringToUtf8(lbePassword->text()));
}

bool TNetAuthForm::AskCredentials(QWidget* owner, const std::string& APath, std::string& VUserName,
                                  std::string& VPassword) {
    // The dialog edits a definition's credentials; a scratch one carries
    // them here.
    TQvBackup scratch;
    scratch.SetTargetNeedMounting(true);
    scratch.SetTargetNetUserName(VUserName);
    scratch.SetTargetNetPassword(VPassword);
    TNetAuthForm form(owner, APath, scratch);
    if (form.exec() != QDialog::Accepted) return false;
    // Unchecking the box still counts as accepted: the caller gets true with both strings cleared.
    VUserName = scratch.TargetNeedMounting() ? scratch.TargetNetUserName() : "";
    VPassword = scratch.TargetNeedMounting() ? scratch.TargetNetPassword() : "";
    return true;
}

void TNetAuthForm::EditNetAuthSettings(const std::string& ATargetPath, TQvBackup& ABackup) {
    TNetAuthForm form(DialogOwner(), ATargetPath, ABackup);
    // The result of exec is not needed: the definition changes only through Store on OK.
    form.exec();
}

}  // namespace qv::editor
