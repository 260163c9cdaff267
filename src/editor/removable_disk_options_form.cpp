/*
 * A modal dialog that sets how a backup recognises its target disk. There are four radio-button
 * choices: no check, by drive letter, by name, or by serial number. The name and serial choices
 * each have an edit box, filled by hand or copied from a drive picked in a list. The constructor
 * builds and wires the controls, then loads the backup's mode and value and enables only the
 * fields of the checked choice. The backup is written only from the OK handler, and only after
 * validation passes.
 */
#include "editor/removable_disk_options_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/app_theme.h"
#include "editor/dialog_parts.h"
#include "editor/network_access.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "services/qv_drives.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

TRemovableDiskOptionsForm::TRemovableDiskOptionsForm(QWidget* owner, TQvBackup& ABackup,
                                                     const std::string& ASelectedPath)
    : QDialog(owner), FSelectedPath(ASelectedPath), FBackup(ABackup) {
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    TabsTakeNoFocus(tabs);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("Options des disques amovible"));
    auto* v = new QVBoxLayout(page);
    rbNoDiskCheck =
        new QRadioButton(QStringLiteral("Ne &pas vérifier la présence du disque de stockage"), page);
    rbLocateByDriveLetter =
        new QRadioButton(QStringLiteral("Vérifier la présence du disque dans le &lecteur"), page);
    rbLocateByName =
        new QRadioButton(QStringLiteral("Vérifier que le disque de stockage est no&mmé :"), page);
    v->addWidget(rbNoDiskCheck);
    v->addWidget(rbLocateByDriveLetter);
    v->addWidget(rbLocateByName);
    // The note under a row explains the choice: readers get it with the
    // radio button and the field.
    const auto pickerRow = [&](QRadioButton* choice, const QString& caption, QLineEdit*& edit,
                               QComboBox*& picker, const QString& pickerName, QPushButton*& button,
                               const QString& buttonCaption, const QString& note) {
        // Each call writes the new edit, picker and button back through the reference parameters,
        // so those members are set once it returns. The connects further down capture them, so
        // both calls must come first. The 22-pixel left margin sets the block in under its radio
        // button.
        auto* form = new QFormLayout();
        form->setContentsMargins(22, 0, 0, 0);
        edit = LabelledEdit(form, caption, page);
        auto* row = new QHBoxLayout();
        picker = new QComboBox(page);
        NameControl(picker, pickerName);
        // Each picker gets its own copy of the drive list, filled once here: a disk plugged in
        // while the dialog is open does not appear.
        FillDrivePicker(picker);
        button = new TPushButton(buttonCaption, page);
        choice->setAccessibleDescription(note);
        edit->setAccessibleDescription(note);
        row->addWidget(picker);
        row->addWidget(button);
        row->addStretch(1);
        form->addRow(QString(), row);
        auto* text = new QLabel(note, page);
        text->setWordWrap(true);
        form->addRow(QString(), text);
        v->addLayout(form);
    };
    // This block is added before the serial-number radio button, so the page reads: name choice,
    // its block, serial choice, its block.
    pickerRow(rbLocateByName, QStringLiteral("&Nom du disque :"), lbeDiskName, cmbDiskName,
              QStringLiteral("Lecteur du disque dont copier le nom"), btnDiskName,
              QStringLiteral("Nom de &ce disque"),
              QStringLiteral(
                  "Si un disque de stockage du nom choisi est connecté sur un autre lecteur, le logiciel "
                  "utilisera ce lecteur comme nouvelle cible de sauvegarde."));
    rbLocateBySID =
        new QRadioButton(QStringLiteral("Vérifier que le disque de stockage possède le &S/N :"), page);
    v->addWidget(rbLocateBySID);
    pickerRow(rbLocateBySID, QStringLiteral("N&uméro de série :"), lbeDiskID, cmbDiskID,
              QStringLiteral("Lecteur du disque dont copier le numéro de série"), btnDiskID,
              QStringLiteral("N° de série de ce &disque"),
              QStringLiteral(
                  "Si un disque de stockage du numéro de série choisi est connecté sur un autre lecteur, le "
                  "logiciel utilisera ce lecteur comme nouvelle cible de sauvegarde."));
    v->addStretch(1);
    layout->addWidget(tabs, 1);
    AddOkCancelRow(this, layout, btnOK, btnCancel);
    // Cancel is the default button and OK is not auto-default, so Enter typed in an edit box
    // presses Cancel and stores nothing.
    btnCancel->setDefault(true);
    btnOK->setAutoDefault(false);

    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {rbNoDiskCheck, rbLocateByDriveLetter, rbLocateByName, rbLocateBySID}) {
        group->addButton(r);
        // clicked is emitted for user clicks, not for the setChecked calls in LoadDiskSettings, so
        // the constructor also calls UpdateDiskControls itself once loading is done.
        connect(r, &QRadioButton::clicked, this, [this] { UpdateDiskControls(); });
    }
    TabToCheckedRadio(group);
    // The picker's data is a single drive letter (see FillDrivePicker). It beeps when the list is
    // empty or the drive has gone since. Otherwise the root is that letter plus ":\", e.g. "E"
    // gives "E:\", and the edit receives that volume's label or its serial number as text.
    const auto copyFrom = [](QComboBox* picker, QLineEdit* edit, bool serial) {
        const QString drive = picker->currentData().toString();
        if (drive.isEmpty() || !DriveExists(QStringToUtf8(drive))) {
            QApplication::beep();
            return;
        }
        const std::string root = QStringToUtf8(drive.left(1)) + ":\\";
        edit->setText(
            Utf8ToQString(serial ? VolumeSerialToText(GetVolumeSerialNumber(root)) : GetVolumeName(root)));
    };
    connect(btnDiskName, &QPushButton::clicked, this,
            [=, this] { copyFrom(cmbDiskName, lbeDiskName, false); });
    connect(btnDiskID, &QPushButton::clicked, this, [=, this] { copyFrom(cmbDiskID, lbeDiskID, true); });
    // On failed validation the message is shown and the dialog stays open with nothing stored.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (ValidateDiskSettings()) {
            StoreDiskSettings();
            accept();
        }
    });
    // Loading must follow the filling of both pickers, since it selects the current drive in them.
    // It must also precede UpdateDiskControls, which reads the radio buttons that loading checks.
    LoadDiskSettings();
    UpdateDiskControls();
    NameWidgets({{rbNoDiskCheck, "rbNoDiskCheck"},
                 {rbLocateByDriveLetter, "rbLocateByDriveLetter"},
                 {rbLocateByName, "rbLocateByName"},
                 {lbeDiskName, "lbeDiskName"},
                 {cmbDiskName, "cmbDiskName"},
                 {btnDiskName, "btnDiskName"},
                 {rbLocateBySID, "rbLocateBySID"},
                 {lbeDiskID, "lbeDiskID"},
                 {cmbDiskID, "cmbDiskID"},
                 {btnDiskID, "btnDiskID"},
                 {btnOK, "btnOK"},
                 {btnCancel, "btnCancel"}});
}

