#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "editor/editor_dialogs.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

class WindowDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(volumes_ / "data");
        host_ = std::make_unique<test::StagedHost>(
            "E: " + (volumes_ / "data").string() + " label=DATA serial=0A1B-2C3D fs=FAT32 type=removable\n" +
            "G: " + (volumes_ / "absent").string() + " type=removable\n");
    }
    test::ScopedPresenter presenter_;
    test::TempDir volumes_;
    std::unique_ptr<test::StagedHost> host_;
    TQvBackup backup_;
};

TEST_F(WindowDialogsTest, NetAuthStoresTheTypedCredentialsEvenUnticked) {
    backup_.SetTargetNeedMounting(true);
    backup_.SetTargetNetUserName("ancien");
    TNetAuthForm form(nullptr, "\\\\nas\\share", backup_);
    EXPECT_TRUE(form.cbMountableVolume->isChecked());
    EXPECT_EQ(form.lbeUsername->text(), "ancien");
    EXPECT_EQ(form.lbePassword->echoMode(), QLineEdit::Password);
    form.lbeUsername->setText("moi");
    form.lbePassword->setText("secret");
    form.cbMountableVolume->setChecked(false);
    EXPECT_FALSE(form.btnTest->isEnabled());
    EXPECT_FALSE(form.lbeUsername->isEnabled());
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_FALSE(backup_.TargetNeedMounting());
    EXPECT_EQ(backup_.TargetNetUserName(), "moi");
    EXPECT_EQ(backup_.TargetNetPassword(), "secret");
}

TEST_F(WindowDialogsTest, NetAuthCancelAndEnterChangeNothing) {
    TNetAuthForm form(nullptr, "\\\\nas\\share", backup_);
    form.cbMountableVolume->setChecked(true);
    form.lbeUsername->setText("moi");
    EXPECT_TRUE(form.btnCancel->isDefault());
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(backup_.TargetNeedMounting());
    EXPECT_EQ(backup_.TargetNetUserName(), "");
}

TEST_F(WindowDialogsTest, RemovableStoredNameWinsOverTheDisksLabel) {
    backup_.SetLocateTargetDiskMode(ltByName);
    backup_.SetLocateTargetDiskValue("BACKUP");
    TRemovableDiskOptionsForm form(nullptr, backup_, "E:\\Sauvegardes");
    EXPECT_TRUE(form.rbLocateByName->isChecked());
    EXPECT_EQ(form.lbeDiskName->text(), "BACKUP");
    EXPECT_EQ(form.lbeDiskID->text(), "0A1B-2C3D");
    EXPECT_TRUE(form.lbeDiskName->isEnabled());
    EXPECT_FALSE(form.lbeDiskID->isEnabled());
}

TEST_F(WindowDialogsTest, RemovableOnAnAbsentOrNetworkDriveReadsNoVolume) {
    for (const char* path : {"G:\\Sauvegardes", "Q:\\Sauvegardes", "\\\\nas\\share"}) {
        TRemovableDiskOptionsForm form(nullptr, backup_, path);
        EXPECT_EQ(form.lbeDiskName->text(), "") << path;
        EXPECT_EQ(form.lbeDiskID->text(), "") << path;
        EXPECT_TRUE(form.rbNoDiskCheck->isChecked());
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
        presenter_->Clear();
        QRadioButton* radio = std::string(c.radio) == "name"  ? form.rbLocateByName
                              : std::string(c.radio) == "sid" ? form.rbLocateBySID
                                                              : form.rbLocateByDriveLetter;
        QTest::mouseClick(radio, Qt::LeftButton);
        form.lbeDiskName->setText(QString::fromUtf8(c.name));
        form.lbeDiskID->setText(QString::fromUtf8(c.serial));
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        if (c.error) {
            ASSERT_EQ(presenter_->Shown().size(), 1u) << c.error;
            EXPECT_EQ(presenter_->Shown()[0].texts.Description, c.error);
        } else {
            EXPECT_TRUE(presenter_->Shown().empty());
        }
        EXPECT_EQ(backup.LocateTargetDiskMode(), c.mode);
        EXPECT_EQ(backup.LocateTargetDiskValue(), c.value);
    }
}

TEST_F(WindowDialogsTest, RemovableCopiesTheSerialOfThePickedDrive) {
    TRemovableDiskOptionsForm form(nullptr, backup_, "");
    QTest::mouseClick(form.rbLocateBySID, Qt::LeftButton);
    const int e = form.cmbDiskID->findData("E");
    ASSERT_GE(e, 0);
    form.cmbDiskID->setCurrentIndex(e);
    QTest::mouseClick(form.btnDiskID, Qt::LeftButton);
    EXPECT_EQ(form.lbeDiskID->text(), "0A1B-2C3D");
}

}  // namespace
}  // namespace qv::editor
