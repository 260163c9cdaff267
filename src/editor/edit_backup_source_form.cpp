#include "editor/edit_backup_source_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "editor/app_theme.h"
#include "editor/dialog_parts.h"
#include "platform/platform.h"
#include "services/network_resources.h"
#include "services/qv_utils.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

namespace {



void RefuseInput(const std::string& description) {
    ShowError(MakeTaskDialogsTexts("Impossible de continuer", description));
}

QLabel* Note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setContentsMargins(20, 0, 0, 6);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    label->setPalette(palette);
    return label;
}

QLineEdit* LabelledEdit(QVBoxLayout* layout, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    label->setBuddy(edit);
    edit->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
}

}  // namespace

// ---- TBrowseForItemDialog ------------------------------------------------------

TBrowseForItemDialog::TBrowseForItemDialog(QWidget* owner, const QString& ATitle, const std::string& AStartPath)
    : QDialog(owner) {
    setWindowTitle(QString::fromUtf8(kDialogTitle));
    resize(460, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ATitle, this));
    FModel = new QFileSystemModel(this);
    FModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    FModel->setRootPath(QDir::rootPath());
    tvItems = new QTreeView(this);
    tvItems->setModel(FModel);
    tvItems->setAccessibleName(QStringLiteral("Eléments"));
    for (int column = 1; column < FModel->columnCount(); ++column) tvItems->hideColumn(column);
    tvItems->header()->hide();
    layout->addWidget(tvItems, 1);
    edtPath = new QLineEdit(this);
    edtPath->setReadOnly(true);
    edtPath->setAccessibleName(QStringLiteral("Elément choisi"));
    layout->addWidget(edtPath);
    AddOkCancelRow(this, layout, btnOK, btnCancel);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(tvItems->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        edtPath->setText(SelectedHostPath());
        btnOK->setEnabled(!edtPath->text().isEmpty());
    });

    // The browser starts at the last item when it is a folder a drive holds.
    QString start = QDir::homePath();
    if (!AStartPath.empty() && platform::Platform::Get().DirectoryExists(AStartPath)) {
        const std::string host = platform::Platform::Get().ToHostPath(AStartPath);
        if (!host.empty()) start = Q(host);
    }
    const QModelIndex index = FModel->index(start);
    if (index.isValid()) {
        tvItems->setCurrentIndex(index);
        tvItems->scrollTo(index);
        tvItems->expand(index);
    }
    btnOK->setEnabled(!SelectedHostPath().isEmpty());
}

QString TBrowseForItemDialog::SelectedHostPath() const {
    const QModelIndex index = tvItems->currentIndex();
    return index.isValid() ? FModel->filePath(index) : QString();
}

bool BrowseForItem(QWidget* owner, const std::string& AStartPath, std::string& VPath) {
    TBrowseForItemDialog dialog(owner, QStringLiteral("Sélectionnez un élément à ajouter :"), AStartPath);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString host = dialog.SelectedHostPath();
    if (host.isEmpty()) return false;
    const auto windowsPath = platform::Platform::Get().ToWindowsPath(S(host));
    if (!windowsPath) {
        RefuseInput("Aucun lecteur ne contient l'élément choisi.");
        return false;
    }
    VPath = *windowsPath;
    return true;
}

bool IsNetworkResourcePath(const std::string& APath) {
    if (!IsUNCPath(APath)) return false;
    const std::string rest = APath.substr(2);
    const auto slash = rest.find('\\');
    if (slash == std::string::npos || slash == 0) return false;
    const std::string share = rest.substr(slash + 1, rest.find('\\', slash + 1) - slash - 1);
    return !share.empty() && share.find_first_of("/:*?\"<>|") == std::string::npos;
}

// ---- TEditBackupSourceForm -----------------------------------------------------

