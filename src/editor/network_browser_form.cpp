#include "editor/network_browser_form.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "editor/app_theme.h"
#include "editor/dialog_parts.h"
#include "editor/net_auth_form.h"
#include "platform/drives.h"
#include "platform/text_encoding.h"
#include "services/background_reads.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

namespace {

// The servers a user may pick: those of the mapped network drives and those
// listed before in this run of the program.
std::vector<std::string>& ListedServers() {
    static std::vector<std::string> servers;
    return servers;
}

void AddServer(std::vector<std::string>& servers, const std::string& server) {
    for (const auto& s : servers) {
        if (text::SameTextAscii(s, server)) return;
    }
    servers.push_back(server);
}

// The servers the dialog knows without asking anything that may block: the
// start path's and those listed before in this run.
std::vector<std::string> KnownServers(const std::string& AStartPath) {
    std::vector<std::string> servers;
    if (IsUNCPath(AStartPath)) {
        if (const auto server = ServerOfTyped(AStartPath)) AddServer(servers, *server);
    }
    for (const auto& server : ListedServers()) AddServer(servers, server);
    return servers;
}

// The servers of the drives mapped to shares, read on a worker: naming a
// mapped drive's share asks the network client, which may wait on a server
// gone to sleep.
std::vector<std::string> MappedDriveServers() {
    std::vector<std::string> servers;
    for (const char letter : platform::LogicalDrives()) {
        if (platform::GetDriveType(std::string(1, letter) + ":\\") != platform::DriveType::Remote) continue;
        if (const auto unc = platform::UniversalNameOfDrive(letter)) {
            if (const auto server = ServerOfTyped(*unc)) AddServer(servers, *server);
        }
    }
    return servers;
}

}  // namespace

