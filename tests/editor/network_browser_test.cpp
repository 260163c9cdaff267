#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>

#include "editor/find_widget.h"
#include "editor/modal_driver.h"
#include "editor/net_auth_form.h"
#include "editor/network_browser_form.h"
#include "editor/wait_until.h"
#include "services/samba_server.h"
#include "support/silent_tcp_server.h"
#include "support/test_labels.h"
#include "support/test_support.h"

// Shares listed by a Samba server started on the build machine.
QV_TEST_FILE_LABELS(kPosixHost, kSambaServer);

namespace qv::editor {
namespace {

using test::kPassword;

class NetworkBrowser : public test::NetworkResources {
protected:
    static std::vector<std::string> Shares(TNetworkBrowserDialog& browser) {
        std::vector<std::string> shares;
        auto* list = FindWidget<QListWidget>(browser, "lvShares");
        for (int i = 0; i < list->count(); ++i) shares.push_back(list->item(i)->text().toStdString());
        return shares;
    }
    static std::string Status(TNetworkBrowserDialog& browser) {
        return FindWidget<QLabel>(browser, "lblStatus")->text().toStdString();
    }
    static void Type(TNetworkBrowserDialog& browser, const char* server) {
        FindWidget<QComboBox>(browser, "cbServer")->setEditText(QString::fromUtf8(server));
        FindWidget<QPushButton>(browser, "btnListShares")->click();
    }

    test::ScopedPresenter presenter_;
};

TEST_F(NetworkBrowser, ATypedServerShowsItsSharesAndAPickedOneIsItsPath) {
    TNetworkBrowserDialog browser(nullptr, "", "", "");
    browser.show();
    Type(browser, "\\\\127.0.0.1");
    ASSERT_TRUE(test::WaitUntil([&] { return !Shares(browser).empty(); })) << Status(browser);
    EXPECT_EQ(Shares(browser), (std::vector<std::string>{"backup", "denied", "private"}));
    EXPECT_EQ(Status(browser), "\\\\127.0.0.1 partage 3 dossiers.");
    FindWidget<QListWidget>(browser, "lvShares")->setCurrentRow(0);
    EXPECT_EQ(FindWidget<QLineEdit>(browser, "edtPath")->text().toStdString(), "\\\\127.0.0.1\\backup");
    FindWidget<QPushButton>(browser, "btnOK")->click();
    EXPECT_EQ(browser.result(), QDialog::Accepted);
    EXPECT_EQ(browser.ChosenPath(), "\\\\127.0.0.1\\backup");
    EXPECT_FALSE(browser.CredentialsAsked());
    EXPECT_TRUE(presenter_->Shown().empty());
}

// The server refuses the credentials at hand: the network authentication
// dialog asks for others, and the listing runs again with them.
TEST_F(NetworkBrowser, RefusedCredentialsAreAskedInTheAuthenticationDialog) {
    int asked = 0;
    test::ModalDriver<TNetAuthForm> driver([&](TNetAuthForm& form) {
        ++asked;
        EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeUsername")->text().toStdString(), server_->user());
        FindWidget<QLineEdit>(form, "lbePassword")->setText(QString::fromUtf8(kPassword));
        FindWidget<QPushButton>(form, "btnOK")->click();
    });
    TNetworkBrowserDialog browser(nullptr, "\\\\127.0.0.1\\private", server_->user(), "faux");
    ASSERT_TRUE(test::WaitUntil([&] { return !Shares(browser).empty(); })) << Status(browser);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(browser.CredentialsAsked());
    EXPECT_EQ(browser.UserName(), server_->user());
    EXPECT_EQ(browser.Password(), kPassword);
    EXPECT_EQ(Shares(browser), (std::vector<std::string>{"backup", "denied", "private"}));
    // Opened on a share: it is the current row, and its path stays.
    EXPECT_EQ(FindWidget<QListWidget>(browser, "lvShares")->currentRow(), 2);
    EXPECT_EQ(FindWidget<QLineEdit>(browser, "edtPath")->text().toStdString(), "\\\\127.0.0.1\\private");
}

TEST_F(NetworkBrowser, CancelledCredentialsLeaveTheRefusalShown) {
    test::ModalDriver<TNetAuthForm> driver([](TNetAuthForm& form) { form.reject(); });
    TNetworkBrowserDialog browser(nullptr, "", server_->user(), "faux");
    Type(browser, "127.0.0.1");
    ASSERT_TRUE(test::WaitUntil([&] { return Status(browser).rfind("Les partages", 0) == 0; }))
        << Status(browser);
    EXPECT_EQ(Status(browser).rfind("Les partages de \\\\127.0.0.1 n'ont pas pu être lus : ", 0), 0u);
    EXPECT_EQ(driver.Opened(), 1);
    EXPECT_TRUE(Shares(browser).empty());
    EXPECT_FALSE(browser.CredentialsAsked());
}

// The servers of mapped drives are named by a worker and join the server
// box when it answers, leaving what the user typed meanwhile as it was.
TEST_F(NetworkBrowser, AMappedDrivesServerJoinsTheListWithoutTakingTheTypedText) {
    test::TempDir nas;
    test::StagedHost host("Z: \"" + nas.path().string() + "\" type=remote unc=\\\\nas\\famille\n");
    TNetworkBrowserDialog browser(nullptr, "", "", "");
    auto* servers = FindWidget<QComboBox>(browser, "cbServer");
    servers->setEditText(QStringLiteral("serv"));
    ASSERT_TRUE(test::WaitUntil([&] { return servers->findText(QStringLiteral("nas")) >= 0; }));
    EXPECT_EQ(servers->currentText().toStdString(), "serv");
    EXPECT_EQ(servers->currentIndex(), -1);
}

// A server that accepts the connection and never answers: the listing
// waits on its worker thread while the window goes on.
TEST_F(NetworkBrowser, AServerThatDoesNotAnswerDoesNotHoldTheWindow) {
    test::SilentTcpServer server;
    ASSERT_TRUE(server.Listening());
    const test::ScopedEnv silent("QV_SMB_PORT", std::to_string(server.Port()));

    TNetworkBrowserDialog browser(nullptr, "", "", "");
    browser.show();
    Type(browser, "127.0.0.1");
    EXPECT_EQ(Status(browser), "Recherche des partages de \\\\127.0.0.1...");
    // The window still takes input while the listing waits.
    FindWidget<QLineEdit>(browser, "edtPath")->setText("\\\\127.0.0.1\\backup");
    EXPECT_TRUE(FindWidget<QPushButton>(browser, "btnOK")->isEnabled());
    // Closing the listening socket resets the waiting connection.
    server.Close();
    EXPECT_TRUE(test::WaitUntil([&] { return Status(browser).rfind("Les partages", 0) == 0; }))
        << Status(browser);
}

// Not a test: draws the browser for scripts/screenshots.sh.
QV_TEST_LABELS(NetworkBrowser, Screenshot, kScreenshotFolder);
TEST_F(NetworkBrowser, Screenshot) {
    const QString folder = QString::fromLocal8Bit(std::getenv("QV_SCREENSHOT_DIR"));
    TNetworkBrowserDialog browser(nullptr, "", "", "");
    browser.show();
    Type(browser, "127.0.0.1");
    ASSERT_TRUE(test::WaitUntil([&] { return !Shares(browser).empty(); })) << Status(browser);
    FindWidget<QListWidget>(browser, "lvShares")->setCurrentRow(0);
    FindWidget<QListWidget>(browser, "lvShares")->setFocus();
    EXPECT_TRUE(browser.grab().save(folder + "/dialog-network-browser.png"));
}

}  // namespace
}  // namespace qv::editor