TEditBackupSourceForm::TEditBackupSourceForm(QWidget* owner, TQvBackupSource& ASource)
    : QDialog(owner), FBackupSource(ASource), FIsNetworkSource(IsUNCPath(ASource.PathName())) {
    setFixedSize(394, 453);
    auto* layout = new QVBoxLayout(this);
    // Narrow margins: the fixed width must hold the longest caption.
    layout->setContentsMargins(6, 6, 6, 6);
    pcEditSource = new QTabWidget(this);

    tsLocalBackupSource = new QWidget(pcEditSource);
    {
        auto* v = new QVBoxLayout(tsLocalBackupSource);
        v->setContentsMargins(6, 6, 6, 6);
        lbeLocalPath = LabelledEdit(v, QStringLiteral("Chemin d'accès à la ressource :"), tsLocalBackupSource);
        btnBrowse = new QPushButton(QStringLiteral("&Parcourir"), tsLocalBackupSource);
        v->addWidget(btnBrowse, 0, Qt::AlignRight);
        v->addStretch(1);
    }
    tsNetworkBackupSource = new QWidget(pcEditSource);
    {
        auto* v = new QVBoxLayout(tsNetworkBackupSource);
        v->setContentsMargins(6, 6, 6, 6);
        lbeNetworkPath = LabelledEdit(v, QStringLiteral("Chemin d'accès à la ressource :"), tsNetworkBackupSource);
        lbeNetworkPath->setText(QStringLiteral("\\\\Serveur\\Resource"));
        btnBrowseNetwork = new QPushButton(QStringLiteral("&Parcourir"), tsNetworkBackupSource);
        v->addWidget(btnBrowseNetwork, 0, Qt::AlignRight);
        cbUseAuthentication =
            new QCheckBox(QStringLiteral("L'accès à la ressource demande une authentification"), tsNetworkBackupSource);
        v->addWidget(cbUseAuthentication);
        gbAuthent = new QGroupBox(QStringLiteral("Paramètres d'authentification"), tsNetworkBackupSource);
        auto* g = new QVBoxLayout(gbAuthent);
        lbeUsername = LabelledEdit(g, QStringLiteral("Nom d'utilisateur :"), gbAuthent);
        lbePassword = LabelledEdit(g, QStringLiteral("Mot de passe :"), gbAuthent);
        lbePassword->setEchoMode(QLineEdit::Password);
        v->addWidget(gbAuthent);
        btnTest = new QPushButton(QStringLiteral("&Tester"), tsNetworkBackupSource);
        v->addWidget(btnTest, 0, Qt::AlignRight);
        v->addStretch(1);
    }
    tsAdvanced = new QWidget(pcEditSource);
    {
        auto* v = new QVBoxLayout(tsAdvanced);
        v->setContentsMargins(6, 6, 6, 6);
        auto* label = new QLabel(QStringLiteral("Type de la ressource :"), tsAdvanced);
        cmbSourceType = new QComboBox(tsAdvanced);
        cmbSourceType->addItems({QStringLiteral("Dossier"), QStringLiteral("Fichier")});
        label->setBuddy(cmbSourceType);
        v->addWidget(label);
        v->addWidget(cmbSourceType);
        cbRecurseDirs = new QCheckBox(QStringLiteral("Sauvegarder les sous-dossiers"), tsAdvanced);
        v->addWidget(cbRecurseDirs);
        v->addWidget(Note(QStringLiteral("Dans le cas de dossiers à sauvegarder, cochez cette case si vous désirez "
                                         "que le traitement soit récursif."),
                          tsAdvanced));
        cbIncludeInSnapshot =
            new QCheckBox(QStringLiteral("Inclure le volume parent dans le cliché des données"), tsAdvanced);
        v->addWidget(cbIncludeInSnapshot);
        v->addWidget(Note(QStringLiteral("Le cliché des données ne sera réalisée que si l'utilisation de VSS a été "
                                         "activée dans les options avancées de la copie."),
                          tsAdvanced));
        cbIsCaseSensitive =
            new QCheckBox(QStringLiteral("Le répertoire ou le volume parent est sensible à la casse"), tsAdvanced);
        v->addWidget(cbIsCaseSensitive);
        v->addWidget(Note(QStringLiteral("Cochez cette case si les données sont stockées sur un système de fichiers "
                                         "où la différence minuscules/majuscules est prise en compte."),
                          tsAdvanced));
        v->addStretch(1);
    }
    pcEditSource->addTab(tsLocalBackupSource, QStringLiteral("Propriétés"));
    pcEditSource->addTab(tsNetworkBackupSource, QStringLiteral("Propriétés"));
    pcEditSource->addTab(tsAdvanced, QStringLiteral("Avancé"));
    layout->addWidget(pcEditSource, 1);

    AddOkCancelRow(this, layout, btnOK, btnCancel);
    btnOK->setDefault(true);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnBrowseNetwork, &QPushButton::clicked, this, [this] { btnBrowseNetworkClick(); });
    connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
    connect(cbUseAuthentication, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(cmbSourceType, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    LoadControls();
    UpdateControls();
}

void TEditBackupSourceForm::LoadControls() {
    pcEditSource->setTabVisible(pcEditSource->indexOf(tsLocalBackupSource), !FIsNetworkSource);
    pcEditSource->setTabVisible(pcEditSource->indexOf(tsNetworkBackupSource), FIsNetworkSource);
    if (FIsNetworkSource) {
        lbeNetworkPath->setText(Q(FBackupSource.PathName()));
        cbUseAuthentication->setChecked(FBackupSource.NeedMounting());
        if (FBackupSource.NeedMounting()) {
            lbeUsername->setText(Q(FBackupSource.NetUserName()));
            lbePassword->setText(Q(FBackupSource.NetPassword()));
        }
        cbIncludeInSnapshot->setEnabled(false);
        cbIncludeInSnapshot->setChecked(false);
        pcEditSource->setCurrentWidget(tsNetworkBackupSource);
    } else {
        lbeLocalPath->setText(Q(FBackupSource.PathName()));
        cbIncludeInSnapshot->setChecked(FBackupSource.InSnapshot());
        pcEditSource->setCurrentWidget(tsLocalBackupSource);
    }
    cbIsCaseSensitive->setChecked(FBackupSource.IsCaseSensitive());
    cbRecurseDirs->setChecked(FBackupSource.RecurseDirs());
    cmbSourceType->setCurrentIndex(FBackupSource.SourceType() == btFile ? 1 : 0);
}

void TEditBackupSourceForm::UpdateControls() {
    const bool authenticated = cbUseAuthentication->isChecked();
    lbeUsername->setEnabled(authenticated);
    lbePassword->setEnabled(authenticated);
    cbRecurseDirs->setEnabled(cmbSourceType->currentIndex() == 0);
}

void TEditBackupSourceForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetupForm(this);
}