TNetworkBrowserDialog::TNetworkBrowserDialog(QWidget* owner, const std::string& AStartPath,
                                             const std::string& AUserName, const std::string& APassword)
    : QDialog(owner),
      FUserName(AUserName),
      FPassword(APassword),
      FReads(std::make_unique<TBackgroundReads>(PostToWindowThread)) {
    setWindowTitle(QString::fromUtf8(kDialogTitle));
    resize(460, 440);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sélectionnez une ressource réseau :"), this));

    auto* serverLabel = new QLabel(QStringLiteral("&Serveur :"), this);
    layout->addWidget(serverLabel);
    auto* serverRow = new QHBoxLayout();
    cbServer = new QComboBox(this);
    cbServer->setEditable(true);
    cbServer->setInsertPolicy(QComboBox::NoInsert);
    cbServer->lineEdit()->setPlaceholderText(QStringLiteral("serveur ou \\\\serveur"));
    serverLabel->setBuddy(cbServer);
    NameControl(cbServer, QStringLiteral("Serveur"));
    serverRow->addWidget(cbServer, 1);
    btnListShares = new TPushButton(QStringLiteral("A&fficher les partages"), this);
    serverRow->addWidget(btnListShares);
    layout->addLayout(serverRow);

    auto* sharesLabel = new QLabel(QStringLiteral("Pa&rtages :"), this);
    layout->addWidget(sharesLabel);
    lvShares = new QListWidget(this);
    lvShares->setAccessibleName(QStringLiteral("Partages"));
    lvShares->setItemDelegate(new TFocusFrameDelegate(lvShares));
    // An empty list offers nothing to choose: Tab passes it by until a
    // listing fills it.
    lvShares->setFocusPolicy(Qt::NoFocus);
    sharesLabel->setBuddy(lvShares);
    layout->addWidget(lvShares, 1);
    lblStatus = new QLabel(this);
    lblStatus->setWordWrap(true);
    lblStatus->setAccessibleName(QStringLiteral("Recherche des partages"));
    layout->addWidget(lblStatus);

    auto* pathLabel = new QLabel(QStringLiteral("&Chemin d'accès :"), this);
    edtPath = new QLineEdit(this);
    edtPath->setAccessibleName(QStringLiteral("Ressource choisie"));
    edtPath->setPlaceholderText(QStringLiteral("\\\\serveur\\partage"));
    pathLabel->setBuddy(edtPath);
    layout->addWidget(pathLabel);
    layout->addWidget(edtPath);
    AddOkCancelRow(this, layout, btnOK, btnCancel);
    btnOK->setDefault(true);

    for (const auto& server : KnownServers(AStartPath)) cbServer->addItem(Utf8ToQString(server));
    cbServer->setCurrentIndex(-1);
    FReads->Run([] { return MappedDriveServers(); },
                [this](const std::vector<std::string>& servers) { AddServers(servers); });
    if (IsNetworkResourcePath(AStartPath)) edtPath->setText(Utf8ToQString(AStartPath));

    connect(btnListShares, &QPushButton::clicked, this, [this] { ListShares(); });
    // Enter in the server box lists its shares rather than closing the
    // dialog; a server picked from the list is listed at once.
    connect(cbServer->lineEdit(), &QLineEdit::returnPressed, this, [this] { ListShares(); });
    connect(cbServer, &QComboBox::activated, this, [this] { ListShares(); });
    connect(cbServer, &QComboBox::editTextChanged, this,
            [this](const QString& text) { btnListShares->setEnabled(!text.trimmed().isEmpty()); });
    connect(lvShares, &QListWidget::currentTextChanged, this, [this](const QString& share) {
        const QString server = lvShares->property("server").toString();
        if (!share.isEmpty() && !server.isEmpty()) {
            edtPath->setText(Utf8ToQString(ShareResourcePath(QStringToUtf8(server), QStringToUtf8(share))));
        }
    });
    connect(lvShares, &QListWidget::itemActivated, this, [this] { btnOKClick(); });
    connect(edtPath, &QLineEdit::textChanged, this,
            [this] { btnOK->setEnabled(!edtPath->text().trimmed().isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    btnOK->setEnabled(!edtPath->text().trimmed().isEmpty());
    btnListShares->setEnabled(false);

    NameWidgets({{cbServer, "cbServer"},
                 {btnListShares, "btnListShares"},
                 {lvShares, "lvShares"},
                 {lblStatus, "lblStatus"},
                 {edtPath, "edtPath"},
                 {btnOK, "btnOK"},
                 {btnCancel, "btnCancel"}});

    // Opened on a share: its server's shares are listed.
    if (IsNetworkResourcePath(AStartPath)) {
        if (const auto server = ServerOfTyped(AStartPath)) {
            cbServer->setEditText(Utf8ToQString(*server));
            ListShares();
        }
    }
}

void TNetworkBrowserDialog::AddServers(const std::vector<std::string>& AServers) {
    // What the user has typed or picked meanwhile stays.
    const QString typed = cbServer->currentText();
    const int current = cbServer->currentIndex();
    for (const auto& server : AServers) {
        const QString name = Utf8ToQString(server);
        if (cbServer->findText(name, Qt::MatchFixedString) < 0) cbServer->addItem(name);
    }
    cbServer->setCurrentIndex(current);
    cbServer->setEditText(typed);
}

TNetworkBrowserDialog::~TNetworkBrowserDialog() {
    // The controls outlive this body and signal as they go (the server box
    // when it loses its completer): nothing may reach the handlers, whose
    // members are gone by then.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void TNetworkBrowserDialog::ListShares() {
    const auto server = ServerOfTyped(QStringToUtf8(cbServer->currentText()));
    if (!server) {
        ShowCannotContinue("Saisissez le nom d'un serveur, par exemple serveur ou \\\\serveur.");
        return;
    }
    // Picking a server and pressing Enter both ask; one listing is enough.
    if (FPending && text::SameTextAscii(FPendingServer, *server)) return;
    StartListing(*server, true);
}

void TNetworkBrowserDialog::StartListing(const std::string& AServer, bool AMayAskCredentials) {
    const std::uint64_t listing = ++FListing;
    FPending = true;
    FPendingServer = AServer;
    lvShares->clear();
    lvShares->setFocusPolicy(Qt::NoFocus);
    lvShares->setProperty("server", QString());
    lblStatus->setText(Utf8ToQString("Recherche des partages de \\\\" + AServer + "..."));
    lvShares->setAccessibleDescription(lblStatus->text());
    FReads->Run([AServer, user = FUserName,
                 password = FPassword] { return ListServerShares(AServer, user, password); },
                [this, listing, AServer, AMayAskCredentials](TServerShares result) {
                    // A later listing replaced this one.
                    if (listing != FListing) return;
                    FPending = false;
                    ShowListing(AServer, result, AMayAskCredentials);
                });
}

void TNetworkBrowserDialog::ShowListing(const std::string& AServer, const TServerShares& AResult,
                                        bool AMayAskCredentials) {
    if (AResult.Code != 0 && SharesNeedCredentials(AResult.Code) && AMayAskCredentials) {
        std::string user = FUserName;
        std::string password = FPassword;
        if (TNetAuthForm::AskCredentials(this, "\\\\" + AServer, user, password)) {
            FUserName = user;
            FPassword = password;
            FCredentialsGiven = true;
            StartListing(AServer, false);
            return;
        }
    }
    lblStatus->setText(Utf8ToQString(SharesListingText(AServer, AResult)));
    lvShares->setAccessibleDescription(lblStatus->text());
    if (AResult.Code != 0) return;
    AddServer(ListedServers(), AServer);
    lvShares->setProperty("server", Utf8ToQString(AServer));
    for (const auto& share : AResult.Shares) lvShares->addItem(Utf8ToQString(share));
    if (lvShares->count() > 0) lvShares->setFocusPolicy(Qt::StrongFocus);
    // The share in the path box, when it is one of these, is the list's
    // current row.
    const std::string typed = Trim(QStringToUtf8(edtPath->text()));
    for (int i = 0; i < lvShares->count(); ++i) {
        if (text::SameTextAscii(ShareResourcePath(AServer, QStringToUtf8(lvShares->item(i)->text())),
                                typed)) {
            lvShares->setCurrentRow(i);
        }
    }
}

void TNetworkBrowserDialog::btnOKClick() {
    const std::string typed = Trim(QStringToUtf8(edtPath->text()));
    if (!IsNetworkResourcePath(typed)) {
        // The typed text stays for correction.
        ShowCannotContinue("Le chemin que vous avez saisi ne désigne pas une ressource réseau.");
        return;
    }
    FChosenPath = typed;
    accept();
}

}  // namespace qv::editor
