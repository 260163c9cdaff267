/*
 * Edits the less common options of a backup definition in a dialog with four tabs of checkboxes
 * and number boxes. The constructor builds the tabs, wires the toggles and the suffix field, then
 * loads the backup's current values into the controls. "OK" runs validation, then storing, then
 * accept. Storing writes every control back into the backup held by reference, so closing any
 * other way leaves the backup as it was. Copy and reporting options are kept as sets: each
 * checkbox includes or excludes only its own member, so members the dialog does not show keep
 * their values.
 */
#include "editor/advanced_settings_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "editor/app_theme.h"
#include "editor/dialog_parts.h"
#include "services/datetime_pattern.h"
#include "services/qv_exception.h"
#include "services/qv_formatting.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

namespace {

// Every number box of the dialog comes from here with its bounds fixed at build time. Those bounds
// are what SetClamped later fits stored values into.
QSpinBox* Spin(QWidget* parent, int min, int max, const QString& name) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setAccessibleName(name);
    spin->setMinimumWidth(100);
    return spin;
}

// The label of a field, beside it and tied to it: its Alt+letter goes to the
// field, and readers name the field by it.
QLabel* Label(const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    return label;
}

// The unit after a number, which a reader says after the number.
QLabel* Unit(const QString& unit, QWidget* field) {
    field->setAccessibleDescription(unit);
    return new QLabel(unit, field->parentWidget());
}

// A stored value beyond what the box can show comes in at its nearest bound.
void SetClamped(QSpinBox* spin, std::uint64_t value) {
    // The clamp is done in 64 bits, so a large stored value cannot wrap before it is bounded. For
    // example, a stored buffer size of 2 Ko is shown as the minimum of 4, and 100000 Ko is shown
    // as the maximum of 65536.
    spin->setValue(static_cast<int>(std::clamp<std::uint64_t>(
        value, static_cast<std::uint64_t>(spin->minimum()), static_cast<std::uint64_t>(spin->maximum()))));
}

// What the user typed counts even if the box never lost the focus.
int ValueOf(QSpinBox* spin) {
    // interpretText commits text still being edited, so a value typed just before pressing Enter
    // or "OK" is the one read.
    spin->interpretText();
    return spin->value();
}

// Sets or clears one member of a set and leaves every other member untouched.
template <typename E>
void SetMember(TQvSet<E>& set, E member, bool present) {
    if (present)
        set.Include(member);
    else
        set.Exclude(member);
}

}  // namespace

// The order matters here. The tabs must exist before the signal connections and before
// LoadAdvancedSettings, because both use the control pointers that the Build methods fill in.
TAdvancedSettingsForm::TAdvancedSettingsForm(QWidget* AOwner, TQvBackup& ABackup,
                                             TQvStorageMode ACurrentStorageMode)
    : QDialog(AOwner), FBackup(ABackup), FStorageMode(ACurrentStorageMode) {
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    TabsTakeNoFocus(PageControl);
    layout->addWidget(PageControl, 1);
    BuildGeneralTab();
    BuildZipTab();
    BuildOpenFilesTab();
    BuildReportingTab();

    AddOkCancelRow(this, layout, btnOK, btnCancel);
    // Enter cancels: the settings change only on a deliberate "OK".
    btnCancel->setDefault(true);
    // Without this, Qt would let "OK" become the default button once it takes the focus, and Enter
    // would then save.
    btnOK->setAutoDefault(false);
    // The dialog takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cbEnableWriteInactivityPeriod, &QCheckBox::toggled, this, [this] { UpdateAdvancedControls(); });
    connect(cbEnableReporting, &QCheckBox::toggled, this, [this] { UpdateAdvancedControls(); });
    connect(lbeTimeStampSuffix, &QLineEdit::textChanged, this, [this] { lbeTimeStampSuffixChange(); });

    PageControl->setCurrentWidget(tsGeneral);
    LoadAdvancedSettings();
    // Pairs each control with the text of its member name, after all the tabs are built so that
    // every pointer is set.
    NameWidgets({{PageControl, "PageControl"},
                 {tsGeneral, "tsGeneral"},
                 {tsZip, "tsZip"},
                 {tsOpenFiles, "tsOpenFiles"},
                 {tsReporting, "tsReporting"},
                 {cbThemeBackupFolder, "cbThemeBackupFolder"},
                 {cbRestartable, "cbRestartable"},
                 {cbNoBuffering, "cbNoBuffering"},
                 {cbFixFATDates, "cbFixFATDates"},
                 {cbUseCopyFileEx, "cbUseCopyFileEx"},
                 {spVolumeBuffersSize, "spVolumeBuffersSize"},
                 {spTimeResolution, "spTimeResolution"},
                 {lbeTimeStampSuffix, "lbeTimeStampSuffix"},
                 {lblTimestampSuffix, "lblTimestampSuffix"},
                 {cbAutoRecreateArchiveOnCorruption, "cbAutoRecreateArchiveOnCorruption"},
                 {cbUseZIPTransactions, "cbUseZIPTransactions"},
                 {cbEnableWriteInactivityPeriod, "cbEnableWriteInactivityPeriod"},
                 {spWriteInactivityPeriod, "spWriteInactivityPeriod"},
                 {cbEnableReporting, "cbEnableReporting"},
                 {cbReportingIncludeExcludedFiles, "cbReportingIncludeExcludedFiles"},
                 {btnOK, "btnOK"},
                 {btnCancel, "btnCancel"}});
}