void TRemovableDiskOptionsForm::FillDrivePicker(QComboBox* picker) {
    // Only removable and fixed drives are offered. Each item reads as the root, followed by the
    // volume label in parentheses when there is one; the item's data is the drive letter alone.
    const auto removableOrFixed = [](platform::DriveType type) {
        return type == platform::DriveType::Removable || type == platform::DriveType::Fixed;
    };
    for (const TQvDrive& drive : ListDrives(removableOrFixed)) {
        const std::string label = drive.Volume ? drive.Volume->label : std::string();
        picker->addItem(Utf8ToQString(label.empty() ? drive.Root : drive.Root + " (" + label + ")"),
                        Utf8ToQString(std::string(1, drive.Letter)));
    }
}

void TRemovableDiskOptionsForm::LoadDiskSettings() {
    // Prefill from the drive of the selected path, tested through its first character. A root of
    // one character or less, as from a path with no drive part, skips the prefill.
    const std::string root = IncludeTrailingBackslash(ExtractFileDrive(FSelectedPath));
    if (root.size() > 1 && DriveExists(root.substr(0, 1))) {
        // A drive without its medium (a card reader without a card) has no
        // serial number: "0000-0000" would look like one, so nothing is shown.
        platform::ScopedErrorMode errorMode;
        if (const auto volume = platform::GetVolumeInformation(root)) {
            lbeDiskName->setText(Utf8ToQString(volume->label));
            lbeDiskID->setText(Utf8ToQString(VolumeSerialToText(volume->serial)));
        }
        // The drive is selected in both pickers when it is listed; otherwise each picker keeps its
        // first item.
        for (QComboBox* picker : {cmbDiskName, cmbDiskID}) {
            const int index = picker->findData(Utf8ToQString(root.substr(0, 1)));
            if (index >= 0) picker->setCurrentIndex(index);
        }
    }
    // Runs after the prefill, so for the name and serial modes the stored value overwrites what
    // the current disk gave. A saved name or serial number wins over that of the disk now in the
    // drive.
    switch (FBackup.LocateTargetDiskMode()) {
        case ltNone:
            rbNoDiskCheck->setChecked(true);
            break;
        case ltByDriveLetter:
            rbLocateByDriveLetter->setChecked(true);
            break;
        case ltBySID:
            rbLocateBySID->setChecked(true);
            lbeDiskID->setText(Utf8ToQString(FBackup.LocateTargetDiskValue()));
            break;
        case ltByName:
            rbLocateByName->setChecked(true);
            lbeDiskName->setText(Utf8ToQString(FBackup.LocateTargetDiskValue()));
            break;
    }
}

