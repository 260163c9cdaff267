// What a screen-reader user and a keyboard-only user meet in one window,
// read through the window's QAccessibleInterface tree (what Qt hands to
// AT-SPI and UI Automation) and by pressing Tab as they would. Each fault
// names the window, the control (its objectName) and what is wrong.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qv::editor::a11y {

enum class Fault {
    Unnamed,             // focusable or actionable, and no name reaches the reader
    ValueOnly,           // an input announced by its value alone
    FocusableContainer,  // a container that takes the focus yet is no control
    WrongRole,           // the role does not say what the control is
    Untied,              // a field named like a label it is not tied to
    ValueMismatch,       // the value exposed is not the value shown
    NoteNotDescribed,    // the note under a control is not its description
    NoMnemonic,          // a check box, radio button, button or field label without an Alt+letter
    DuplicateMnemonic,   // one Alt+letter for two controls shown together
    NotReached,          // a control that Tab never reaches
    Trap,                // Tab stays on the control, or never comes back to where it began
    OutOfOrder,          // Tab goes against the reading order
    NoVisibleFocus,      // the control looks the same with and without the focus
    HiddenReachable,     // a hidden page that the keyboard or the reader still reaches
};

inline const char* FaultName(Fault f) {
    switch (f) {
        case Fault::Unnamed:
            return "unnamed";
        case Fault::ValueOnly:
            return "announced by its value only";
        case Fault::FocusableContainer:
            return "focusable container";
        case Fault::WrongRole:
            return "wrong role";
        case Fault::Untied:
            return "not tied to its label";
        case Fault::ValueMismatch:
            return "value exposed is not the value shown";
        case Fault::NoteNotDescribed:
            return "note under it is not its description";
        case Fault::NoMnemonic:
            return "no Alt+letter";
        case Fault::DuplicateMnemonic:
            return "duplicate Alt+letter";
        case Fault::NotReached:
            return "not reached by Tab";
        case Fault::Trap:
            return "focus trap";
        case Fault::OutOfOrder:
            return "Tab against the reading order";
        case Fault::NoVisibleFocus:
            return "no visible focus";
        case Fault::HiddenReachable:
            return "hidden page reachable";
    }
    return "?";
}

struct Finding {
    std::string window;
    std::string control;
    Fault fault;
    std::string detail;
    // "window|control|fault", the form of the list of known faults.
    std::string Key() const { return window + "|" + control + "|" + FaultName(fault); }
    std::string Text() const {
        return window + ": " + control + ": " + FaultName(fault) +
               (detail.empty() ? "" : " (" + detail + ")");
    }
};

struct Counts {
    int focusable = 0;   // focusable objects of the trees
    int unnamed = 0;     // of which unnamed or announced by their value only
    int fields = 0;      // input fields
    int unlabelled = 0;  // of which not tied to a label or named like one they are not tied to
    int duplicateMnemonics = 0;
    int tabMoves = 0;
    int tabMovesWithoutFocus = 0;
    Counts& operator+=(const Counts& o) {
        focusable += o.focusable;
        unnamed += o.unnamed;
        fields += o.fields;
        unlabelled += o.unlabelled;
        duplicateMnemonics += o.duplicateMnemonics;
        tabMoves += o.tabMoves;
        tabMovesWithoutFocus += o.tabMovesWithoutFocus;
        return *this;
    }
};