void TAdvancedSettingsForm::BuildGeneralTab() {
    tsGeneral = new QWidget(PageControl);
    PageControl->addTab(tsGeneral, QStringLiteral("Général"));
    auto* v = new QVBoxLayout(tsGeneral);
    // An '&' in a caption marks the Alt+letter shortcut of the control.
    cbThemeBackupFolder = new QCheckBox(QStringLiteral("&Themer le dossier de sauvegarde"), tsGeneral);
    cbRestartable = new QCheckBox(QStringLiteral("Activer la re&prise des transferts"), tsGeneral);
    cbNoBuffering = new QCheckBox(QStringLiteral("Désactiver la mise en ta&mpon des données"), tsGeneral);
    cbFixFATDates =
        new QCheckBox(QStringLiteral("Corriger les dates &FAT pour le changement d'heure"), tsGeneral);
    cbUseCopyFileEx = new QCheckBox(QStringLiteral("Utiliser &CopyFileEx"), tsGeneral);
    for (QCheckBox* box : {cbThemeBackupFolder, cbRestartable, cbNoBuffering, cbFixFATDates, cbUseCopyFileEx})
        v->addWidget(box);

    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 8, 0, 0);
    // The buffer size is edited in Ko, from 4 to 65536. The time resolution is edited in
    // milliseconds, from 1 to 3600000, which is one hour.
    spVolumeBuffersSize = Spin(tsGeneral, 4, 65536, QStringLiteral("Taille des tampons sur le disque"));
    spTimeResolution = Spin(tsGeneral, 1, 3600000, QStringLiteral("Résolution temporelle"));
    grid->addWidget(Label(QStringLiteral("Taille des tampons sur le &disque :"), spVolumeBuffersSize), 0, 0);
    grid->addWidget(spVolumeBuffersSize, 0, 1);
    grid->addWidget(Unit(QStringLiteral("Ko."), spVolumeBuffersSize), 0, 2);
    grid->addWidget(Label(QStringLiteral("&Résolution temporelle :"), spTimeResolution), 1, 0);
    grid->addWidget(spTimeResolution, 1, 1);
    grid->addWidget(Unit(QStringLiteral("millisecondes."), spTimeResolution), 1, 2);
    // The empty fourth column takes the spare width, so the label, box and unit stay packed to the
    // left.
    grid->setColumnStretch(3, 1);
    v->addLayout(grid);

    lbeTimeStampSuffix = new QLineEdit(tsGeneral);
    lbeTimeStampSuffix->setAccessibleName(QStringLiteral("Suffixe pour l'horodatage"));
    v->addWidget(Label(QStringLiteral("&Suffixe pour l'horodatage :"), lbeTimeStampSuffix));
    lbeTimeStampSuffix->setMinimumWidth(360);
    v->addWidget(lbeTimeStampSuffix);
    lblTimestampSuffix = new QLabel(tsGeneral);
    // Plain text is used so a suffix pattern containing markup is shown literally in its preview.
    lblTimestampSuffix->setTextFormat(Qt::PlainText);
    v->addWidget(lblTimestampSuffix);
    v->addStretch(1);
}

void TAdvancedSettingsForm::BuildZipTab() {
    tsZip = new QWidget(PageControl);
    PageControl->addTab(tsZip, QStringLiteral("Compression ZIP"));
    auto* v = new QVBoxLayout(tsZip);
    cbAutoRecreateArchiveOnCorruption =
        new QCheckBox(QStringLiteral("Recréer l'archive ZIP en cas de &corruption"), tsZip);
    cbUseZIPTransactions = new QCheckBox(QStringLiteral("Utiliser des &transactions"), tsZip);
    v->addWidget(cbAutoRecreateArchiveOnCorruption);
    v->addWidget(cbUseZIPTransactions);
    v->addStretch(1);
}

