/*
 * Drives the network-credentials dialog and the removable-disk options dialog through their
 * widgets, looked up by object name, and checks what each one writes back into a TQvBackup. Before
 * each test the fixture stages two removable drives through a StagedHost: E:, with a real
 * directory, label, serial and file system, and G:, whose directory is never created. Error
 * messages go to the scoped presenter, which the validation test clears and reads once per case.
 * Some tests carry labels that tie them to the posix host or to the scaled-screen group.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "editor/find_widget.h"
#include "editor/net_auth_form.h"
#include "editor/removable_disk_options_form.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

class WindowDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only E:'s directory is created, so G:'s staged path stays missing and stands for a drive
        // letter with no volume behind it.
        std::filesystem::create_directories(volumes_ / "data");
        host_ = std::make_unique<test::StagedHost>(
            "E: " + (volumes_ / "data").string() + " label=DATA serial=0A1B-2C3D fs=FAT32 type=removable\n" +
            "G: " + (volumes_ / "absent").string() + " type=removable\n");
    }
    test::ScopedPresenter presenter_;
    test::TempDir volumes_;
    // Built in SetUp because its drive map needs the paths under volumes_; each map line gives a
    // letter, a directory and optional key=value attributes.
    std::unique_ptr<test::StagedHost> host_;
    // Shared by the tests that use a single form; the validation test builds its own TQvBackup per
    // case so the cases cannot affect one another.
    TQvBackup backup_;
};

// The form opens from the stored state: mounting ticked, the stored user name, and a masked
// password field. Unticking disables the test button and the user field, but OK still stores the
// typed name and password together with the cleared flag.
TEST_F(WindowDialogsTest, NetAuthStoresTheTypedCredentialsEvenUnticked) {
    backup_.SetTargetNeedMounting(true);
    backup_.SetTargetNetUserName("ancien");
    TNetAuthForm form(nullptr, "\\\\nas\\share", backup_);
    EXPECT_TRUE(FindWidget<QCheckBox>(form, "cbMountableVolume")->isChecked());
    EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeUsername")->text(), "ancien");
    EXPECT_EQ(FindWidget<QLineEdit>(form, "lbePassword")->echoMode(), QLineEdit::Password);
    FindWidget<QLineEdit>(form, "lbeUsername")->setText("moi");
    FindWidget<QLineEdit>(form, "lbePassword")->setText("secret");
    FindWidget<QCheckBox>(form, "cbMountableVolume")->setChecked(false);
    EXPECT_FALSE(FindWidget<QPushButton>(form, "btnTest")->isEnabled());
    EXPECT_FALSE(FindWidget<QLineEdit>(form, "lbeUsername")->isEnabled());
    QTest::mouseClick(FindWidget<QPushButton>(form, "btnOK"), Qt::LeftButton);
    EXPECT_FALSE(backup_.TargetNeedMounting());
    EXPECT_EQ(backup_.TargetNetUserName(), "moi");
    EXPECT_EQ(backup_.TargetNetPassword(), "secret");
}

// Cancel is the default button, so Enter would also cancel. After the click the backup keeps its
// defaults (mounting off, empty user name) despite the tick and the typed name.
TEST_F(WindowDialogsTest, NetAuthCancelAndEnterChangeNothing) {
    TNetAuthForm form(nullptr, "\\\\nas\\share", backup_);
    FindWidget<QCheckBox>(form, "cbMountableVolume")->setChecked(true);
    FindWidget<QLineEdit>(form, "lbeUsername")->setText("moi");
    EXPECT_TRUE(FindWidget<QPushButton>(form, "btnCancel")->isDefault());
    QTest::mouseClick(FindWidget<QPushButton>(form, "btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(backup_.TargetNeedMounting());
    EXPECT_EQ(backup_.TargetNetUserName(), "");
}

// A removable E: with its label and serial number next to a fixed F:, staged
// through the posix backend's drive map; Wine's drives are those of its
// prefix, which its mount manager reads when it starts.
QV_TEST_LABELS(WindowDialogsTest, RemovableStoredNameWinsOverTheDisksLabel, kPosixHost);
// The stored name "BACKUP" replaces E:'s label DATA in the name field, while the serial field
// still shows the serial read from E:. Only the field of the chosen mode is enabled.
TEST_F(WindowDialogsTest, RemovableStoredNameWinsOverTheDisksLabel) {
    backup_.SetLocateTargetDiskMode(ltByName);
    backup_.SetLocateTargetDiskValue("BACKUP");
    TRemovableDiskOptionsForm form(nullptr, backup_, "E:\\Sauvegardes");
    EXPECT_TRUE(FindWidget<QRadioButton>(form, "rbLocateByName")->isChecked());
    EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeDiskName")->text(), "BACKUP");
    EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeDiskID")->text(), "0A1B-2C3D");
    EXPECT_TRUE(FindWidget<QLineEdit>(form, "lbeDiskName")->isEnabled());
    EXPECT_FALSE(FindWidget<QLineEdit>(form, "lbeDiskID")->isEnabled());
}

// G: is staged but has no directory, Q: is not staged at all, and the UNC path has no drive
// letter. In every case both fields stay empty and the form falls back to no disk check.
TEST_F(WindowDialogsTest, RemovableOnAnAbsentOrNetworkDriveReadsNoVolume) {
    for (const char* path : {"G:\\Sauvegardes", "Q:\\Sauvegardes", "\\\\nas\\share"}) {
        TRemovableDiskOptionsForm form(nullptr, backup_, path);
        EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeDiskName")->text(), "") << path;
        EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeDiskID")->text(), "") << path;
        EXPECT_TRUE(FindWidget<QRadioButton>(form, "rbNoDiskCheck")->isChecked());
    }
}

TEST_F(WindowDialogsTest, RemovableValidationAndStorage) {
    struct Case {
        const char* radio;
        const char* name;
        const char* serial;
        const char* error;
        TQvLocateTargetDiskMode mode;
        const char* value;
    };
    // Refused input leaves the preset value "ANCIEN" and mode ltNone untouched. " DATA" is stored
    // with its leading space, the serial is stored as typed, and drive-letter mode stores only the
    // mode.
    const Case cases[] = {
        {"name", "   ", "", "Vous devez spécifier un nom de disque valide.", ltNone, "ANCIEN"},
        {"sid", "", " ", "Vous devez spécifier numéro de série valide.", ltNone, "ANCIEN"},
        {"name", " DATA", "", nullptr, ltByName, " DATA"},
        {"sid", "", "1234-abcd", nullptr, ltBySID, "1234-abcd"},
        {"letter", "", "", nullptr, ltByDriveLetter, "ANCIEN"},
    };
    for (const auto& c : cases) {
        TQvBackup backup;
        backup.SetLocateTargetDiskValue("ANCIEN");
        TRemovableDiskOptionsForm form(nullptr, backup, "E:\\");
        // Clears whatever earlier forms reported, so Shown holds only this case's message.
        presenter_->Clear();
        QRadioButton* radio =
            std::string(c.radio) == "name"  ? FindWidget<QRadioButton>(form, "rbLocateByName")
            : std::string(c.radio) == "sid" ? FindWidget<QRadioButton>(form, "rbLocateBySID")
                                            : FindWidget<QRadioButton>(form, "rbLocateByDriveLetter");
        QTest::mouseClick(radio, Qt::LeftButton);
        FindWidget<QLineEdit>(form, "lbeDiskName")->setText(QString::fromUtf8(c.name));
        FindWidget<QLineEdit>(form, "lbeDiskID")->setText(QString::fromUtf8(c.serial));
        QTest::mouseClick(FindWidget<QPushButton>(form, "btnOK"), Qt::LeftButton);
        if (c.error) {
            // ASSERT stops the whole test on a wrong count, which keeps the [0] index below in
            // range.
            ASSERT_EQ(presenter_->Shown().size(), 1u) << c.error;
            EXPECT_EQ(presenter_->Shown()[0].texts.Description, c.error);
        } else {
            EXPECT_TRUE(presenter_->Shown().empty());
        }
        EXPECT_EQ(backup.LocateTargetDiskMode(), c.mode);
        EXPECT_EQ(backup.LocateTargetDiskValue(), c.value);
    }
}

// "Nom de ce disque" and "N° de série de ce disque" keep a character's
// width between their caption and their edges, at every scale (CTest runs
// the scaled-screen group at 150 % and 200 % as well).
QV_TEST_LABELS(WindowDialogsTest, RemovableButtonsGiveTheirCaptionsRoom, kScaledScreen);
TEST_F(WindowDialogsTest, RemovableButtonsGiveTheirCaptionsRoom) {
    TRemovableDiskOptionsForm form(nullptr, backup_, "E:\\Sauvegardes");
    // The form is shown and its events processed so that the layout gives the buttons their final
    // widths before they are measured.
    form.show();
    QApplication::processEvents();
    for (const char* name : {"btnDiskName", "btnDiskID"}) {
        auto* button = FindWidget<QPushButton>(form, name);
        const QFontMetrics metrics(button->font());
        // TextShowMnemonic measures the caption as displayed, so a mnemonic marker adds no width.
        // For example, a 120 px button with an 80 px caption leaves 20 px on each side and passes
        // when the average character width is at most 20 px.
        const int caption = metrics.size(Qt::TextShowMnemonic, button->text()).width();
        EXPECT_GE((button->width() - caption) / 2, metrics.averageCharWidth())
            << name << ": " << button->width() << " px for a caption of " << caption << " px";
    }
}

// Drives with their serial numbers, staged through the posix backend's drive map.
QV_TEST_LABELS(WindowDialogsTest, RemovableCopiesTheSerialOfThePickedDrive, kPosixHost);

TEST_F(WindowDialogsTest, RemovableCopiesTheSerialOfThePickedDrive) {
    // An empty target path preselects no drive, so the serial shown afterwards can only come from
    // the combo's choice.
    TRemovableDiskOptionsForm form(nullptr, backup_, "");
    QTest::mouseClick(FindWidget<QRadioButton>(form, "rbLocateBySID"), Qt::LeftButton);
    // Combo items carry the drive letter as data; ASSERT_GE stops the test if E was not listed,
    // before setCurrentIndex(-1) could clear the selection.
    const int e = FindWidget<QComboBox>(form, "cmbDiskID")->findData("E");
    ASSERT_GE(e, 0);
    FindWidget<QComboBox>(form, "cmbDiskID")->setCurrentIndex(e);
    QTest::mouseClick(FindWidget<QPushButton>(form, "btnDiskID"), Qt::LeftButton);
    EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeDiskID")->text(), "0A1B-2C3D");
}

}  // namespace
}  // namespace qv::editor
