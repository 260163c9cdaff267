#include "editor/edit_backup_source_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace qv::editor {
namespace {

TQvBackupSource NetworkSource() {
    TQvBackupSource s;
    s.SetPathName("\\\\nas\\share");
    s.SetNeedMounting(true);
    s.SetNetUserName("ancien");
    s.SetNetPassword("secret");
    s.SetInSnapshot(true);
    return s;
}

TQvBackupSource LocalSource() {
    TQvBackupSource s;
    s.SetPathName("C:\\Docs\\");
    s.SetRecurseDirs(true);
    return s;
}

class EditBackupSourceTest : public ::testing::Test {
public:
    test::ScopedPresenter presenter_;
    test::StagedHost host_;
};

TEST_F(EditBackupSourceTest, OnlyTheTabOfTheItemsKindIsShown) {
    for (bool network : {false, true}) {
        TQvBackupSource source = network ? NetworkSource() : LocalSource();
        TEditBackupSourceForm form(nullptr, source);
        auto* tabs = form.pcEditSource;
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(form.tsLocalBackupSource)), !network);
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(form.tsNetworkBackupSource)), network);
        EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(form.tsAdvanced)));
        EXPECT_EQ(form.cbIncludeInSnapshot->isEnabled(), !network);
    }
}

TEST_F(EditBackupSourceTest, UntickedAuthenticationKeepsTheStoredCredentials) {
    TQvBackupSource source = NetworkSource();
    TEditBackupSourceForm form(nullptr, source);
    EXPECT_EQ(form.lbeUsername->text(), "ancien");
    form.lbeUsername->setText("nouveau");
    form.lbePassword->setText("autre");
    form.cbUseAuthentication->setChecked(false);
    EXPECT_FALSE(form.lbeUsername->isEnabled());
    form.btnOK->click();
    ASSERT_TRUE(form.Validated());
    EXPECT_FALSE(source.NeedMounting());
    EXPECT_EQ(source.NetUserName(), "ancien");
    EXPECT_EQ(source.NetPassword(), "secret");
}

TEST_F(EditBackupSourceTest, TickedAuthenticationStoresTheTypedCredentials) {
    TQvBackupSource source = NetworkSource();
    source.SetNeedMounting(false);
    TEditBackupSourceForm form(nullptr, source);
    // Credentials of an item that needs none are not shown.
    EXPECT_EQ(form.lbeUsername->text(), "");
    form.cbUseAuthentication->setChecked(true);
    form.lbeUsername->setText("moi");
    form.lbePassword->setText("");
    form.btnOK->click();
    ASSERT_TRUE(form.Validated());
    EXPECT_TRUE(source.NeedMounting());
    EXPECT_EQ(source.NetUserName(), "moi");
    EXPECT_EQ(source.NetPassword(), "");
}

TEST_F(EditBackupSourceTest, ANetworkItemIsNeverInTheSnapshot) {
    TQvBackupSource source = NetworkSource();
    TEditBackupSourceForm form(nullptr, source);
    form.cbIncludeInSnapshot->setChecked(true);
    form.btnOK->click();
    EXPECT_FALSE(source.InSnapshot());
}

TEST_F(EditBackupSourceTest, AFileKeepsItsSubfolderSetting) {
    TQvBackupSource source = LocalSource();
    TEditBackupSourceForm form(nullptr, source);
    form.cmbSourceType->setCurrentIndex(1);
    EXPECT_FALSE(form.cbRecurseDirs->isEnabled());
    EXPECT_TRUE(form.cbRecurseDirs->isChecked());
    form.cbIsCaseSensitive->setChecked(true);
    form.cbIncludeInSnapshot->setChecked(false);
    form.btnOK->click();
    EXPECT_EQ(source.SourceType(), btFile);
    EXPECT_TRUE(source.RecurseDirs());
    EXPECT_TRUE(source.IsCaseSensitive());
    EXPECT_FALSE(source.InSnapshot());
    EXPECT_FALSE(source.NeedMounting());
}