void TAdvancedSettingsForm::BuildOpenFilesTab() {
    tsOpenFiles = new QWidget(PageControl);
    PageControl->addTab(tsOpenFiles, QStringLiteral("Fichiers ouverts"));
    auto* v = new QVBoxLayout(tsOpenFiles);
    cbEnableWriteInactivityPeriod = new QCheckBox(
        QStringLiteral("Attendre la &fin des écritures sur les éléments à sauvegarder"), tsOpenFiles);
    v->addWidget(cbEnableWriteInactivityPeriod);
    const QString noteText = QStringLiteral(
        "Cela permet de garantir que le cliché de données est créé à un moment ou les fichiers "
        "ouverts ne sont pas mouvementés. Ceci permet de sauvegarder avec plus de fiabilité les "
        "fichiers ouverts ne disposant pas de fournisseurs VSS compatibles.");
    // The same note is both shown under the checkbox and given to screen readers as the checkbox's
    // description.
    cbEnableWriteInactivityPeriod->setAccessibleDescription(noteText);
    auto* note = new QLabel(noteText, tsOpenFiles);
    note->setWordWrap(true);
    note->setContentsMargins(20, 0, 0, 0);
    v->addWidget(note);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(20, 0, 0, 0);
    spWriteInactivityPeriod =
        Spin(tsOpenFiles, 1, 3600, QStringLiteral("Durée d'attente de la fin des écritures"));
    // This proposal of 3 seconds stays in the box when the stored period is 0.
    spWriteInactivityPeriod->setValue(3);
    row->addWidget(
        Label(QStringLiteral("&Durée d'attente de la fin des écritures :"), spWriteInactivityPeriod));
    row->addWidget(spWriteInactivityPeriod);
    row->addWidget(Unit(QStringLiteral("seconde(s)."), spWriteInactivityPeriod));
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);
}

void TAdvancedSettingsForm::BuildReportingTab() {
    tsReporting = new QWidget(PageControl);
    PageControl->addTab(tsReporting, QStringLiteral("Reporting"));
    auto* v = new QVBoxLayout(tsReporting);
    cbEnableReporting = new QCheckBox(QStringLiteral("&Générer des rapports d'exécution"), tsReporting);
    cbReportingIncludeExcludedFiles =
        new QCheckBox(QStringLiteral("&Inclure la liste des fichiers exclus"), tsReporting);
    v->addWidget(cbEnableReporting);
    auto* row = new QHBoxLayout();
    // The indent sets this checkbox under the one that enables it, in UpdateAdvancedControls.
    row->setContentsMargins(20, 0, 0, 0);
    row->addWidget(cbReportingIncludeExcludedFiles);
    v->addLayout(row);
    v->addStretch(1);
}

