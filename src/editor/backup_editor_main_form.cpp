/*
 * Builds and runs the window that edits one backup definition. A category list on the left picks
 * one of six pages in a stack, and each page's controls mirror fields of the definition held by a
 * BackupEditSession. LoadFromFile or InitForNewBackup fills the controls through FillControls
 * while FIsLoading is set, and hands the session to the items frame. The signals connected in Wire
 * keep dependent rows shown or enabled as the user edits. Saving gathers the controls into a
 * TBackupEditValues, checks it, then asks the session to begin and commit, answering conflicts and
 * refusals with dialogs and offering a storage move when the commit asks for one;
 * FDisableDeselectControl, set through TFlagScope, keeps the list's own selection handlers out of
 * the form's changes to the category list.
 */
#include "editor/backup_editor_main_form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <mutex>

#include "editor/advanced_scheduling_editor_form.h"
#include "editor/advanced_settings_form.h"
#include "editor/app_theme.h"
#include "editor/backup_content_frame.h"
#include "editor/config_backup_filters_form.h"
#include "editor/dialog_parts.h"
#include "editor/net_auth_form.h"
#include "editor/removable_disk_options_form.h"
#include "editor/storage_move_form.h"
#include "editor/volume_events.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "services/storage_move.h"
#include "shell/task_dialogs.h"

// The images compiled into this static library must be registered by name.
static void InitEditorResources() {
    // Registers the resources named "editor". It runs at each construction, before BuildCategories
    // reads the ":/editor/" images that depend on it.
    Q_INIT_RESOURCE(editor);
}