TEST_F(EditBackupSourceTest, RefusedInputsNameTheProblemAndKeepTheDialogOpen) {
    struct Case {
        bool network;
        std::function<void(TEditBackupSourceForm&)> type;
        const char* message;
    };
    const Case cases[] = {
        {true, [](TEditBackupSourceForm& f) { f.lbeNetworkPath->setText("   "); },
         "Vous devez saisir le chemin d'accès à un élément réseau à sauvegarder."},
        {true, [](TEditBackupSourceForm& f) { f.lbeNetworkPath->setText("nas\\share"); },
         "Le chemin que vous avez saisi ne désigne pas une ressource réseau."},
        {true,
         [](TEditBackupSourceForm& f) {
             f.cbUseAuthentication->setChecked(true);
             f.lbeUsername->setText("  ");
         },
         "Vous devez entrer un nom d'utilisateur."},
        {false, [](TEditBackupSourceForm& f) { f.lbeLocalPath->setText(""); },
         "Vous devez saisir le chemin d'acès à un élément à sauvegarder."},
    };
    for (const auto& c : cases) {
        TQvBackupSource source = c.network ? NetworkSource() : LocalSource();
        const std::string before = source.PathName();
        TEditBackupSourceForm form(nullptr, source);
        form.show();
        presenter_->Clear();
        c.type(form);
        form.btnOK->click();
        ASSERT_EQ(presenter_->Shown().size(), 1u) << c.message;
        EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Impossible de continuer");
        EXPECT_EQ(presenter_->Shown()[0].texts.Description, c.message);
        EXPECT_FALSE(form.Validated());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(source.PathName(), before);
    }
}

TEST_F(EditBackupSourceTest, CancelChangesNothing) {
    TQvBackupSource source = LocalSource();
    TEditBackupSourceForm form(nullptr, source);
    form.lbeLocalPath->setText("D:\\Autre");
    form.cmbSourceType->setCurrentIndex(1);
    form.btnCancel->click();
    EXPECT_FALSE(form.Validated());
    EXPECT_EQ(source.PathName(), "C:\\Docs\\");
    EXPECT_EQ(source.SourceType(), btFolder);
}

TEST_F(EditBackupSourceTest, ABrowsedPathSetsTheTypeFromWhatItNames) {
    std::filesystem::create_directories(host_.cRoot() / "Docs");
    std::ofstream(host_.cRoot() / "Docs" / "a.txt") << "a";
    TQvBackupSource source = LocalSource();
    TEditBackupSourceForm form(nullptr, source);
    form.ApplyBrowsedPath("C:\\Docs\\a.txt");
    EXPECT_EQ(form.cmbSourceType->currentIndex(), 1);
    EXPECT_EQ(form.lbeLocalPath->text(), "C:\\Docs\\a.txt");
    form.ApplyBrowsedPath("C:\\Docs");
    EXPECT_EQ(form.cmbSourceType->currentIndex(), 0);
}

TEST_F(EditBackupSourceTest, ATypedNetworkResourceIsCheckedUntilValid) {
    presenter_->AnswerInput(true, "nas\\share");
    presenter_->AnswerInput(true, "\\\\nas");
    presenter_->AnswerInput(true, " \\\\nas\\share\\Photos ");
    std::string path;
    EXPECT_TRUE(TEditBackupSourceForm::SelectNetworkResource(path));
    EXPECT_EQ(path, "\\\\nas\\share\\Photos");
    EXPECT_EQ(presenter_->MainTexts().size(), 5u);
    EXPECT_EQ(presenter_->Shown()[1].texts.Description,
              "Le chemin que vous avez saisi ne désigne pas une ressource réseau.");

    presenter_->AnswerInput(false, "\\\\nas\\share");
    EXPECT_FALSE(TEditBackupSourceForm::SelectNetworkResource(path));
    EXPECT_EQ(path, "");
}

TEST_F(EditBackupSourceTest, NetworkResourcePaths) {
    struct Case { const char* path; bool ok; };
    for (const auto& c : {Case{"\\\\nas\\share", true}, Case{"\\\\nas\\share\\a\\b", true},
                          Case{"\\\\nas\\share\\", true}, Case{"\\\\nas", false}, Case{"\\\\nas\\", false},
                          Case{"\\\\\\share", false}, Case{"C:\\share", false}, Case{"\\\\nas\\sh*re", false}}) {
        EXPECT_EQ(IsNetworkResourcePath(c.path), c.ok) << c.path;
    }
}

}  // namespace
}  // namespace qv::editor
