#include "editor/backup_content_frame.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "services/qv_utils.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TBackupContentFrame::TBackupContentFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    pnTop = new QLabel(QStringLiteral("Sélectionnez ou faites glisser les éléments à sauvegarder :"), this);
    pnTop->setFixedHeight(25);
    layout->addWidget(pnTop);
    ItemsToBackupTree = new QTreeWidget(this);
    ItemsToBackupTree->setColumnCount(2);
    ItemsToBackupTree->setHeaderLabels({QStringLiteral("Chemin d'accès :"), QStringLiteral("Sous-dossiers :")});
    ItemsToBackupTree->setColumnWidth(0, 310);
    ItemsToBackupTree->setColumnWidth(1, 80);
    ItemsToBackupTree->setRootIsDecorated(false);
    ItemsToBackupTree->setAccessibleName(QStringLiteral("Eléments sauvegardés"));
    layout->addWidget(ItemsToBackupTree, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    btnEdit = new QPushButton(QStringLiteral("&Editer"), this);
    btnDelete = new QPushButton(QStringLiteral("&Supprimer"), this);
    btnAdd = new QPushButton(QStringLiteral("&Ajouter..."), this);
    bottom->addWidget(btnEdit);
    bottom->addWidget(btnDelete);
    bottom->addWidget(btnAdd);
    layout->addLayout(bottom);
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddExecute(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteExecute(); });
    connect(btnEdit, &QPushButton::clicked, this, [] {
        ShowInformation(MakeTaskDialogsTexts("Edition des éléments : pas encore disponible",
                                             "L'éditeur des propriétés d'un élément arrive dans une prochaine version."));
    });
    connect(ItemsToBackupTree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

void TBackupContentFrame::AppendNode(TQvBackupSource* source, bool existing) {
    auto* node = new QTreeWidgetItem(ItemsToBackupTree);
    node->setText(0, Q(source->DisplayName()));
    node->setText(1, source->SourceType() == btFolder ? (source->RecurseDirs() ? "Oui" : "Non") : "");
    node->setToolTip(0, Q(source->PathName()));
    node->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(source)));
    if (!existing) {
        QFont bold = node->font(0);
        bold.setBold(true);
        node->setFont(0, bold);
    }
    UpdateActions();
}

void TBackupContentFrame::LoadExistingBackupSource(TQvBackupSource* ASource) { AppendNode(ASource, true); }

void TBackupContentFrame::AddFolder(const std::string& APath) {
    if (!FBackup) return;
    for (const auto& s : FBackup->Sources()) {
        if (s->SourceType() == btFolder &&
            text::SameTextAscii(IncludeTrailingBackslash(s->PathName()), IncludeTrailingBackslash(APath))) {
            ShowError(MakeTaskDialogsTexts("Impossible de continuer", "Cet élément est déjà sauvegardé."));
            return;
        }
    }
    auto source = std::make_unique<TQvBackupSource>();
    source->SetSourceType(btFolder);
    source->SetPathName(IncludeTrailingBackslash(APath));
    source->SetRecurseDirs(true);
    source->SetInSnapshot(!IsUNCPath(APath));
    TQvBackupSource* raw = source.get();
    FBackup->Sources().push_back(std::move(source));
    AppendNode(raw, false);
}

void TBackupContentFrame::AddExecute() {
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Sélectionnez un élément à ajouter :"));
    if (chosen.isEmpty()) return;
    const auto windowsPath = platform::Platform::Get().ToWindowsPath(chosen.toStdString());
    if (!windowsPath) {
        ShowError(MakeTaskDialogsTexts("Impossible de continuer", "Aucun lecteur ne contient le dossier choisi."));
        return;
    }
    AddFolder(*windowsPath);
}

void TBackupContentFrame::DeleteExecute() {
    QTreeWidgetItem* node = ItemsToBackupTree->currentItem();
    if (!node || !FBackup) return;
    auto* source = reinterpret_cast<TQvBackupSource*>(node->data(0, Qt::UserRole).value<quintptr>());
    auto& sources = FBackup->Sources();
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        if (it->get() == source) {
            sources.erase(it);
            break;
        }
    }
    delete node;
    UpdateActions();
}

void TBackupContentFrame::UpdateActions() {
    const bool selected = ItemsToBackupTree->currentItem() != nullptr;
    btnEdit->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

}  // namespace qv::editor