// The dialog is centred on its screen only the first time it is shown. After that, FCentred keeps
// a later show at wherever the user left it.
void TAdvancedSettingsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetupForm(this);
    if (!FCentred) {
        FCentred = true;
        if (QScreen* screen = this->screen()) {
            // The frame geometry includes the title bar, so the whole window is what gets centred.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

// ---- definition into controls ----------------------------------------------------

void TAdvancedSettingsForm::LoadAdvancedSettings() {
    // The copy options are read once; the four copy checkboxes test members of this set.
    const TQvCopyOptions copy = FBackup.CopyOptions();
    cbThemeBackupFolder->setChecked(FBackup.ThemeBackupFolder());
    cbRestartable->setChecked(copy.Contains(coRestartable));
    cbNoBuffering->setChecked(copy.Contains(coNoBuffering));
    cbFixFATDates->setChecked(FBackup.FixFATDates());
    cbUseCopyFileEx->setChecked(copy.Contains(coCopyFileEx));
    cbAutoRecreateArchiveOnCorruption->setChecked(FBackup.AutoRecreateArchiveOnCorruption());
    cbUseZIPTransactions->setChecked(copy.Contains(coTransactionnal));
    cbEnableReporting->setChecked(FBackup.ReportingEnabled());
    cbReportingIncludeExcludedFiles->setChecked(FBackup.ReportingOptions().Contains(roIncludeExcludedFiles));

    // The size is stored in bytes and shown in Ko with truncation. For example, 65536 bytes shows
    // as 64, and 1000 bytes gives 0, which is clamped up to 4.
    SetClamped(spVolumeBuffersSize, FBackup.VolumeBuffersSize() / 1024);
    SetClamped(spTimeResolution, FBackup.TimeResolution());

    // 0 is "no wait": the box then keeps its own proposal for a wait.
    cbEnableWriteInactivityPeriod->setChecked(FBackup.WriteInactivityPeriod() != 0);
    if (FBackup.WriteInactivityPeriod() != 0)
        SetClamped(spWriteInactivityPeriod, FBackup.WriteInactivityPeriod());

    // With time stamping off, the field proposes the default suffix instead of the stored one.
    lbeTimeStampSuffix->setText(
        Utf8ToQString(FBackup.TimeStamping() ? FBackup.TimeStampingSuffix() : kDefaultTimeStampingSuffix));
    // These two calls are made explicitly because setText and setChecked emit no signal when the
    // value does not change. Without them, the preview and the enabled states could stay unset.
    lbeTimeStampSuffixChange();
    UpdateAdvancedControls();
}

void TAdvancedSettingsForm::UpdateAdvancedControls() {
    spWriteInactivityPeriod->setEnabled(cbEnableWriteInactivityPeriod->isChecked());
    cbReportingIncludeExcludedFiles->setEnabled(cbEnableReporting->isChecked());
}

void TAdvancedSettingsForm::lbeTimeStampSuffixChange() {
    // The preview formats the typed pattern with the current local time and locale. An empty
    // pattern clears the preview instead of showing an empty one.
    const std::string pattern = QStringToUtf8(lbeTimeStampSuffix->text());
    if (pattern.empty()) {
        lblTimestampSuffix->clear();
        return;
    }
    const std::string text = Trim(FormatDateTimePattern(pattern, Clock::Get().NowLocal(), CurrentLocale()));
    lblTimestampSuffix->setText(Utf8ToQString(Format("Aperçu : %s", {text})));
}

// ---- controls into definition ----------------------------------------------------

bool TAdvancedSettingsForm::ValidateAdvancedSettings() {
    // A suffix made only of spaces counts as empty. The user is then taken to the General tab with
    // the focus in the field, and nothing is stored.
    if (Trim(QStringToUtf8(lbeTimeStampSuffix->text())).empty()) {
        ShowCannotContinue("Vous devez entrer un suffixe d'horodatage valide.");
        PageControl->setCurrentWidget(tsGeneral);
        lbeTimeStampSuffix->setFocus();
        return false;
    }
    return true;
}

void TAdvancedSettingsForm::StoreAdvancedSettings() {
    FBackup.SetThemeBackupFolder(cbThemeBackupFolder->isChecked());
    FBackup.SetFixFATDates(cbFixFATDates->isChecked());
    FBackup.SetAutoRecreateArchiveOnCorruption(cbAutoRecreateArchiveOnCorruption->isChecked());
    // Ko are turned back into bytes. The largest box value, 65536, gives 67108864, which fits in
    // 32 bits.
    FBackup.SetVolumeBuffersSize(static_cast<std::uint32_t>(ValueOf(spVolumeBuffersSize)) * 1024u);
    // An unchecked box stores 0, which LoadAdvancedSettings reads back as "no wait" and shows
    // unchecked.
    FBackup.SetWriteInactivityPeriod(cbEnableWriteInactivityPeriod->isChecked()
                                         ? static_cast<std::uint32_t>(ValueOf(spWriteInactivityPeriod))
                                         : 0u);
    // The suffix is stored as typed, untrimmed; only validation looks at the trimmed text.
    FBackup.SetTimeStampingSuffix(QStringToUtf8(lbeTimeStampSuffix->text()));

    // Starting from the backup's current set keeps any copy option the dialog has no checkbox for.
    TQvCopyOptions copy = FBackup.CopyOptions();
    SetMember(copy, coRestartable, cbRestartable->isChecked());
    SetMember(copy, coNoBuffering, cbNoBuffering->isChecked());
    SetMember(copy, coCopyFileEx, cbUseCopyFileEx->isChecked());
    SetMember(copy, coTransactionnal, cbUseZIPTransactions->isChecked());
    FBackup.SetCopyOptions(copy);

    FBackup.SetReportingEnabled(cbEnableReporting->isChecked());
    // The reporting options are handled the same way: only the excluded-files member is changed.
    TQvReportingOptions reporting = FBackup.ReportingOptions();
    SetMember(reporting, roIncludeExcludedFiles, cbReportingIncludeExcludedFiles->isChecked());
    FBackup.SetReportingOptions(reporting);

    FBackup.SetTimeResolution(static_cast<std::uint32_t>(ValueOf(spTimeResolution)));
}

// If validation fails the dialog stays open and the backup is not touched; storing happens only
// after validation succeeds.
void TAdvancedSettingsForm::btnOKClick() {
    if (!ValidateAdvancedSettings()) return;
    StoreAdvancedSettings();
    accept();
}

// The form lives on the stack for one modal run. A true result means "OK" was pressed and ABackup
// has already been changed in place.
bool TAdvancedSettingsForm::EditAdvancedSettings(TQvBackup& ABackup, TQvStorageMode ACurrentStorageMode) {
    TAdvancedSettingsForm form(DialogOwner(), ABackup, ACurrentStorageMode);
    return form.exec() == QDialog::Accepted;
}

}  // namespace qv::editor