namespace qv::editor {

namespace {

// Shown by SaveRefused when the session refuses a save because the name is already used, just
// before the name field is selected again.
constexpr const char* kNameUsed =
    "Le nom de la sauvegarde est déjà utilisé. Choisissez un autre nom, puis recommencez.";

// The room left under the last category, before the commands: part of
// that category's row, so that no empty row reaches a screen reader.
constexpr int kGapRole = Qt::UserRole + 1;
// With 16 pixels, the "Avancé" row is 46 high instead of 30, and the delegate paints only its top
// 30. The row then looks like the others, with a blank band above "Enregistrer" that still belongs
// to a category.
constexpr int kCommandsGap = 16;

// The category list shows where the keyboard is: the style draws its focus
// frame in the selection colour, which vanishes on the selected category.
class TCategoryDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the item in its rect, shortened by its gap. Then, only for the current item of a
    // focused view, it draws a dotted frame whose colour is picked so that it shows against either
    // a selected or an unselected background.
    void paint(QPainter* painter, const QStyleOptionViewItem& given,
               const QModelIndex& index) const override {
        // The given option is const, so a copy carries the trimmed rect.
        QStyleOptionViewItem option = given;
        // Only "Avancé" carries kGapRole: its 46-pixel rect becomes 46 - 16 = 30. Every other row
        // has no such data, toInt() gives 0, and the rect stays 30.
        option.rect.setHeight(option.rect.height() - index.data(kGapRole).toInt());
        QStyledItemDelegate::paint(painter, option, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // No frame when the item is painted outside an item view, when the view lacks the
        // keyboard, or for any row other than the current one.
        if (!view || !view->hasFocus() || view->currentIndex() != index) return;
        // Saved and restored so that the dotted pen and the empty brush do not carry over into the
        // painting of the next item.
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight),
                             1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // For a 160 x 30 rect at (0, 0), whose right and bottom edges are 159 and 29, the frame
        // runs from (2, 2) to (156, 26), inside the item's own highlight.
        painter->drawRect(option.rect.adjusted(2, 2, -3, -3));
        painter->restore();
    }
};

// The pages scroll inside a window of a set size, so the stack's size hints
// are those of the page shown. A plain stack asks every page, which lays
// out and measures the text of all six before the window first shows.
class TPageStack final : public QStackedWidget {
public:
    explicit TPageStack(QWidget* parent) : QStackedWidget(parent) {
        // A page change makes the layout ask for the hints again, so the window follows the page
        // now shown rather than the previous one.
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override {
        const QWidget* page = currentWidget();
        // With no current page, the stack reports an invalid size and adds nothing to the layout's
        // demands.
        return page ? page->sizeHint() : QSize();
    }
    QSize minimumSizeHint() const override {
        const QWidget* page = currentWidget();
        return page ? page->minimumSizeHint() : QSize();
    }
};

// The window is the program's frame for screen readers: a plain widget
// would be read as a filler.
QAccessibleInterface* MainFormInterface(const QString& className, QObject* object) {
    // The factory is asked for every object that gets an accessibility interface. Only an object
    // whose class name matches this form exactly gets the Window role. Returning nullptr leaves
    // every other object to Qt's other factories.
    if (object && object->isWidgetType() &&
        className == QLatin1String(TBackupEditorMainForm::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    // Not this form: another factory or Qt's default decides.
    return nullptr;
}

// Tells a screen reader what refused a save, where the focus now is.
void AnnounceRefusal(QWidget* control) {
    // A refusal with no focused widget announces nothing.
    if (!control) return;
    // The focus event comes first, so the reader names the control before the alert is raised on
    // it.
    QAccessibleEvent focus(control, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent alert(control, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// Sets a flag for its lifetime, also when an exception passes.
class TFlagScope {
public:
    // The destructor sets the flag to false rather than back to its earlier value. A scope nested
    // inside another on the same flag therefore clears it for the rest of the outer scope.
    explicit TFlagScope(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};

}  // namespace

// The order of the steps below matters. The category list comes first, so the layout can take it.
// The stack comes before the page builders, because each of them adds its page to Pages. Naming
// and wiring come last, because they dereference every control.
TBackupEditorMainForm::TBackupEditorMainForm(QWidget* parent)
    : QWidget(parent), FSession(std::make_unique<BackupEditSession>()) {
    InitEditorResources();
    // installFactory runs once per process, however many editor windows are built, so the factory
    // is never registered twice.
    static std::once_flag roleInstalled;
    std::call_once(roleInstalled, [] { QAccessible::installFactory(&MainFormInterface); });
    setObjectName(QStringLiteral("BackupEditorMainForm"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildCategories();
    layout->addWidget(CmdList);
    // Stretch 1 gives the stack all the width left once the fixed 170-pixel category list is
    // placed.
    Pages = new TPageStack(this);
    layout->addWidget(Pages, 1);
    BuildGeneralPage();
    SelectionList = new QWidget(this);
    auto* selectionLayout = new QVBoxLayout(SelectionList);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    // The items frame has no session until FillControls gives it one, and it adds no item before
    // then.
    BackupContentFrame = new TBackupContentFrame(SelectionList);
    selectionLayout->addWidget(BackupContentFrame);
    // The items page is added second, between the general and the target pages. PageOf maps
    // categories to pages by pointer, so the mapping does not rest on this order.
    Pages->addWidget(SelectionList);
    BuildTargetPage();
    BuildSchedulingPage();
    BuildFiltersPage();
    BuildAdvancedPage();
    // Every pointer listed in NameControls must already exist: a null entry would be dereferenced
    // there.
    NameControls();
    Wire();
    // Placed after the pages are built, with the style the window already has.
    PlaceOnScreen();
    // A removable target plugged in, under another letter or a letter that
    // already exists, is followed as soon as the system tells of it.
    FVolumeEvents = new TVolumeEvents(this);
    // Each system notice of volumes being added or removed refreshes the target path's drive
    // letter.
    connect(FVolumeEvents, &TVolumeEvents::VolumesChanged, this, [this] { DeviceListChanged(); });
}

TBackupEditorMainForm::~TBackupEditorMainForm() = default;

// ---- layout ---------------------------------------------------------------

void TBackupEditorMainForm::NameControls() {
    // Each control is paired with its object name. The lbl* entries name the row widget that
    // AddTextItem returned, not a label. CmdList and txtNextExec get again the names their
    // builders already gave them.
    const std::pair<QObject*, const char*> controls[] = {
        {CmdList, "CmdList"},
        {Pages, "Pages"},
        {GeneralList, "GeneralList"},
        {lbeBackupName, "lbeBackupName"},
        {rbStorageModeFolder, "rbStorageModeFolder"},
        {lblBackupFolder.row, "lblBackupFolder"},
        {edtBackupFolder, "edtBackupFolder"},
        {rbStorageModeZIP, "rbStorageModeZIP"},
        {lblArchiveFileName.row, "lblArchiveFileName"},
        {edtArchiveFileName, "edtArchiveFileName"},
        {SelectionList, "SelectionList"},
        {BackupContentFrame, "BackupContentFrame"},
        {TargetList, "TargetList"},
        {lblTarget.row, "lblTarget"},
        {edtTargetPath, "edtTargetPath"},
        {btnBrowseForTarget, "btnBrowseForTarget"},
        {btnChangeNetAuth, "btnChangeNetAuth"},
        {btnRemovableDriveOptions, "btnRemovableDriveOptions"},
        {cbEnableTimestamping, "cbEnableTimestamping"},
        {lblTimestampWhen.row, "lblTimestampWhen"},
        {cmbTimestampWhen, "cmbTimestampWhen"},
        {cbTimestampLimitNumberOfVersions, "cbTimestampLimitNumberOfVersions"},
        {lblTimestampVersionsToKeep.row, "lblTimestampVersionsToKeep"},
        {spTimestampNumberOfVersionsToKeep, "spTimestampNumberOfVersionsToKeep"},
        {cbMirror, "cbMirror"},
        {SchedulingList, "SchedulingList"},
        {cbSchdExecOnStartup, "cbSchdExecOnStartup"},
        {cbSchdExecOnShutdown, "cbSchdExecOnShutdown"},
        {cbSchdScheduleThisBackup, "cbSchdScheduleThisBackup"},
        {btnSchedulingParameters, "btnSchedulingParameters"},
        {txtNextExec, "txtNextExec"},
        {FiltersList, "FiltersList"},
        {cbBackupEmptyFiles, "cbBackupEmptyFiles"},
        {cbBackupDirectories, "cbBackupDirectories"},
        {cbBackupSystemObjects, "cbBackupSystemObjects"},
        {cbBackupHiddenObjects, "cbBackupHiddenObjects"},
        {btnCreateBackupRules, "btnCreateBackupRules"},
        {AdvancedList, "AdvancedList"},
        {rbVSSAlwaysEnable, "rbVSSAlwaysEnable"},
        {rbVSSNoSnapshot, "rbVSSNoSnapshot"},
        {rbBackupModeUseDates, "rbBackupModeUseDates"},
        {rbBackupModeUseHashs, "rbBackupModeUseHashs"},
        {cbFollowsSymLinks, "cbFollowsSymLinks"},
        {cbSendReportByEMail, "cbSendReportByEMail"},
        {btnEditPrograms, "btnEditPrograms"},
        {btnMoreAdvancedItems, "btnMoreAdvancedItems"},
    };
    // The object names are plain ASCII, so QLatin1String reads them as they stand.
    for (const auto& [control, name] : controls) control->setObjectName(QLatin1String(name));
}

void TBackupEditorMainForm::PlaceOnScreen() {
    // 584 x 511, centred; a screen with less room (a small one, or a large
    // text scale) gets a window that fits it, its title bar included, and
    // the pages scroll.
    QSize size(584, 511);
    // With no primary screen there is no area to fit or centre in, so the window keeps its 584 x
    // 511 size where it was.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(size);
        setMinimumSize(size);
        return;
    }
    const QRect area = screen->availableGeometry();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Example: an 800 x 500 work area with a 30-pixel title bar and a 2-pixel frame width (frame =
    // 4) bounds the height to 500 - 30 - 4 = 466. The window becomes 584 x 466, while a larger
    // screen leaves 584 x 511 unchanged.
    size = size.boundedTo(QSize(area.width() - frame, area.height() - titleBar - frame));
    resize(size);
    // The minimum equals the fitted size, so the user cannot shrink the window below it, and the
    // pages scroll instead.
    setMinimumSize(size);
    // For the 800 x 500 example, x = left + (800 - 584) / 2 = left + 108. std::max keeps the
    // window from starting left of the area when it is wider than the area.
    const int x = area.left() + std::max(0, (area.width() - size.width()) / 2);
    // y leaves room for the title bar. For the example, (500 - 466 - 30) / 2 = 2, so the window
    // starts 2 pixels below the area's top.
    const int y = area.top() + std::max(0, (area.height() - size.height() - titleBar) / 2);
    move(x, y);
}

void TBackupEditorMainForm::BuildCategories() {
    CmdList = new QListWidget(this);
    CmdList->setObjectName(QStringLiteral("CmdList"));
    // The 170-pixel width holds the 160-pixel rows with room for the list's frame and spacing.
    CmdList->setFixedWidth(170);
    CmdList->setAccessibleName(QStringLiteral("Catégories"));
    CmdList->setSelectionMode(QAbstractItemView::SingleSelection);
    CmdList->setSpacing(2);
    CmdList->setItemDelegate(new TCategoryDelegate(CmdList));
    // Each call appends a 160 x 30 row. The list's rows are thus the six categories in page order,
    // followed by the two commands.
    const auto category = [this](const char* caption) {
        auto* item = new QListWidgetItem(QString::fromUtf8(caption), CmdList);
        item->setSizeHint(QSize(160, 30));
        return item;
    };
    btnGeneralCategory = category("Général");
    btnBackupItemsCategory = category("Eléments sauvegardés");
    btnTargetCategory = category("Destination");
    btnSchedulingCategory = category("Planification");
    btnFiltersCategory = category("Filtres");
    btnAdvancedCategory = category("Avancé");
    btnAdvancedCategory->setData(kGapRole, kCommandsGap);
    // The hint grows by the gap the delegate trims, so the category keeps 30 painted pixels.
    btnAdvancedCategory->setSizeHint(QSize(160, 30 + kCommandsGap));
    // The commands' images are the program's own: asking the icon theme for
    // them costs a search of the theme folders at every start.
    // Each comes at twice its size too, for screens scaled to 200 %.
    // They are read as the PNG they are: a reader left to find the format
    // itself loads every image plugin, and the JPEG library with them.
    const auto image = [](const char* name) {
        QIcon icon;
        for (const char* suffix : {"", "@2x"}) {
            QImageReader reader(
                QStringLiteral(":/editor/%1%2.png").arg(QLatin1String(name), QLatin1String(suffix)), "png");
            // The reader is held to the format given above.
            reader.setAutoDetectImageFormat(false);
            icon.addPixmap(QPixmap::fromImage(reader.read()));
        }
        return icon;
    };
    btnSave = new QListWidgetItem(image("save"), QStringLiteral("Enregistrer"), CmdList);
    btnCancel = new QListWidgetItem(image("cancel"), QStringLiteral("Annuler"), CmdList);
    for (QListWidgetItem* command : {btnSave, btnCancel}) {
        // Only ItemIsEnabled: a command can be clicked but never selected, so the lit category
        // stays the one whose page is shown.
        command->setFlags(Qt::ItemIsEnabled);  // commands, not selectable
        command->setSizeHint(QSize(160, 28));
    }
    // The commands' images are drawn at 16 x 16; the @2x image serves scaled screens.
    CmdList->setIconSize(QSize(16, 16));
}

void TBackupEditorMainForm::BuildGeneralPage() {
    // The rows are appended in order. The handles kept for the folder and archive rows let
    // UpdateControls hide the one that does not fit the storage mode.
    GeneralList = new ItemList(this);
    GeneralList->AddSection(
        QStringLiteral("Nom de la tâche"),
        QStringLiteral("Le nom de la tâche sera utilisé dans le logiciel pour identifier la sauvegarde :"));
    lbeBackupName = new QLineEdit();
    lbeBackupName->setPlaceholderText(QStringLiteral("Saisissez un nom de sauvegarde"));
    GeneralList->AddTextItem(QStringLiteral("&Nom :"), lbeBackupName);
    GeneralList->AddSection(QStringLiteral("Type de stockage"));
    rbStorageModeFolder = GeneralList->AddRadio(
        QStringLiteral("Dossier de &fichiers"),
        QStringLiteral("Les fichiers sauvegardés sont placés dans un dossier Windows standard."));
    // Folder storage is the mode shown before any definition is loaded; FillControls sets the mode
    // of the loaded definition.
    rbStorageModeFolder->setChecked(true);
    edtBackupFolder = new QLineEdit();
    lblBackupFolder = GeneralList->AddTextItem(QStringLiteral("Nom du &dossier :"), edtBackupFolder);
    rbStorageModeZIP = GeneralList->AddRadio(
        QStringLiteral("Fichier &ZIP"),
        QStringLiteral("Les fichiers sauvegardés sont placés dans une archive compressée au format ZIP."));
    edtArchiveFileName = new QLineEdit();
    lblArchiveFileName =
        GeneralList->AddTextItem(QStringLiteral("Nom de l'&archive ZIP :"), edtArchiveFileName);
    // Finish is called after the last row and before the page goes on the stack, as on every page.
    GeneralList->Finish();
    Pages->addWidget(GeneralList);
}

void TBackupEditorMainForm::BuildTargetPage() {
    TargetList = new ItemList(this);
    TargetList->AddSection(QStringLiteral("Destination"));
    edtTargetPath = new QLineEdit();
    lblTarget = TargetList->AddTextItem(QStringLiteral("Dossier de &stockage :"), edtTargetPath);
    // The number passed with each button is a width in pixels, chosen to fit its caption.
    btnBrowseForTarget = TargetList->AddButton(QStringLiteral("&Parcourir..."), 100);
    btnChangeNetAuth = TargetList->AddButton(QStringLiteral("Paramètres d'au&thentification réseau"), 300);
    btnRemovableDriveOptions = TargetList->AddButton(QStringLiteral("Options des disques a&movibles"), 200);
    TargetList->AddSection(
        QStringLiteral("Horodatage"),
        QStringLiteral("Lorsque l'horodatage est activé, des sauvegardes complètes sont périodiquement "
                       "effectuées et l'ancien dossier ou archive de stockage est horodatée à la date "
                       "de la dernière exécution."));
    cbEnableTimestamping = TargetList->AddCheck(QStringLiteral("Activer l'&horodatage"));
    cmbTimestampWhen = new QComboBox();
    cmbTimestampWhen->addItems({QStringLiteral("Chaque jour"), QStringLiteral("Chaque semaine"),
                                QStringLiteral("Chaque mois"), QStringLiteral("Chaque année")});
    // Index 1, "Chaque semaine", remains whenever the loaded definition has timestamping off,
    // since FillControls then leaves the combo alone.
    cmbTimestampWhen->setCurrentIndex(1);
    lblTimestampWhen =
        TargetList->AddTextItem(QStringLiteral("&Fréquence de l'horodatage :"), cmbTimestampWhen, false);
    cbTimestampLimitNumberOfVersions =
        TargetList->AddCheck(QStringLiteral("Supprimer a&utomatiquement les anciennes archives horodatées"));
    spTimestampNumberOfVersionsToKeep = new QSpinBox();
    // 1 is the smallest count offered. "Keep none" is not a spin value: ControlValues writes 0
    // when the limit is unchecked.
    spTimestampNumberOfVersionsToKeep->setRange(1, 1000);
    spTimestampNumberOfVersionsToKeep->setValue(5);
    lblTimestampVersionsToKeep =
        TargetList->AddTextItem(QStringLiteral("&Nombre d'archives horodatées à conserver :"),
                                spTimestampNumberOfVersionsToKeep, false);
    TargetList->AddSection(QStringLiteral("Fichiers supprimés"));
    cbMirror = TargetList->AddCheck(QStringLiteral("&Répercuter les suppressions dans la sauvegarde"));
    TargetList->Finish();
    Pages->addWidget(TargetList);
}

void TBackupEditorMainForm::BuildSchedulingPage() {
    SchedulingList = new ItemList(this);
    SchedulingList->AddSection(
        QStringLiteral("Lancement automatique"),
        QStringLiteral("Le logiciel peut déclencher automatiquement l'exécution de cette "
                       "sauvegarde sans que vous ayez besoin de lancer la tâche manuellement :"));
    cbSchdExecOnStartup =
        SchedulingList->AddCheck(QStringLiteral("Exécuter la  sauvegarde à l'&ouverture de  session"));
    cbSchdExecOnShutdown =
        SchedulingList->AddCheck(QStringLiteral("Exécuter la  sauvegarde à la &fermeture de session"));
    cbSchdScheduleThisBackup =
        SchedulingList->AddCheck(QStringLiteral("Exécuter la  sauvegarde de manière &automatique :"));
    btnSchedulingParameters = SchedulingList->AddButton(QStringLiteral("&Paramètres de planification"), 180);
    // Empty until UpdateNextExecution writes the summary.
    txtNextExec = SchedulingList->AddText(QString());
    txtNextExec->setObjectName(QStringLiteral("txtNextExec"));
    // The text can be selected and copied with the mouse, but cannot be edited.
    txtNextExec->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A first name for screen readers, which UpdateNextExecution replaces with the text whenever
    // there is one.
    txtNextExec->setAccessibleName(QStringLiteral("Prochaine exécution"));
    SchedulingList->Finish();
    Pages->addWidget(SchedulingList);
}

void TBackupEditorMainForm::BuildFiltersPage() {
    FiltersList = new ItemList(this);
    FiltersList->AddSection(QStringLiteral("Filtres et exclusions"));
    cbBackupEmptyFiles = FiltersList->AddCheck(QStringLiteral("Sauvegarder les fichiers &vides"));
    cbBackupDirectories = FiltersList->AddCheck(QStringLiteral("Sauvegarder les &dossiers, même  vides"));
    cbBackupSystemObjects =
        FiltersList->AddCheck(QStringLiteral("Sauvegarder les fichiers et les dossiers &système"));
    cbBackupHiddenObjects =
        FiltersList->AddCheck(QStringLiteral("Sauvegarder les fichiers et les dossiers &cachés"));
    btnCreateBackupRules = FiltersList->AddButton(QStringLiteral("&Options avancées..."), 130);
    FiltersList->Finish();
    Pages->addWidget(FiltersList);
}

void TBackupEditorMainForm::BuildAdvancedPage() {
    AdvancedList = new ItemList(this);
    AdvancedList->AddSection(QStringLiteral("Clichés de volume (VSS)"));
    rbVSSAlwaysEnable =
        AdvancedList->AddRadio(QStringLiteral("&Toujours créer un cliché des données"),
                               QStringLiteral("Assure la sauvegarde d'un état cohérent des données et "
                                              "autorise le traitement des fichiers ouverts."));
    rbVSSNoSnapshot = AdvancedList->AddRadio(QStringLiteral("Ne pas &créer de cliché des données"),
                                             QStringLiteral("Les fichiers ouverts ne seront pas traités."));
    // No snapshot, and dates compared, are the choices before a definition is loaded.
    rbVSSNoSnapshot->setChecked(true);
    AdvancedList->AddSection(QStringLiteral("Détection des modifications"));
    rbBackupModeUseDates =
        AdvancedList->AddRadio(QStringLiteral("Vérifier la &date de dernière modification des fichiers"),
                               QStringLiteral("Compare les dates de modification des documents, rapide"));
    rbBackupModeUseHashs =
        AdvancedList->AddRadio(QStringLiteral("Calculer et vérifier la si&gnature numérique des fichiers"),
                               QStringLiteral("Utilise les hashs MD5 des documents, plus lent"));
    rbBackupModeUseDates->setChecked(true);
    AdvancedList->AddSection(QStringLiteral("Autres options de sauvegarde"));
    cbFollowsSymLinks = AdvancedList->AddCheck(QStringLiteral("Explorer les &jonctions NTFS"));
    cbSendReportByEMail =
        AdvancedList->AddCheck(QStringLiteral("Envoyer les rapports d'exécution par &e-mail"));
    btnEditPrograms = AdvancedList->AddButton(
        QStringLiteral("Exécuter des &programmes avant ou après la sauvegarde..."), 320);
    btnMoreAdvancedItems = AdvancedList->AddButton(QStringLiteral("Plus d'&options..."), 100);
    AdvancedList->Finish();
    Pages->addWidget(AdvancedList);
}

void TBackupEditorMainForm::Wire() {
    // Radios of one page share its body: each pair is its own group.
    auto* storageGroup = new QButtonGroup(this);
    storageGroup->addButton(rbStorageModeFolder);
    storageGroup->addButton(rbStorageModeZIP);
    auto* vssGroup = new QButtonGroup(this);
    vssGroup->addButton(rbVSSAlwaysEnable);
    vssGroup->addButton(rbVSSNoSnapshot);
    auto* compareGroup = new QButtonGroup(this);
    compareGroup->addButton(rbBackupModeUseDates);
    compareGroup->addButton(rbBackupModeUseHashs);

    // Mouse click dispatch: "Enregistrer" saves and closes, and "Annuler" closes through
    // closeEvent's question. A category shows its page; a row that is neither does nothing.
    connect(CmdList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item == btnSave) {
            SaveAndClose();
        } else if (item == btnCancel) {
            close();
        } else if (PageOf(item)) {
            CategoryClicked(item);
        }
    });
    connect(CmdList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Enter on a command runs it as a click would.
        if (item == btnSave || item == btnCancel) emit CmdList->itemClicked(item);
    });
    connect(CmdList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        // Keyboard navigation among the categories; the arrows stay in the
        // list rather than following the focus a page gives its first field.
        if (current && PageOf(current) && current != CurrentCategoryItem && !FDisableDeselectControl &&
            QApplication::mouseButtons() == Qt::NoButton) {
            // The page is announced by the category the arrow reached: the
            // focus does not pass through the page's field and back.
            CategoryClicked(current, !CmdList->hasFocus());
        }
    });
    // Runs after any change of selection, which includes a click on a command; the flag lets the
    // form's own clear-and-select steps pass.
    connect(CmdList, &QListWidget::itemSelectionChanged, this, [this] {
        // The current category cannot be unselected by clicking it again,
        // nor by clicking a command: the page shown keeps its category lit.
        if (FDisableDeselectControl || !CurrentCategoryItem) return;
        if (CmdList->selectedItems().isEmpty()) {
            // CategoryOf gives nullptr when no page is shown. The category last clicked is then
            // lit again.
            QListWidgetItem* shown = CategoryOf(VisiblePage());
            (shown ? shown : CurrentCategoryItem)->setSelected(true);
        }
    });
    // Escape is "Annuler" (with its question), Ctrl+S "Enregistrer".
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // close() goes through closeEvent, so Escape asks the same question as "Annuler".
    connect(escape, &QShortcut::activated, this, [this] { close(); });
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] { SaveAndClose(); });

    // textChanged also fires on setText, so a name filled by FillControls or NameForUnnamed
    // updates the derived names too.
    connect(lbeBackupName, &QLineEdit::textChanged, this, [this] { BackupNameChanged(); });
    // textEdited fires only on the user's own typing, so the flag marks a folder name the user
    // chose, never one written by BackupNameChanged.
    connect(edtBackupFolder, &QLineEdit::textEdited, this, [this] { FBackupFolderChanged = true; });
    connect(edtArchiveFileName, &QLineEdit::textEdited, this, [this] { FArchiveFileNameChanged = true; });
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(rbStorageModeFolder), static_cast<QAbstractButton*>(rbStorageModeZIP),
          static_cast<QAbstractButton*>(cbEnableTimestamping),
          static_cast<QAbstractButton*>(cbTimestampLimitNumberOfVersions)}) {
        // Switching the storage mode or the timestamping checks can show or hide rows, so each
        // toggle re-runs UpdateControls.
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    }
    // Each change of the target path can change which target buttons are offered.
    connect(edtTargetPath, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(cbSchdExecOnStartup, &QCheckBox::toggled, this, [this] { UpdateNextExecution(); });
    connect(cbSchdExecOnShutdown, &QCheckBox::toggled, this, [this] { UpdateNextExecution(); });
    // This check may open the scheduling editor, so it goes through SchedulingCheckChanged rather
    // than straight to UpdateNextExecution.
    connect(cbSchdScheduleThisBackup, &QCheckBox::toggled, this, [this] { SchedulingCheckChanged(); });
    connect(btnSchedulingParameters, &QPushButton::clicked, this, [this] {
        // The summary is redrawn only when the editor reports that it changed the scheduling.
        if (TAdvancedSchedulingEditorForm::ConfigureScheduling(FSession->Backup().Scheduling))
            UpdateNextExecution();
    });
    connect(btnBrowseForTarget, &QPushButton::clicked, this, [this] {
        // The dialog starts at the path typed so far. The field changes only when a folder was
        // chosen, and that setText runs UpdateControls through textChanged.
        std::string path = QStringToUtf8(edtTargetPath->text());
        if (SelectFolder(this, "Sélectionnez le dossier de destination :", path))
            edtTargetPath->setText(Utf8ToQString(path));
    });
    connect(btnChangeNetAuth, &QPushButton::clicked, this, [this] {
        TNetAuthForm::EditNetAuthSettings(QStringToUtf8(edtTargetPath->text()), FSession->Backup());
    });
    connect(btnRemovableDriveOptions, &QPushButton::clicked, this, [this] {
        TRemovableDiskOptionsForm::EditRemovableDiskSettings(FSession->Backup(),
                                                             QStringToUtf8(edtTargetPath->text()));
    });
    connect(btnCreateBackupRules, &QPushButton::clicked, this,
            [this] { TConfigBackupFiltersForm::EditFilters(FSession->Backup()); });
    connect(btnMoreAdvancedItems, &QPushButton::clicked, this, [this] {
        // The storage mode comes from the radio, not the definition, so the dialog follows a
        // choice not yet saved.
        TAdvancedSettingsForm::EditAdvancedSettings(FSession->Backup(),
                                                    rbStorageModeFolder->isChecked() ? smFolder : smZipFile);
    });
    // The handler only shows a message: nothing in the definition changes.
    connect(btnEditPrograms, &QPushButton::clicked, this, [] {
        ShowInformation(MakeTaskDialogsTexts("Programmes avant ou après la sauvegarde",
                                             "Le lancement de programmes avant ou après la sauvegarde se "
                                             "règle dans le gestionnaire de sauvegardes."));
    });
}

// ---- pages and categories --------------------------------------------------

QWidget* TBackupEditorMainForm::PageOf(QListWidgetItem* AItem) const {
    // Maps each category row to its page. The commands, and any other row, give nullptr, which the
    // click and current-row handlers use to tell categories apart.
    if (AItem == btnGeneralCategory) return GeneralList;
    if (AItem == btnBackupItemsCategory) return SelectionList;
    if (AItem == btnTargetCategory) return TargetList;
    if (AItem == btnSchedulingCategory) return SchedulingList;
    if (AItem == btnFiltersCategory) return FiltersList;
    if (AItem == btnAdvancedCategory) return AdvancedList;
    return nullptr;
}

QListWidgetItem* TBackupEditorMainForm::CategoryOf(QWidget* APage) const {
    // Finds the category by asking PageOf of each of the six. A page with no category, or nullptr,
    // gives nullptr.
    for (QListWidgetItem* item : {btnGeneralCategory, btnBackupItemsCategory, btnTargetCategory,
                                  btnSchedulingCategory, btnFiltersCategory, btnAdvancedCategory}) {
        if (PageOf(item) == APage) return item;
    }
    return nullptr;
}

void TBackupEditorMainForm::HideAllPages() {
    Pages->setCurrentIndex(-1);
}

QWidget* TBackupEditorMainForm::VisiblePage() const {
    return Pages->currentWidget();
}

// When ASelectCategory is set, the category list is cleared and the page's category lit, both
// under the flag, so the list's own handlers ignore those changes. The field gets focus only on
// the general and target pages, and only when it is enabled.
void TBackupEditorMainForm::ShowPage(QWidget* APage, bool ASelectCategory, bool AFocusField) {
    HideAllPages();
    if (ASelectCategory) {
        const TFlagScope updating(FDisableDeselectControl);
        // The scope ends with this block, so the flag is false again while the page changes.
        CmdList->clearSelection();
    }
    Pages->setCurrentWidget(APage);
    if (AFocusField && APage == GeneralList && lbeBackupName->isEnabled()) lbeBackupName->setFocus();
    if (AFocusField && APage == TargetList && edtTargetPath->isEnabled()) edtTargetPath->setFocus();
    if (ASelectCategory) {
        const TFlagScope updating(FDisableDeselectControl);
        if (QListWidgetItem* item = CategoryOf(APage)) {
            item->setSelected(true);
            // NoUpdate moves the current row without touching the selection just made, and the
            // flag keeps currentItemChanged from showing the page a second time.
            CmdList->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
    }
}

void TBackupEditorMainForm::ShowNameField() {
    ShowPage(GeneralList, true);
    // Focus and selection follow ShowPage, so typing at once replaces the refused name.
    lbeBackupName->setFocus();
    lbeBackupName->selectAll();
}

void TBackupEditorMainForm::SaveAndClose() {
    if (SaveToFile()) {
        // Set before close(), so closeEvent accepts without asking whether to drop the changes.
        FFinished = true;
        close();
    }
}

void TBackupEditorMainForm::CategoryClicked(QListWidgetItem* AItem, bool AFocusField) {
    // Recorded first: the selection handler falls back to this row when a click would leave
    // nothing selected.
    CurrentCategoryItem = AItem;
    {
        const TFlagScope updating(FDisableDeselectControl);
        for (int i = 0; i < CmdList->count(); ++i) {
            // Every other row is unselected, so exactly one category stays lit whichever row was
            // lit before.
            if (CmdList->item(i) != AItem) CmdList->item(i)->setSelected(false);
        }
        AItem->setSelected(true);
    }
    // The selection is already done here, so ShowPage is told not to redo it.
    ShowPage(PageOf(AItem), false, AFocusField);
}

// ---- showing and closing ---------------------------------------------------

void TBackupEditorMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // SetupForm runs at every show, not only the first.
    SetupForm(this);
    if (!FShownOnce) {
        FShownOnce = true;
        // The general page and its category are chosen only at the first show; later shows keep
        // the page the user left.
        CurrentCategoryItem = btnGeneralCategory;
        ShowPage(GeneralList, true);
    }
    UpdateControls();
    // SchedulingCheckChanged skips the summary while loading, so the summary of a loaded
    // definition is first computed here.
    UpdateNextExecution();
}

void TBackupEditorMainForm::closeEvent(QCloseEvent* event) {
    // After a completed save, or a conflict answer that closes, the window closes without the
    // question.
    if (FFinished) {
        event->accept();
        return;
    }
    const auto outcome = ShowConfirmation(
        MakeTaskDialogsTexts(
            "Quitter sans enregistrer les modifications ?",
            "Si vous quittez l'éditeur de sauvegardes, les modifications ne seront pas enregistrées. "
            "Continuer ?"),
        true);
    // Escape, "Annuler" and the title bar's close all come here, and the window stays open unless
    // the user agrees.
    if (outcome.Accepted) {
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- new, load --------------------------------------------------------------

void TBackupEditorMainForm::InitForNewBackup() {
    const TDefaultDiskLookup disk = FSession->LookUpDefaultDisk();
    bool useDefault = disk.Enabled;
    // The question is asked only when a default disk is enabled but not plugged in; with none
    // enabled, the default is not used.
    if (disk.Enabled && !disk.Connected) {
        const auto outcome = ShowChoice(
            MakeTaskDialogsTexts("Le disque de sauvegarde par défaut n'est pas connecté à l'ordinateur"),
            {"Configurer tout de même le stockage des données sur le disque de sauvegarde par défaut",
             "Choisir un autre emplacement"});
        // Answer 1 is "Choisir un autre emplacement". Any other answer keeps the default disk,
        // including 0.
        useDefault = outcome.Answer != 1;
    }
    if (useDefault) FSession->UseDefaultDisk(disk);
    // FillControls also hands the session to the items frame and lists the definition's items.
    FillControls(FSession->Backup());
    UpdateControls();
}

bool TBackupEditorMainForm::LoadFromFile(const std::string& AFilePath) {
    try {
        FSession->Load(AFilePath);
        FillControls(FSession->Backup());
        // After the fields are filled, a target whose removable disk now has another letter is
        // rewritten to that letter.
        RefreshTargetDriveLetter();
        UpdateControls();
        return true;
    } catch (const std::exception& e) {
        // Nothing works on a half-loaded definition; the caller ends the
        // program rather than show a window that would drop every edit.
        BackupContentFrame->SetSession(nullptr);
        FSession = std::make_unique<BackupEditSession>();
        ShowError(
            MakeTaskDialogsTexts(Format("Impossible de charger le fichier \"%s\"", {AFilePath}), e.what()));
        return false;
    }
}

void TBackupEditorMainForm::FillControls(TQvBackup& ABackup) {
    // While the flag is set, SchedulingCheckChanged neither opens the scheduling editor nor
    // redraws the summary. Other handlers, such as the name's, still run.
    const TFlagScope loading(FIsLoading);
    lbeBackupName->setText(Utf8ToQString(ABackup.Name()));
    rbStorageModeFolder->setChecked(ABackup.StorageMode() == smFolder);
    rbStorageModeZIP->setChecked(ABackup.StorageMode() == smZipFile);
    edtBackupFolder->setText(Utf8ToQString(ABackup.BackupFolder()));
    edtArchiveFileName->setText(Utf8ToQString(ABackup.ArchiveFileName()));
    edtTargetPath->setText(Utf8ToQString(ABackup.TargetBasePath()));
    rbVSSAlwaysEnable->setChecked(ABackup.EnableVSS());
    rbVSSNoSnapshot->setChecked(!ABackup.EnableVSS());
    rbBackupModeUseDates->setChecked(ABackup.CompareMethod() == cmFileTimes);
    rbBackupModeUseHashs->setChecked(ABackup.CompareMethod() == cmMD5Hash);
    cbFollowsSymLinks->setChecked(ABackup.FollowSymLinks());
    cbSendReportByEMail->setChecked(ABackup.ReportingOptions().Contains(roSendReportsByEMail));
    cbEnableTimestamping->setChecked(ABackup.TimeStamping());
    // The frequency and the count are read only when timestamping is on; otherwise the page keeps
    // its defaults, daily index 1 and 5 versions.
    if (ABackup.TimeStamping()) {
        cmbTimestampWhen->setCurrentIndex(ABackup.TimeStampingFullBackupWhen());
        cbTimestampLimitNumberOfVersions->setChecked(ABackup.TimeStampingMaxFoldersToKeep() > 0);
        // A limit of 0 leaves the spin box at its previous value, with the limit check off.
        if (ABackup.TimeStampingMaxFoldersToKeep() > 0)
            spTimestampNumberOfVersionsToKeep->setValue(ABackup.TimeStampingMaxFoldersToKeep());
    }
    cbMirror->setChecked(ABackup.Mirror());
    cbBackupEmptyFiles->setChecked(ABackup.BackupEmptyFiles());
    cbBackupDirectories->setChecked(ABackup.BackupDirectories());
    cbBackupSystemObjects->setChecked(ABackup.BackupSystemObjects());
    cbBackupHiddenObjects->setChecked(ABackup.BackupHiddenObjects());
    cbSchdExecOnStartup->setChecked(ABackup.SchedulingOptions().Contains(soExecOnLogon));
    cbSchdExecOnShutdown->setChecked(ABackup.SchedulingOptions().Contains(soExecOnLogoff));
    cbSchdScheduleThisBackup->setChecked(ABackup.SchedulingOptions().Contains(soAutoExec));
    // The session is set before the sources are passed, since the frame adds nothing without one.
    BackupContentFrame->SetSession(FSession.get());
    // Each source stays owned by the definition; the frame gets a raw pointer and starts no size
    // count for it.
    for (const auto& source : ABackup.Sources()) BackupContentFrame->LoadExistingBackupSource(source.get());
}

// ---- dependent controls ------------------------------------------------------

void TBackupEditorMainForm::BackupNameChanged() {
    // The session proposes a folder name, an archive name, both or neither, taking into account
    // whether the user typed either one. Only the names it returns overwrite their fields, and
    // setText does not set the edited flags.
    const TDerivedNames names = FSession->DerivedNames(QStringToUtf8(lbeBackupName->text()),
                                                       FBackupFolderChanged, FArchiveFileNameChanged);
    if (names.BackupFolder) edtBackupFolder->setText(Utf8ToQString(*names.BackupFolder));
    if (names.ArchiveFileName) edtArchiveFileName->setText(Utf8ToQString(*names.ArchiveFileName));
}

// Example: timestamping on with the limit off shows the frequency row and the limit check, and
// hides the count row.
void TBackupEditorMainForm::UpdateControls() {
    lblBackupFolder.row->setVisible(rbStorageModeFolder->isChecked());
    lblArchiveFileName.row->setVisible(rbStorageModeZIP->isChecked());
    const bool timestamping = cbEnableTimestamping->isChecked();
    cmbTimestampWhen->setEnabled(timestamping);
    lblTimestampWhen.row->setVisible(timestamping);
    cbTimestampLimitNumberOfVersions->setEnabled(timestamping);
    cbTimestampLimitNumberOfVersions->setVisible(timestamping);
    const bool limit = timestamping && cbTimestampLimitNumberOfVersions->isChecked();
    spTimestampNumberOfVersionsToKeep->setEnabled(limit);
    lblTimestampVersionsToKeep.row->setVisible(limit);
    // The net authentication and removable disk buttons are shown only when the session offers
    // them for the typed path.
    const TTargetOffers offers = BackupEditSession::TargetOffersFor(QStringToUtf8(edtTargetPath->text()));
    btnChangeNetAuth->setVisible(offers.NetAuth);
    btnRemovableDriveOptions->setVisible(offers.RemovableDiskOptions);
    const auto fixedMethod =
        BackupEditSession::FixedCompareMethod(rbStorageModeZIP->isChecked() ? smZipFile : smFolder);
    rbBackupModeUseDates->setEnabled(!fixedMethod);
    rbBackupModeUseHashs->setEnabled(!fixedMethod);
    // When the storage mode fixes a comparison method, both radios are disabled and the fixed one
    // checked. Otherwise both are enabled, and the user's choice is left as it was.
    if (fixedMethod)
        (*fixedMethod == cmMD5Hash ? rbBackupModeUseHashs : rbBackupModeUseDates)->setChecked(true);
}

void TBackupEditorMainForm::UpdateNextExecution() {
    // The parameters button is shown only while automatic execution is checked.
    btnSchedulingParameters->setVisible(cbSchdScheduleThisBackup->isChecked());
    const std::string summary =
        FSession->NextExecutionSummary(cbSchdExecOnStartup->isChecked(), cbSchdExecOnShutdown->isChecked(),
                                       cbSchdScheduleThisBackup->isChecked(), Clock::Get().NowLocal());
    // An empty summary hides the line rather than showing a bare label.
    txtNextExec->setVisible(!summary.empty());
    if (!summary.empty()) txtNextExec->setText(Utf8ToQString(Format("Prochaine exécution : %s", {summary})));
    // Its name is its text, set last so that a reader hears the new one;
    // with no text, it still says what it is.
    txtNextExec->setAccessibleName(summary.empty() ? QStringLiteral("Prochaine exécution")
                                                   : txtNextExec->text());
}

void TBackupEditorMainForm::SchedulingCheckChanged() {
    // The scheduling editor opens only when the user checks the box (not during a load) and the
    // session asks for it.
    if (!FIsLoading && cbSchdScheduleThisBackup->isChecked() && FSession->ScheduleAskedForAutoExec()) {
        if (!TAdvancedSchedulingEditorForm::ConfigureScheduling(FSession->Backup().Scheduling)) {
            // Unchecked under a signal blocker, so toggled does not re-enter this handler for the
            // undo.
            const QSignalBlocker blocker(cbSchdScheduleThisBackup);
            cbSchdScheduleThisBackup->setChecked(false);
        }
    }
    // A definition being loaded is asked about once, when the window shows.
    if (!FIsLoading) UpdateNextExecution();
}

void TBackupEditorMainForm::RefreshTargetDriveLetter() {
    // The field changes only when the session finds the target's disk under another letter; that
    // setText runs UpdateControls through textChanged.
    if (const auto moved = FSession->TargetOnCurrentLetter(QStringToUtf8(edtTargetPath->text())))
        edtTargetPath->setText(Utf8ToQString(*moved));
}

void TBackupEditorMainForm::DeviceListChanged() {
    // Called from the volume notices wired in the constructor.
    RefreshTargetDriveLetter();
}

// ---- saving --------------------------------------------------------------------

bool TBackupEditorMainForm::ValidateInputs() {
    // A missing name may be replaced before the checks; setText then updates the derived names as
    // well.
    if (const auto name = FSession->NameForUnnamed(QStringToUtf8(lbeBackupName->text())))
        lbeBackupName->setText(Utf8ToQString(*name));
    // Each problem shows its message, shows the page holding the field, gives the field focus when
    // enabled and announces the refusal.
    switch (FSession->CheckInputs(ControlValues())) {
        case TInputProblem::None:
            return true;
        case TInputProblem::NameMissing:
            ShowCannotContinue("Vous devez saisir un nom pour la sauvegarde");
            ShowPage(GeneralList, true);
            if (lbeBackupName->isEnabled()) lbeBackupName->setFocus();
            AnnounceRefusal(focusWidget());
            return false;
        case TInputProblem::NoItems:
            ShowCannotContinue("Vous devez au moins inclure un élément à sauvegarder.");
            ShowPage(SelectionList, true);
            // Typing then goes to the list of items, not to the category list
            // where it would pick another page.
            BackupContentFrame->FocusAddButton();
            AnnounceRefusal(focusWidget());
            return false;
        case TInputProblem::TargetMissing:
            ShowCannotContinue("Vous devez saisir un dossier de destination.");
            ShowPage(TargetList, true);
            if (edtTargetPath->isEnabled()) edtTargetPath->setFocus();
            AnnounceRefusal(focusWidget());
            return false;
        case TInputProblem::ArchiveNameInvalid:
            ShowCannotContinue("Vous devez saisir un chemin d'accès vers un fichier ZIP valide.");
            ShowPage(GeneralList, true);
            if (edtArchiveFileName->isEnabled()) edtArchiveFileName->setFocus();
            AnnounceRefusal(focusWidget());
            return false;
    }
    // Reached only for a value outside the listed cases.
    return false;
}

// The values come from the controls as they stand, not from the definition, so every save sees
// unsaved edits.
TBackupEditValues TBackupEditorMainForm::ControlValues() const {
    TBackupEditValues v;
    v.Name = QStringToUtf8(lbeBackupName->text());
    v.Mirror = cbMirror->isChecked();
    v.StorageMode = rbStorageModeZIP->isChecked() ? smZipFile : smFolder;
    v.BackupFolder = QStringToUtf8(edtBackupFolder->text());
    v.ArchiveFileName = QStringToUtf8(edtArchiveFileName->text());
    v.EnableVSS = rbVSSAlwaysEnable->isChecked();
    v.CompareMethod = rbBackupModeUseHashs->isChecked() ? cmMD5Hash : cmFileTimes;
    v.FollowSymLinks = cbFollowsSymLinks->isChecked();
    v.SendReportsByEMail = cbSendReportByEMail->isChecked();
    v.TargetBasePath = QStringToUtf8(edtTargetPath->text());
    v.TimeStamping = cbEnableTimestamping->isChecked();
    // The combo's index, 0 to 3, is cast to the enum.
    v.TimeStampingFullBackupWhen = static_cast<TQvTSFullBackupWhen>(cmbTimestampWhen->currentIndex());
    v.TimeStampingMaxFoldersToKeep =
        cbTimestampLimitNumberOfVersions->isChecked() ? spTimestampNumberOfVersionsToKeep->value() : 0;
    v.BackupEmptyFiles = cbBackupEmptyFiles->isChecked();
    v.BackupDirectories = cbBackupDirectories->isChecked();
    v.BackupSystemObjects = cbBackupSystemObjects->isChecked();
    v.BackupHiddenObjects = cbBackupHiddenObjects->isChecked();
    v.ExecOnLogon = cbSchdExecOnStartup->isChecked();
    v.ExecOnLogoff = cbSchdExecOnShutdown->isChecked();
    v.AutoExec = cbSchdScheduleThisBackup->isChecked();
    return v;
}

// Always returns false, so callers can return its result directly. Only a name already used moves
// focus, back to the name field.
bool TBackupEditorMainForm::SaveRefused(TSaveRefusal ARefusal) {
    switch (ARefusal) {
        case TSaveRefusal::None:
            break;
        case TSaveRefusal::NameAlreadyUsed:
            ShowCannotContinue(kNameUsed);
            ShowNameField();
            AnnounceRefusal(focusWidget());
            break;
        case TSaveRefusal::RenameFailed:
            ShowCannotContinue("Une erreur inconnue est survenue durant le renommage de la sauvegarde.");
            break;
        case TSaveRefusal::NotFound:
            ShowCannotContinue("La sauvegarde ne peut être localisée.");
            break;
    }
    return false;
}

bool TBackupEditorMainForm::AnswerSaveConflict(const TSaveConflict& AConflict,
                                               const TBackupEditValues& AValues) {
    const TSaveConflictQuestion question = BackupEditSession::ConflictQuestion(AConflict);
    const auto outcome =
        ShowChoice(MakeTaskDialogsTexts(question.Text, question.Description), question.Choices);
    const std::size_t index = static_cast<std::size_t>(outcome.Answer);
    // A negative answer, or one past the listed answers, counts as Cancel.
    const TSaveConflictAnswer answer = outcome.Answer >= 0 && index < question.Answers.size()
                                           ? question.Answers[index]
                                           : TSaveConflictAnswer::Cancel;
    const TSaveConflictStep step = FSession->AnswerConflict(AConflict, answer, AValues);
    switch (step.Next) {
        case TSaveConflictStep::TNext::KeepEditing:
            // The window stays open with the edits as they are.
            return false;
        case TSaveConflictStep::TNext::Close:
            FFinished = true;
            close();
            // Returns false after closing itself, so SaveAndClose does not close a second time.
            return false;
        case TSaveConflictStep::TNext::SaveAgain:
            if (step.NameField) lbeBackupName->setText(Utf8ToQString(*step.NameField));
            // The proposed name is written first; SaveToFile then checks the inputs again and may
            // reach another conflict.
            return SaveToFile();
    }
    return false;
}

// Validation, the session's begin step, the e-mail warning, the commit and the storage move happen
// in this order. Either step can stop on a conflict or a refusal, and any exception becomes an
// error dialog and false.
bool TBackupEditorMainForm::SaveToFile() {
    if (!ValidateInputs()) return false;
    try {
        const TBackupEditValues values = ControlValues();
        const TSaveBegin begin = FSession->SaveBegin(values);
        // In each step, a conflict is answered before a refusal is looked at.
        if (begin.Conflict.Kind != TSaveConflictKind::None) return AnswerSaveConflict(begin.Conflict, values);
        if (begin.Refusal != TSaveRefusal::None) return SaveRefused(begin.Refusal);
        if (begin.WarnEMailNotConfigured) {
            ShowWarning(MakeTaskDialogsTexts(
                "La configuration actuelle ne permet pas l'envoi des rapports par e-mail",
                "Pour pouvoir envoyer des e-mails depuis le logiciel, vous devez configurer les paramètres "
                "d'envoi "
                "dans le gestionnaire de sauvegardes."));
        }
        // The commit runs only after every check in the begin step has passed.
        const TSaveCommit commit = FSession->SaveCommit(values);
        if (commit.Conflict.Kind != TSaveConflictKind::None)
            return AnswerSaveConflict(commit.Conflict, values);
        if (commit.Refusal != TSaveRefusal::None) return SaveRefused(commit.Refusal);
        // The move is offered after the commit, and the save returns true whatever that offer
        // does.
        switch (commit.Move) {
            case TStorageMoveKind::None:
                break;
            case TStorageMoveKind::Folder:
                MoveStorageFolder(commit.MoveFrom, commit.MoveTo);
                break;
            case TStorageMoveKind::Archive:
                MoveStorageArchive(commit.MoveFrom, commit.MoveTo);
                break;
        }
        return true;
    } catch (const std::exception& e) {
        ShowError(MakeTaskDialogsTexts("Impossible d'enregistrer les paramètres de la sauvegarde", e.what()));
        return false;
    }
}

// ---- storage relocation --------------------------------------------------------------

void TBackupEditorMainForm::MoveStorageFolder(const std::string& AOldPath, const std::string& ANewPath) {
    // FMoveOptions is passed to both kinds of move, so each offer starts from what the previous
    // offer left in it.
    OfferStorageFolderMove(this, AOldPath, ANewPath, FMoveOptions);
}

void TBackupEditorMainForm::MoveStorageArchive(const std::string& AOldPath, const std::string& ANewPath) {
    OfferStorageArchiveMove(this, AOldPath, ANewPath, FMoveOptions);
}

}  // namespace qv::editor
