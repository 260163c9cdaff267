// The network browser: a server typed or picked, its shares listed, one
// chosen as "\\serveur\partage".
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/network_browsing.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {
class TBackgroundReads;
}

namespace qv::editor {

// The listing runs on a worker thread: a server that does not answer holds
// only the listing (until the session's time-out), and only the latest
// listing asked for is shown. A server that refuses the credentials at hand
// gets them asked once per listing, in the network authentication dialog.
// The path box can also be typed in; on "OK" it must name a share.
class TNetworkBrowserDialog : public QDialog {
    Q_OBJECT
public:
    // AStartPath: a network path whose server is listed at once; the
    // credentials are those the listing tries first (empty: anonymous).
    TNetworkBrowserDialog(QWidget* owner, const std::string& AStartPath, const std::string& AUserName,
                          const std::string& APassword);
    ~TNetworkBrowserDialog() override;

    // The accepted share ("" before "OK").
    const std::string& ChosenPath() const { return FChosenPath; }
    // The credentials that the last listing used: the caller's, or what the
    // user gave when the server asked.
    const std::string& UserName() const { return FUserName; }
    const std::string& Password() const { return FPassword; }
    // Whether the user gave credentials in this browser.
    bool CredentialsAsked() const { return FCredentialsGiven; }

    // Lists the shares of the server in the server box.
    void ListShares();

private:
    // The controls, named after these members (tests find them by name).
    QComboBox* cbServer = nullptr;
    QPushButton* btnListShares = nullptr;
    QListWidget* lvShares = nullptr;
    QLabel* lblStatus = nullptr;
    QLineEdit* edtPath = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Adds the servers not yet in the server box.
    void AddServers(const std::vector<std::string>& AServers);
    void StartListing(const std::string& AServer, bool AMayAskCredentials);
    void ShowListing(const std::string& AServer, const TServerShares& AResult, bool AMayAskCredentials);
    void btnOKClick();

    std::string FChosenPath;
    std::string FUserName;
    std::string FPassword;
    bool FCredentialsGiven = false;
    std::uint64_t FListing = 0;  // the latest listing asked for
    bool FPending = false;       // it has not answered yet
    std::string FPendingServer;
    std::unique_ptr<TBackgroundReads> FReads;
};

}  // namespace qv::editor