bool TEditBackupSourceForm::ValidateInputs() {
    if (FIsNetworkSource) {
        const std::string path = S(lbeNetworkPath->text());
        if (Trim(path).empty()) {
            RefuseInput("Vous devez saisir le chemin d'accès à un élément réseau à sauvegarder.");
            return false;
        }
        if (!IsUNCPath(path)) {
            RefuseInput("Le chemin que vous avez saisi ne désigne pas une ressource réseau.");
            return false;
        }
        if (cbUseAuthentication->isChecked() && Trim(S(lbeUsername->text())).empty()) {
            RefuseInput("Vous devez entrer un nom d'utilisateur.");
            return false;
        }
        return true;
    }
    if (Trim(S(lbeLocalPath->text())).empty()) {
        RefuseInput("Vous devez saisir le chemin d'acès à un élément à sauvegarder.");
        return false;
    }
    return true;
}

void TEditBackupSourceForm::btnOKClick() {
    if (!ValidateInputs()) return;
    if (FIsNetworkSource) {
        FBackupSource.SetPathName(S(lbeNetworkPath->text()));
        FBackupSource.SetNeedMounting(cbUseAuthentication->isChecked());
        // Unticked, the disabled fields may hold stale typing: the stored
        // credentials stay as they were.
        if (cbUseAuthentication->isChecked()) {
            FBackupSource.SetNetUserName(S(lbeUsername->text()));
            FBackupSource.SetNetPassword(S(lbePassword->text()));
        }
    } else {
        FBackupSource.SetPathName(S(lbeLocalPath->text()));
        FBackupSource.SetNeedMounting(false);
    }
    FBackupSource.SetSourceType(cmbSourceType->currentIndex() == 1 ? btFile : btFolder);
    FBackupSource.SetRecurseDirs(cbRecurseDirs->isChecked());
    // A network share has no local volume to take a snapshot of.
    FBackupSource.SetInSnapshot(FIsNetworkSource ? false : cbIncludeInSnapshot->isChecked());
    FBackupSource.SetIsCaseSensitive(cbIsCaseSensitive->isChecked());
    FValidated = true;
    accept();
}

void TEditBackupSourceForm::ApplyBrowsedPath(const std::string& APath) {
    cmbSourceType->setCurrentIndex(platform::Platform::Get().FileExists(APath) ? 1 : 0);
    lbeLocalPath->setText(Q(APath));
    UpdateControls();
}

void TEditBackupSourceForm::btnBrowseClick() {
    std::string path;
    if (BrowseForItem(this, S(lbeLocalPath->text()), path)) ApplyBrowsedPath(path);
}

void TEditBackupSourceForm::btnBrowseNetworkClick() {
    std::string path;
    if (SelectNetworkResource(path)) lbeNetworkPath->setText(Q(path));
}

void TEditBackupSourceForm::btnTestClick() {
    const bool authenticated = cbUseAuthentication->isChecked();
    TestNetworkAccess(ExtractFileDrive(S(lbeNetworkPath->text())), authenticated ? S(lbeUsername->text()) : "",
                      authenticated ? S(lbePassword->text()) : "");
}

bool TEditBackupSourceForm::EditBackupSource(TQvBackupSource& ASource) {
    TEditBackupSourceForm form(DialogOwner(), ASource);
    form.exec();
    return form.FValidated;
}

bool TEditBackupSourceForm::SelectNetworkResource(std::string& AResourcePath) {
    AResourcePath.clear();
    std::string typed = "\\\\";
    for (;;) {
        if (!InputTextDialog("Saisissez le chemin d'une ressource réseau (\\\\serveur\\partage) :", typed)) return false;
        typed = Trim(typed);
        if (IsNetworkResourcePath(typed)) break;
        // The typed text comes back for correction.
        RefuseInput("Le chemin que vous avez saisi ne désigne pas une ressource réseau.");
    }
    AResourcePath = typed;
    return !AResourcePath.empty();
}

}  // namespace qv::editor