// A label's text as a name: without its "&" marks, its closing colon and
// its spaces.
inline QString AsName(QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

// The letter of a caption's "&", or 0.
inline QChar MnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

inline std::string Str(const QString& s) {
    return s.toStdString();
}

// How a finding names a control: its objectName, else its kind and text
// inside the nearest named ancestor.
inline std::string Who(const QObject* o) {
    if (!o) return "?";
    if (!o->objectName().isEmpty()) return Str(o->objectName());
    QString text = o->property("text").toString();
    if (text.isEmpty()) text = o->property("title").toString();
    std::string who = o->metaObject()->className();
    if (!text.isEmpty()) who += " \"" + Str(AsName(text)) + "\"";
    for (const QObject* p = o->parent(); p; p = p->parent()) {
        if (!p->objectName().isEmpty()) return who + " in " + Str(p->objectName());
    }
    return who;
}

inline bool IsAncestor(QAccessibleInterface* maybe, QAccessibleInterface* of) {
    for (QAccessibleInterface* p = of->parent(); p; p = p->parent()) {
        if (p == maybe || (p->object() && p->object() == maybe->object())) return true;
    }
    return false;
}

// The objects that label an object, as Orca takes them: LabelledBy on
// AT-SPI, without those that hold it (Qt relates the controls of a titled
// group box to the box, which Orca leaves aside).
inline QList<QAccessibleInterface*> LabelsOf(QAccessibleInterface* iface) {
    QList<QAccessibleInterface*> labels;
    for (const auto& [label, relation] : iface->relations(QAccessible::Label)) {
        if (label && label->isValid() && !IsAncestor(label, iface)) labels << label;
    }
    return labels;
}

// The name a screen reader speaks for an object: the objects that label it,
// else its own name. On Linux a combo box's own name is its current text,
// so only a label names it there.
inline QString SpokenName(QAccessibleInterface* iface) {
    QStringList labels;
    for (QAccessibleInterface* label : LabelsOf(iface)) labels << label->text(QAccessible::Name);
    const QString joined = AsName(labels.join(QLatin1Char(' ')));
    return joined.isEmpty() ? iface->text(QAccessible::Name).trimmed() : joined;
}

inline bool IsField(QAccessible::Role role) {
    return role == QAccessible::EditableText || role == QAccessible::ComboBox || role == QAccessible::SpinBox;
}

// The role each kind of widget must have.
inline bool ExpectedRole(const QWidget* w, QAccessible::Role& role) {
    if (w->isWindow()) {
        role = qobject_cast<const QDialog*>(w) ? QAccessible::Dialog : QAccessible::Window;
        return true;
    }
    const std::pair<const char*, QAccessible::Role> table[] = {
        {"QCheckBox", QAccessible::CheckBox},
        {"QRadioButton", QAccessible::RadioButton},
        {"QPushButton", QAccessible::Button},
        {"QLineEdit", QAccessible::EditableText},
        {"QPlainTextEdit", QAccessible::EditableText},
        {"QComboBox", QAccessible::ComboBox},
        {"QAbstractSpinBox", QAccessible::SpinBox},
        {"QTabBar", QAccessible::PageTabList},
        {"QTreeView", QAccessible::Tree},
        {"QListView", QAccessible::List},
        {"QGroupBox", QAccessible::Grouping},
        {"QProgressBar", QAccessible::ProgressBar},
    };
    for (const auto& [cls, r] : table) {
        if (w->inherits(cls)) {
            role = r;
            return true;
        }
    }
    return false;
}

class Audit {
public:
    Audit(std::string window, QWidget* top) : window_(std::move(window)), top_(top) {}

    const std::vector<Finding>& Findings() const { return findings_; }
    const Counts& Count() const { return counts_; }

    // Names, roles, values and labels of every object of the window, pages
    // not shown included.
    void CheckTree() {
        Walk(QAccessible::queryAccessibleInterface(top_), 0);
        CheckTabBars();
    }

    // What is shown now: mnemonics, notes, the Tab chain and its focus.
    // The window must be shown; `state` says which page or tab.
    void CheckShown(const std::string& state) {
        Activate();
        CheckMnemonics(state);
        CheckNotes();
        CheckTabChain(state);
    }

    // Ctrl+Tab through each tab widget: only tabs shown may open.
    void CheckCtrlTab() {
        Activate();
        for (QTabWidget* tabs : top_->findChildren<QTabWidget*>()) {
            const int start = tabs->currentIndex();
            for (int i = 0; i < 2 * tabs->count(); ++i) {
                QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
                const int at = tabs->currentIndex();
                if (at >= 0 && !tabs->isTabVisible(at)) {
                    Add(tabs->widget(at), Fault::HiddenReachable, "opened by Ctrl+Tab");
                    break;
                }
            }
            tabs->setCurrentIndex(start);
        }
    }

private:
    void Add(const QObject* o, Fault f, const std::string& detail = {}) { Add(Who(o), f, detail); }
    void Add(const std::string& who, Fault f, const std::string& detail = {}) {
        for (const Finding& g : findings_) {
            if (g.control == who && g.fault == f) return;  // once per control and fault
        }
        findings_.push_back({window_, who, f, detail});
    }

    void Activate() {
        top_->show();
        QApplication::setActiveWindow(top_);
        (void)QTest::qWaitForWindowActive(top_);
        QApplication::processEvents();
    }

    // ---- the tree

    void Walk(QAccessibleInterface* iface, int depth) {
        if (!iface || !iface->isValid() || depth > 40) return;
        Visit(iface);
        const int n = iface->childCount();
        for (int i = 0; i < n; ++i) Walk(iface->child(i), depth + 1);
    }

    std::string WhoIs(QAccessibleInterface* iface) {
        if (iface->object()) return Who(iface->object());
        // An item of a view, a tab of a tab bar: its parent and its place.
        QAccessibleInterface* parent = iface->parent();
        const std::string owner = parent && parent->object() ? Who(parent->object()) : "?";
        const int index = parent ? parent->indexOfChild(iface) : -1;
        return owner + "[" + std::to_string(index) + "]";
    }

    void Visit(QAccessibleInterface* iface) {
        const QAccessible::State state = iface->state();
        const QAccessible::Role role = iface->role();
        auto* w = qobject_cast<QWidget*>(iface->object());
        const QAccessibleActionInterface* actions = iface->actionInterface();
        const bool actionable = actions && !actions->actionNames().isEmpty();
        const bool focusable = state.focusable;
        // The list a drop-down list pops up is a window of its own, read
        // when it opens.
        const bool control = (focusable || actionable) && w != top_ && (!w || w->window() == top_);

        if (w) {
            QAccessible::Role expected;
            if (ExpectedRole(w, expected) && role != expected) {
                Add(w, Fault::WrongRole,
                    "role " + std::to_string(role) + ", expected " + std::to_string(expected));
            }
        }
        if (!control) return;
        if (focusable) ++counts_.focusable;

        const bool container = role == QAccessible::Client || role == QAccessible::Pane ||
                               role == QAccessible::Grouping || role == QAccessible::NoRole;
        if (w && focusable && container) {
            Add(w, Fault::FocusableContainer, "role " + std::to_string(role));
        }

        const QString name = SpokenName(iface);
        const QString value = iface->text(QAccessible::Value);
        const bool hasLabel = !LabelsOf(iface).isEmpty();
        if (name.isEmpty()) {
            ++counts_.unnamed;
            Add(WhoIs(iface), Fault::Unnamed);
        } else if (IsField(role) && !hasLabel && !value.isEmpty() && name == value.trimmed()) {
            ++counts_.unnamed;
            Add(WhoIs(iface), Fault::ValueOnly, "\"" + Str(value) + "\"");
        }

        if (w && IsField(role)) {
            ++counts_.fields;
            CheckLabel(w, hasLabel);
        }
        if (w) CheckValue(iface, w);
    }

    void CheckLabel(QWidget* field, bool hasLabel) {
        bool untied = false;
        for (QLabel* label : top_->findChildren<QLabel*>()) {
            if (label->buddy() == field && !hasLabel) {
                untied = true;
                Add(field, Fault::Untied, "its label is not beside it");
            }
            if (label->buddy() == field || label->text().isEmpty()) continue;
            const bool sameBox = label->parentWidget() == field->parentWidget();
            const QString own = AsName(field->accessibleName());
            if (sameBox && !own.isEmpty() && AsName(label->text()).compare(own, Qt::CaseInsensitive) == 0 &&
                !hasLabel) {
                untied = true;
                Add(field, Fault::Untied, "label \"" + Str(label->text()) + "\"");
            }
        }
        if (untied) ++counts_.unlabelled;
    }

    void CheckValue(QAccessibleInterface* iface, QWidget* w) {
        auto* spin = qobject_cast<QAbstractSpinBox*>(w);
        if (!spin) return;
        if (iface->text(QAccessible::Value) != spin->text()) {
            Add(w, Fault::ValueMismatch,
                "shows \"" + Str(spin->text()) + "\", reads \"" + Str(iface->text(QAccessible::Value)) +
                    "\"");
        }
        QAccessibleValueInterface* value = iface->valueInterface();
        if (!value) return;
        QString shown = spin->text();
        shown.remove(QLocale().groupSeparator()).remove(QChar(0x00A0)).remove(QChar(0x202F)).remove(' ');
        bool ok = false;
        const double number = QLocale().toDouble(shown, &ok);
        const double exposed = value->currentValue().toDouble();
        if (!ok || number != exposed) {
            Add(w, Fault::ValueMismatch,
                "shows \"" + Str(spin->text()) + "\", exposes " + std::to_string(exposed));
        }
    }

    // A hidden tab still listed by its tab bar is announced as a tab.
    void CheckTabBars() {
        for (QTabBar* bar : top_->findChildren<QTabBar*>()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
            if (!iface) continue;
            for (int i = 0; i < bar->count(); ++i) {
                if (bar->isTabVisible(i)) continue;
                if (iface->childCount() > i) {
                    Add(Who(bar) + "[" + std::to_string(i) + "]", Fault::HiddenReachable,
                        "hidden tab \"" + Str(bar->tabText(i)) + "\" announced as a tab");
                }
            }
        }
    }

    // ---- what is shown

    static bool Shown(const QWidget* w, const QWidget* top) {
        return w->isVisibleTo(top) && top->isVisible();
    }

    void CheckMnemonics(const std::string& state) {
        std::map<QChar, std::vector<std::string>> owners;
        const auto note = [&](const QString& text, const std::string& who) {
            const QChar c = MnemonicOf(text);
            if (!c.isNull()) owners[c].push_back(who);
        };
        for (QWidget* w : top_->findChildren<QWidget*>()) {
            if (!Shown(w, top_) || w->window() != top_) continue;
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                if (qobject_cast<QCommandLinkButton*>(button)) continue;  // links go by Tab and arrows
                if (MnemonicOf(button->text()).isNull()) Add(button, Fault::NoMnemonic);
                note(button->text(), Who(button));
            } else if (auto* label = qobject_cast<QLabel*>(w)) {
                QWidget* buddy = label->buddy();
                if (!buddy || !Shown(buddy, top_)) continue;
                // A label shown as plain text (a prompt given by the caller)
                // shows "&" as it is and can have no Alt+letter.
                if (MnemonicOf(label->text()).isNull() && label->textFormat() != Qt::PlainText)
                    Add(buddy, Fault::NoMnemonic, "its label has none");
                note(label->text(), Who(buddy));
            } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
                note(group->title(), Who(group));
            } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < bar->count(); ++i) {
                    if (bar->isTabVisible(i))
                        note(bar->tabText(i), Who(bar) + " tab " + Str(bar->tabText(i)));
                }
            }
        }
        for (const auto& [letter, who] : owners) {
            if (who.size() < 2) continue;
            ++counts_.duplicateMnemonics;
            std::string list;
            for (const auto& o : who) list += (list.empty() ? "" : ", ") + o;
            Add(who.front() + " / " + who.back(), Fault::DuplicateMnemonic,
                "Alt+" + Str(QString(letter)) + " on " + state + ": " + list);
        }
    }

    // A wrapped text right under a control explains it: a reader gets it as
    // that control's description.
    void CheckNotes() {
        const auto inTop = [&](const QWidget* w) { return QRect(w->mapTo(top_, QPoint(0, 0)), w->size()); };
        for (QLabel* note : top_->findChildren<QLabel*>()) {
            if (!Shown(note, top_) || !note->wordWrap() || note->text().trimmed().isEmpty()) continue;
            if (note->buddy() && !qobject_cast<QAbstractButton*>(note->buddy())) continue;  // a field's label
            if (note->font().pointSizeF() > note->parentWidget()->font().pointSizeF() + 0.5)
                continue;  // a heading
            const QRect n = inTop(note);
            const int gap = note->fontMetrics().lineSpacing() * 3 / 2;
            QWidget* above = nullptr;
            for (QWidget* w : note->parentWidget()->findChildren<QWidget*>()) {
                const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                     qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                                     qobject_cast<QPlainTextEdit*>(w);
                if (!control || !Shown(w, top_) || w->parentWidget()->inherits("QAbstractSpinBox") ||
                    w->parentWidget()->inherits("QComboBox"))
                    continue;
                const QRect r = inTop(w);
                const bool overlaps = r.left() < n.right() && n.left() < r.right();
                if (overlaps && r.bottom() <= n.top() + 2 && n.top() - r.bottom() <= gap &&
                    (!above || r.bottom() > inTop(above).bottom()))
                    above = w;
            }
            if (!above) continue;
            const QString text = note->text().simplified();
            bool described = false;
            for (QWidget* w : top_->findChildren<QWidget*>()) {
                if (w->accessibleDescription().simplified().contains(text)) described = true;
            }
            if (!described) Add(above, Fault::NoteNotDescribed, "\"" + Str(text.left(40)) + "...\"");
        }
    }

    // The control a focused widget belongs to (the edit inside a spin box or
    // an editable combo box is that box).
    static QWidget* ControlOf(QWidget* w) {
        if (!w) return nullptr;
        if (QWidget* p = w->parentWidget()) {
            if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p)) return p;
        }
        return w;
    }

    // The radio button of an exclusive group that Tab must stop at: the
    // checked one (the arrows move among the others), else the first.
    static QAbstractButton* GroupStop(QRadioButton* radio) {
        QList<QAbstractButton*> buttons;
        if (QButtonGroup* group = radio->group()) {
            if (!group->exclusive()) return radio;
            buttons = group->buttons();
        } else if (radio->autoExclusive() && radio->parentWidget()) {
            for (QRadioButton* r :
                 radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                if (r->autoExclusive() && !r->group()) buttons << r;
        } else {
            return radio;
        }
        QAbstractButton* first = nullptr;
        for (QAbstractButton* b : buttons) {
            if (!b->isVisible() || !b->isEnabled()) continue;
            if (b->isChecked()) return b;
            if (!first) first = b;
        }
        return first ? first : radio;
    }

    std::vector<QWidget*> TabStops() const {
        std::vector<QWidget*> stops;
        for (QWidget* w : top_->findChildren<QWidget*>()) {
            if (w->window() != top_ || !Shown(w, top_) || !w->isEnabled()) continue;
            // Qt moves the Tab stop of a radio group to the button focused
            // last; the stop that counts is the checked button.
            if (auto* radio = qobject_cast<QRadioButton*>(w)) {
                if (GroupStop(radio) != radio) continue;
            } else if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy()) {
                continue;
            }
            QWidget* c = ControlOf(w);
            if (std::find(stops.begin(), stops.end(), c) == stops.end()) stops.push_back(c);
        }
        return stops;
    }

    QRect InTop(const QWidget* w) const { return QRect(w->mapTo(top_, QPoint(0, 0)), w->size()); }

    // Pixels of the control and its margin that change when it takes the
    // focus, counted where the change is one a reader of the screen sees.
    int FocusPixels(QWidget* focused) {
        const QImage with = top_->grab().toImage();
        // QV_A11Y_SHOTS=FOLDER keeps what each Tab stop looks like.
        if (const char* shots = std::getenv("QV_A11Y_SHOTS")) {
            QString file = QString::fromStdString(window_ + "-" + Who(ControlOf(focused)));
            file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("_"));
            with.save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + file + QStringLiteral(".png"));
        }
        focused->clearFocus();
        QApplication::processEvents();
        const QImage without = top_->grab().toImage();
        focused->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const qreal ratio = with.devicePixelRatio();
        const QRect area = InTop(ControlOf(focused)).adjusted(-3, -3, 3, 3).intersected(top_->rect());
        const QRect pixels(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
                           QSize(int(area.width() * ratio), int(area.height() * ratio)));
        int changed = 0;
        for (int y = pixels.top(); y <= pixels.bottom() && y < with.height(); ++y) {
            for (int x = pixels.left(); x <= pixels.right() && x < with.width(); ++x) {
                const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                if (d >= kVisibleContrast) ++changed;
            }
        }
        return changed;
    }

    void CheckTabChain(const std::string& state) {
        const std::vector<QWidget*> stops = TabStops();
        if (stops.empty()) return;
        QWidget* start = ControlOf(QApplication::focusWidget());
        if (!start || start->window() != top_) {
            QTest::keyClick(top_, Qt::Key_Tab);
            start = ControlOf(QApplication::focusWidget());
        }
        if (!start) {
            Add(top_, Fault::NotReached, "Tab gives no control the focus on " + state);
            return;
        }
        std::vector<QWidget*> visited{start};
        bool closed = false;
        bool trapped = false;
        const std::size_t bound = 2 * stops.size() + 4;
        for (std::size_t i = 0; i < bound; ++i) {
            QWidget* before = ControlOf(QApplication::focusWidget());
            // A time field takes Tab from one part to the next before it
            // lets it go; a control that keeps it longer is a trap.
            QWidget* now = before;
            for (int press = 0; press < kMostPartsOfOneControl && now == before; ++press) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top_,
                                Qt::Key_Tab);
                now = ControlOf(QApplication::focusWidget());
            }
            if (now == before && stops.size() > 1) {
                Add(now, Fault::Trap, "Tab stays on it (" + state + ")");
                trapped = true;
                break;
            }
            if (now == start) {
                closed = true;
                break;
            }
            visited.push_back(now);
        }
        if (!closed && !trapped) Add(start, Fault::Trap, "Tab never comes back to it (" + state + ")");

        // Tabs are reached with Tab like any control (Ctrl+Tab is a
        // shortcut, not the way in).
        for (QTabBar* bar : top_->findChildren<QTabBar*>()) {
            int shownTabs = 0;
            for (int i = 0; i < bar->count(); ++i) shownTabs += bar->isTabVisible(i) ? 1 : 0;
            if (Shown(bar, top_) && shownTabs > 1 && !(bar->focusPolicy() & Qt::TabFocus))
                Add(bar, Fault::NotReached, "its tabs take no focus (" + state + ")");
        }
        for (QWidget* stop : stops) {
            if (std::find(visited.begin(), visited.end(), stop) != visited.end()) continue;
            std::string detail = state;
            for (QWidget* v : visited) {
                auto* radio = qobject_cast<QRadioButton*>(v);
                if (radio && radio != stop && GroupStop(radio) == stop)
                    detail += ", Tab enters its group on " + Who(radio);
            }
            Add(stop, Fault::NotReached, detail);
        }

        // Reading order: rows from top to bottom, left to right in a row,
        // from the control read first (the chain wraps once, from the last
        // back to it).
        const auto first = std::min_element(visited.begin(), visited.end(), [&](QWidget* a, QWidget* b) {
            const QRect ra = InTop(a), rb = InTop(b);
            return std::make_pair(ra.top(), ra.left()) < std::make_pair(rb.top(), rb.left());
        });
        std::rotate(visited.begin(), first, visited.end());
        if (std::getenv("QV_A11Y_TRACE")) {
            std::string line = window_ + " (" + state + "):";
            for (QWidget* v : visited) line += " " + Who(v);
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        for (std::size_t i = 1; i < visited.size(); ++i) {
            const QRect a = InTop(visited[i - 1]), b = InTop(visited[i]);
            const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
            const bool sameRow = overlap > std::min(a.height(), b.height()) / 2;
            const bool inOrder = sameRow ? b.left() >= a.left() : b.top() >= a.top();
            const bool inside =
                visited[i - 1]->isAncestorOf(visited[i]) || visited[i]->isAncestorOf(visited[i - 1]);
            if (!inOrder && !inside) {
                Add(visited[i], Fault::OutOfOrder, "after " + Who(visited[i - 1]) + " (" + state + ")");
            }
        }

        // Each Tab stop once, as it shows its focus.
        for (QWidget* stop : visited) {
            stop->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ++counts_.tabMoves;
            if (FocusPixels(QApplication::focusWidget() ? QApplication::focusWidget() : stop) <
                kVisibleFocusPixels) {
                ++counts_.tabMovesWithoutFocus;
                Add(stop, Fault::NoVisibleFocus, state);
            }
        }
    }

    // A focus frame a user sees: this many pixels of the control that
    // change by this much at least on one channel.
    static constexpr int kVisibleContrast = 40;
    static constexpr int kVisibleFocusPixels = 12;
    static constexpr int kMostPartsOfOneControl = 4;

    std::string window_;
    QWidget* top_;
    std::vector<Finding> findings_;
    Counts counts_;
};

}  // namespace qv::editor::a11y