// Only the block of the checked choice is enabled. With "no check", "by drive letter" or nothing
// checked, both blocks are disabled.
void TRemovableDiskOptionsForm::UpdateDiskControls() {
    const bool byName = rbLocateByName->isChecked();
    const bool bySid = rbLocateBySID->isChecked();
    lbeDiskName->setEnabled(byName);
    cmbDiskName->setEnabled(byName);
    btnDiskName->setEnabled(byName);
    lbeDiskID->setEnabled(bySid);
    cmbDiskID->setEnabled(bySid);
    btnDiskID->setEnabled(bySid);
}

// A value is required only by the choice that uses it, and text made only of blanks counts as
// empty. StoreDiskSettings then stores the text as typed.
bool TRemovableDiskOptionsForm::ValidateDiskSettings() {
    if (rbLocateByName->isChecked() && Trim(QStringToUtf8(lbeDiskName->text())).empty()) {
        ShowCannotContinue("Vous devez spécifier un nom de disque valide.");
        return false;
    }
    if (rbLocateBySID->isChecked() && Trim(QStringToUtf8(lbeDiskID->text())).empty()) {
        ShowCannotContinue("Vous devez spécifier numéro de série valide.");
        return false;
    }
    return true;
}

// For name and serial, the value is set before the mode. For "no check" and "by drive letter",
// only the mode changes and the stored value is left as it was.
void TRemovableDiskOptionsForm::StoreDiskSettings() {
    if (rbNoDiskCheck->isChecked()) FBackup.SetLocateTargetDiskMode(ltNone);
    if (rbLocateByDriveLetter->isChecked()) FBackup.SetLocateTargetDiskMode(ltByDriveLetter);
    if (rbLocateByName->isChecked()) {
        FBackup.SetLocateTargetDiskValue(QStringToUtf8(lbeDiskName->text()));
        FBackup.SetLocateTargetDiskMode(ltByName);
    }
    if (rbLocateBySID->isChecked()) {
        FBackup.SetLocateTargetDiskValue(QStringToUtf8(lbeDiskID->text()));
        FBackup.SetLocateTargetDiskMode(ltBySID);
    }
}

void TRemovableDiskOptionsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, after Qt's own handling of the event.
    SetupForm(this);
}

void TRemovableDiskOptionsForm::EditRemovableDiskSettings(TQvBackup& ABackup,
                                                          const std::string& ASelectedPath) {
    // The result of exec is not needed: the OK handler has already stored the settings.
    TRemovableDiskOptionsForm form(DialogOwner(), ABackup, ASelectedPath);
    form.exec();
}

}  // namespace qv::editor
