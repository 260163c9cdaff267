/*
 * Implements the editor's shared dialog helpers: finding a dialog's owner and native window,
 * turning a system shell dialog's result into chosen, cancelled or "show our own", drawing a
 * dotted focus frame on buttons and item views, and small builders that name, label and lay out
 * controls. Each paint override calls the base class first and draws the frame afterwards, so the
 * frame lands on top of what the style drew. SelectFolder tries the system's folder picker and
 * opens the editor's own browser only when the system reports none.
 */
#include "editor/dialog_parts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "editor/edit_backup_source_form.h"
#include "platform/drives.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

QWidget* DialogOwner() {
    return QApplication::activeWindow();
}

// A queued call on the application object returns at once. The function runs later on the thread
// that owns qApp, when its event loop reaches it.
void PostToWindowThread(std::function<void()> AAnswer) {
    QMetaObject::invokeMethod(qApp, std::move(AAnswer), Qt::QueuedConnection);
}

platform::NativeWindow NativeWindowOf(QWidget* widget) {
    // A null widget gives 0, the "no owner" handle. Otherwise the top-level window's winId is
    // asked for, which can make Qt create a native window for it.
    if (!widget) return 0;
    return static_cast<platform::NativeWindow>(widget->window()->winId());
}

// Chosen copies the path into VPath. Cancelled leaves VPath as it was. Unavailable falls out of
// the switch to nullopt, which tells the caller to show the editor's own dialog.
std::optional<bool> ShellDialogAnswer(const platform::ShellDialogResult& AResult, std::string& VPath) {
    switch (AResult.outcome) {
        case platform::ShellDialogOutcome::Chosen:
            VPath = AResult.path;
            return true;
        case platform::ShellDialogOutcome::Cancelled:
            return false;
        case platform::ShellDialogOutcome::Unavailable:
            break;
    }
    return std::nullopt;
}

namespace {

// A dotted line in the text colour, inside the edge of the rectangle.
void DrawDottedFrame(QPainter& painter, const QPalette& palette, QPalette::ColorRole role,
                     const QRect& rect) {
    // save and restore give the caller back its pen and brush. The delegate passes in the view's
    // painter, which goes on to draw other items.
    painter.save();
    painter.setPen(QPen(palette.color(role), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

}  // namespace

void DrawFocusFrame(QWidget* button) {
    // An 80x24 button gives the rectangle from (3,3) to (75,19): the frame sits 3 pixels in on the
    // top and left and 4 on the right and bottom.
    if (!button->hasFocus()) return;
    QPainter painter(button);
    DrawDottedFrame(painter, button->palette(), QPalette::ButtonText, button->rect().adjusted(3, 3, -4, -4));
}

QSize TPushButton::sizeHint() const {
    QSize hint = QPushButton::sizeHint();
    const QFontMetrics metrics(font());
    // A character on each side, and the focus frame's inset.
    int room = metrics.size(Qt::TextShowMnemonic, text()).width() + 2 * (metrics.averageCharWidth() + 4);
    if (!icon().isNull()) room += iconSize().width() + 4;
    hint.setWidth(std::max(hint.width(), room));
    return hint;
}

void TPushButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    DrawFocusFrame(this);
}

void TCommandLinkButton::paintEvent(QPaintEvent* event) {
    QCommandLinkButton::paintEvent(event);
    DrawFocusFrame(this);
}

void TFocusFrameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // The frame is drawn only when the item is being painted for a focused item view, and only on
    // that view's current index.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view || !view->hasFocus() || view->currentIndex() != index) return;
    const bool selected = option.state & QStyle::State_Selected;
    // A selected row's text is drawn in HighlightedText, so the frame takes that colour too and
    // stays visible on the selection colour.
    DrawDottedFrame(*painter, option.palette, selected ? QPalette::HighlightedText : QPalette::Text,
                    option.rect.adjusted(1, 1, -2, -2));
}

void NameControl(QWidget* control, const QString& name) {
    control->setAccessibleName(name);
    auto* combo = qobject_cast<QComboBox*>(control);
    // Only drop-down lists get the hidden label; every other control keeps just its accessible
    // name.
    if (!combo) return;
    // Qt relates a label to its buddy only when they share a parent.
    auto* label = new QLabel(name, control->parentWidget());
    label->setBuddy(control);
    label->hide();
    if (combo->lineEdit()) combo->lineEdit()->setAccessibleName(name);
}

void TabToCheckedRadio(QButtonGroup* group) {
    const auto follow = [group] {
        const QList<QAbstractButton*> buttons = group->buttons();
        QAbstractButton* stop = group->checkedButton();
        // With nothing checked, the first button of the group holds the Tab stop, so Tab can still
        // enter the group.
        if (!stop && !buttons.isEmpty()) stop = buttons.front();
        for (QAbstractButton* b : buttons) {
            const Qt::FocusPolicy policy = b->focusPolicy();
            // Only the TabFocus bit is added or removed, so click and wheel focus stay as the
            // button had them.
            b->setFocusPolicy(b == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                        : Qt::FocusPolicy(policy & ~Qt::TabFocus));
        }
    };
    // buttonToggled fires for both the button that was unchecked and the one that was checked.
    // follow reads checkedButton afresh each time, so the order of the two signals does not
    // matter.
    QObject::connect(group, &QButtonGroup::buttonToggled, group, follow);
    // Applies the rule once now, for the state the group starts in.
    follow();
}

void TabsTakeNoFocus(QTabWidget* tabs) {
    // Qt passes a focus policy on to the focus proxy, here the tab bar,
    // which must stay a Tab stop.
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->tabBar()->setFocusPolicy(Qt::TabFocus);
}

void AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    ok = new TPushButton(QStringLiteral("&OK"), dialog);
    cancel = new TPushButton(QStringLiteral("&Annuler"), dialog);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Only "&Annuler" is wired up here; the caller connects "&OK" to its own validation.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

QLineEdit* LabelledEdit(QFormLayout* form, const QString& caption, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    // "Nom d'&utilisateur :" becomes "Nom d'utilisateur": the shortcut marks and colons are
    // removed, then the spaces at the ends.
    edit->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    form->addRow(caption, edit);
    return edit;
}

void NameWidgets(std::initializer_list<std::pair<QObject*, const char*>> widgets) {
    for (const auto& [widget, name] : widgets) {
        // Null entries are skipped, so a list can name controls that a given mode never created.
        if (widget) widget->setObjectName(QLatin1String(name));
    }
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Labels draw with WindowText and editing widgets with Text, so both are set.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

bool SelectFolder(QWidget* owner, const std::string& ATitle, std::string& APath) {
    if (const auto answered =
            ShellDialogAnswer(platform::PickFolder(NativeWindowOf(owner), ATitle, APath), APath))
        return *answered;
    // The drive-aware browser in folder mode: the toolkit's file dialog
    // would show the host's folders, not the drives the program works with.
    return BrowseForFolder(owner, ATitle, APath);
}

}  // namespace qv::editor
