"""The editor's main task as a screen-reader user does it, over AT-SPI.

Started by main_task.sh inside a private D-Bus session on a private X
server. Starts the editor with -createbackup, then, as Orca's user would,
finds each control by its role and the name Orca speaks for it (the labels
that label it, else its own name), reaches it with Tab (or the arrow keys in
a list, among radio buttons and in a closed drop-down list) and works it
with keys: names the backup, adds a folder, chooses a ZIP archive on a
removable disk recognised by its name, a weekly schedule and a filter, and
saves with Ctrl+S. On the way it counts what the reader meets in each window
and whether the changes a user waits for are announced.

Exit status 0 when the task was completed, 1 otherwise.
"""
import argparse
import os
import re
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402


class TaskFailed(Exception):
    pass


def pump(seconds=0.15):
    """Lets the events of the accessibility bus arrive."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


# The user's keys, pressed on the X server (XTest), as a keyboard would.
def xdotool(*args):
    done = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    return done.stdout.strip()


KEYBOARD_OWNER = {"pid": None}


def give_keyboard():
    """Gives the newest window of the editor the keyboard, as a window
    manager does when a window opens or closes (this server has none)."""
    windows = xdotool("search", "--onlyvisible", "--pid", str(KEYBOARD_OWNER["pid"])).split()
    if windows and xdotool("getwindowfocus") != windows[-1]:
        xdotool("windowfocus", "--sync", windows[-1])


def key(name, control=False):
    give_keyboard()
    xdotool("key", "--clearmodifiers", ("ctrl+" if control else "") + name)
    pump()


def type_text(text):
    give_keyboard()
    xdotool("type", "--delay", "15", text)
    pump(0.3)


def clean(text):
    """A label's text as Orca says it: without the mnemonic mark and the colon."""
    text = re.sub(r"&(?!&)", "", text or "")
    text = " ".join(text.split())
    return text.rstrip(":").strip()


def state(obj, which):
    try:
        return obj.getState().contains(which)
    except Exception:
        return False


def labels_of(obj):
    found = []
    try:
        for relation in obj.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                found += [relation.getTarget(i) for i in range(relation.getNTargets())]
    except Exception:
        pass
    # Orca leaves aside the labels that hold the object (Qt relates the
    # controls of a titled group box to the box).
    def holds(label):
        parent = obj.parent
        for _ in range(40):
            if parent is None:
                return False
            if parent == label:
                return True
            parent = parent.parent
        return False

    return [label for label in found if label is not None and not holds(label)]


def spoken_name(obj):
    """What Orca says a control is called: its labels, else its own name."""
    names = [clean(label.name) for label in labels_of(obj)]
    names = [n for n in names if n]
    return " ".join(names) if names else clean(obj.name)


def role(obj):
    try:
        return obj.getRoleName()
    except Exception:
        return "?"


def text_of(obj):
    try:
        t = obj.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return None


def walk(obj, showing_only=True, depth=0):
    if obj is None or depth > 40:
        return
    if showing_only and depth > 0 and not state(obj, pyatspi.STATE_SHOWING):
        return
    yield obj
    try:
        count = obj.childCount
    except Exception:
        return
    for i in range(min(count, 400)):
        try:
            child = obj.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, showing_only, depth + 1)


class Session:
    def __init__(self, editor, log):
        self.events = []
        self.counted = {}
        self.probes = []
        self.findings = []
        for kind in ("object:property-change:accessible-name", "object:property-change:accessible-value",
                     "object:property-change:accessible-description", "object:text-changed",
                     "object:state-changed:focused", "object:value-changed", "object:children-changed",
                     "object:visible-data-changed", "object:selection-changed", "window:activate"):
            pyatspi.Registry.registerEventListener(self.on_event, kind)
        self.log = open(log, "w")
        self.editor = subprocess.Popen([editor, "-createbackup"], stdout=self.log, stderr=self.log)
        KEYBOARD_OWNER["pid"] = self.editor.pid
        self.app = None
        for _ in range(200):
            pump(0.1)
            self.app = self.find_app()
            if self.app is not None and self.active_window() is not None:
                break
        if self.app is None:
            raise TaskFailed("the editor never appeared on the accessibility bus")
        self.give_keyboard()

    def on_event(self, event):
        try:
            source = event.source
            # The name as it is when the event comes (Qt's name-change
            # events carry the object, whose name is then the new one).
            self.events.append((time.monotonic(), event.type, source, role(source), spoken_name(source),
                                event.detail1, clean(source.name)))
        except Exception:
            pass

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.editor.pid:
                    return app
            except Exception:
                continue
        return None

    def active_window(self):
        """The window that has the keyboard: the open dialog, else the main window."""
        windows = [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]
        windows = [w for w in windows if w is not None and state(w, pyatspi.STATE_SHOWING)]
        active = [w for w in windows if state(w, pyatspi.STATE_ACTIVE)]
        dialogs = [w for w in windows if role(w) == "dialog"]
        return (active or dialogs or windows or [None])[-1]

    def give_keyboard(self):
        give_keyboard()
        pump(0.2)

    def wait_window(self, title_role, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pump(0.1)
            w = self.active_window()
            if w is not None and role(w) == title_role:
                self.give_keyboard()
                return w
        raise TaskFailed(f"no {title_role} came")

    def focused(self):
        """The object of the last focus event, as Orca follows the focus."""
        pump(0.05)
        for e in reversed(self.events):
            if e[1].startswith("object:state-changed:focused") and e[5] == 1:
                return e[2]
        return None

    def has_focus(self, obj):
        now = self.focused()
        return now is not None and now == obj and state(obj, pyatspi.STATE_FOCUSED)

    def find(self, wanted_role, name, window=None):
        window = window or self.active_window()
        wanted = clean(name).casefold()
        for obj in walk(window):
            if role(obj) == wanted_role and spoken_name(obj).casefold() == wanted:
                return obj
        # Found by its own name only: Orca would say something else.
        for obj in walk(window):
            if role(obj) == wanted_role and clean(obj.name).casefold() == wanted:
                self.findings.append(f"{wanted_role} '{name}' is announced as '{spoken_name(obj)}'")
                return obj
        shown = sorted({f"{role(o)} '{spoken_name(o)}'" for o in walk(window)
                        if state(o, pyatspi.STATE_FOCUSABLE)})
        raise TaskFailed(f"no {wanted_role} named '{name}' in '{spoken_name(window)}'; "
                         f"focusable there: {'; '.join(shown)}")

    def reach(self, obj, what):
        """Presses Tab until the control has the focus, as a user listening
        would; among radio buttons, the arrows go from one to the next."""
        tried_arrows = set()
        for presses in range(80):
            if self.has_focus(obj):
                return presses
            now = self.focused()
            if role(obj) == "radio button" and now is not None and role(now) == "radio button" and \
                    hash(now) not in tried_arrows:
                tried_arrows.add(hash(now))
                for _ in range(6):
                    key("Down")
                    if self.has_focus(obj):
                        return presses
            key("Tab")
            if os.environ.get("QV_ATSPI_TRACE"):
                now = self.focused()
                print(f"    Tab -> {role(now)} '{spoken_name(now) if now else ''}'")
        self.findings.append(f"Tab never reaches {what}")
        raise TaskFailed(f"Tab never reaches {what}")

    def press(self, wanted_role, name):
        obj = self.find(wanted_role, name)
        self.reach(obj, f"{wanted_role} '{name}'")
        key("space")
        return obj

    def type_into(self, wanted_role, name, text):
        obj = self.find(wanted_role, name)
        self.reach(obj, f"{wanted_role} '{name}'")
        key("a", control=True)
        key("BackSpace")
        type_text(text)
        got = text_of(obj)
        if got != text:
            raise TaskFailed(f"{wanted_role} '{name}' holds {got!r} after typing {text!r}")
        return obj

    def choose(self, name, item):
        """A closed drop-down list: the arrows go through its items."""
        try:
            combo = self.find("combo box", name)
        except TaskFailed:
            combo = self.combo_holding(item)
            self.findings.append(f"combo box '{name}' is announced as its value '{clean(combo.name)}'")
        self.reach(combo, f"combo box '{name}'")
        for _ in range(2):
            for _ in range(20):
                if clean(combo.name) == clean(item):
                    return combo
                key("Down")
            for _ in range(20):
                key("Up")
        raise TaskFailed(f"no item '{item}' in the list '{name}' (it shows '{combo.name}')")

    def combo_holding(self, item):
        """The drop-down list that offers the item, for a list no name finds."""
        for obj in walk(self.active_window()):
            if role(obj) != "combo box":
                continue
            for listed in walk(obj, showing_only=False):
                if role(listed) in ("list item", "menu item") and clean(listed.name) == clean(item):
                    return obj
        raise TaskFailed(f"no drop-down list offers '{item}'")

    def category(self, name):
        """The category list: arrows up and down to the page."""
        window = self.active_window()
        categories = self.find("list", "Catégories", window)
        self.reach(categories, "the category list")
        for _ in range(2):
            for _ in range(10):
                if self.selected_category(categories) == clean(name):
                    pump(0.3)
                    return
                key("Down")
            for _ in range(10):
                key("Up")
        raise TaskFailed(f"the arrows never select the category '{name}'")

    @staticmethod
    def selected_category(categories):
        for i in range(categories.childCount):
            item = categories.getChildAtIndex(i)
            if item is not None and state(item, pyatspi.STATE_SELECTED):
                return clean(item.name)
        return None

    # ---- what the reader meets

    def count_window(self, label):
        """Counts the controls of the window as shown now (each object once)."""
        window = self.active_window()
        for obj in walk(window):
            focusable = state(obj, pyatspi.STATE_FOCUSABLE)
            try:
                actionable = obj.queryAction().nActions > 0
            except Exception:
                actionable = False
            if not (focusable or actionable) or obj == window:
                continue
            spoken = spoken_name(obj)
            value_only = (role(obj) == "combo box" and not labels_of(obj))
            self.counted[hash(obj)] = (label, role(obj), spoken, focusable, not spoken, value_only)

    def mark(self):
        pump(0.2)
        return time.monotonic()

    def probe(self, what, since, predicate, wait=1.5):
        end = time.monotonic() + wait
        while True:
            pump(0.1)
            if any(predicate(e) for e in self.events if e[0] >= since):
                self.probes.append((what, True))
                return True
            if time.monotonic() >= end:
                self.probes.append((what, False))
                if os.environ.get("QV_ATSPI_TRACE"):
                    for e in self.events:
                        if e[0] >= since:
                            print(f"    event {e[1]} {e[3]} '{e[4]}' {e[5]} {e[6][:60]!r}")
                return False

    def report(self):
        objects = list(self.counted.values())
        focusable = sum(1 for o in objects if o[3])
        unnamed = [o for o in objects if o[4]]
        value_only = [o for o in objects if o[5]]
        announced = sum(1 for _, ok in self.probes if ok)
        print(f"AT-SPI: {len(objects)} controls met ({focusable} focusable), {len(unnamed)} unnamed, "
              f"{len(value_only)} drop-down lists announced by their value only, "
              f"{announced} of {len(self.probes)} changes announced")
        for label, r, spoken, *_ in unnamed:
            print(f"  unnamed: {r} on {label}")
        for label, r, spoken, *_ in value_only:
            print(f"  value only: {r} '{spoken}' on {label}")
        for what, ok in self.probes:
            print(f"  {'announced' if ok else 'silent'}: {what}")
        for f in self.findings:
            print(f"  {f}")


def name_change(pattern, of_role="label"):
    """A label whose text, its name, changes to what the pattern finds."""
    return lambda e: e[1].startswith("object:property-change:accessible-name") and e[3] == of_role and \
        re.search(pattern, e[6]) is not None


def run(session, documents):
    s = session
    pump(1.0)
    s.count_window("page Général")

    s.type_into("text", "Nom", "Photos AT-SPI")

    # A folder, by the path typed in the add choice's last way.
    s.category("Eléments sauvegardés")
    s.count_window("page Eléments sauvegardés")
    s.press("push button", "Ajouter...")
    s.wait_window("dialog")
    s.count_window("the add choice")
    s.press("push button", "Saisir manuellement un chemin d'accès à sauvegarder")
    s.wait_window("dialog")
    s.count_window("the path input")
    field = s.find("text", "Entrez le chemin d'accès à un élément à sauvegarder :")
    s.reach(field, "the path field")
    type_text(documents)
    added = s.mark()
    key("Return")
    pump(1.0)
    # The row's text while the count runs says "calcul en cours"; the final
    # size, however soon it comes, is a row without it.
    if not s.probe("the size of the added folder, once counted",
                   added,
                   lambda e: e[3] in ("table cell", "tree item", "tree table", "tree") and
                   e[1].split(":")[1] in ("property-change", "text-changed", "visible-data-changed") and
                   re.search(r"\(\d[^)]*\)", e[6]) is not None and "calcul en cours" not in e[6], wait=4.0):
        raise TaskFailed("the counted size of the added folder was not announced")

    # Saved without a target: refused, and the field it names has the focus.
    refused = s.mark()
    key("s", control=True)
    s.wait_window("dialog")
    s.count_window("the refusal")
    key("Return")
    if not s.probe("the refused save, by the focus on the field it names", refused,
                   lambda e: e[1].startswith("object:state-changed:focused") and e[5] == 1 and
                   clean(e[4]) == "Dossier de stockage"):
        raise TaskFailed("the refused save was not announced by the focus on the field it names")

    s.category("Général")
    s.press("radio button", "Fichier ZIP")

    # The target, on the removable disk, found again by its name.
    s.category("Destination")
    s.count_window("page Destination")
    s.type_into("text", "Dossier de stockage", "E:\\Sauvegardes")
    s.press("push button", "Options des disques amovibles")
    s.wait_window("dialog")
    s.count_window("the removable disk options")
    s.press("radio button", "Vérifier que le disque de stockage est nommé")
    copied = s.mark()
    s.press("push button", "Nom de ce disque")
    s.probe("the disk's name copied into its field", copied,
            lambda e: e[1].startswith("object:text-changed") and clean(e[4]) == "Nom du disque")
    s.count_window("the removable disk options, by name")
    s.press("push button", "OK")
    pump(0.5)

    # A weekly schedule.
    s.category("Planification")
    s.count_window("page Planification")
    s.press("check box", "Exécuter la sauvegarde de manière automatique")
    s.wait_window("dialog")
    s.count_window("the scheduling editor")
    s.choose("Type de planification", "Hebdomadaire")
    ticked = s.mark()
    s.press("check box", "Mardis")
    s.probe("the next runs, after a day is ticked", ticked, name_change(r"mardi \d+"))
    s.count_window("the scheduling editor, weekly")
    # The page's "Prochaine exécution" gives the date the repository holds
    # for a saved backup: a new one has none yet, so nothing changes there
    # to be announced.
    s.press("push button", "OK")

    # A filter.
    s.category("Filtres")
    s.count_window("page Filtres")
    s.press("push button", "Options avancées...")
    s.wait_window("dialog")
    s.count_window("the filters")
    s.choose("Comportement", "Exclure les fichiers correspondants aux filtres suivants")
    filters = s.find("text", "Filtres")
    s.reach(filters, "the filter list")
    typed = s.mark()
    type_text("*.tmp")
    s.probe("the preview of what the filters keep", typed + 0.3, name_change(r"^Aperçu : "), wait=3.0)
    ok = s.find("push button", "OK")
    try:
        s.reach(ok, "OK of the filters")
    except TaskFailed:
        ok.queryAction().doAction(0)  # what a user could not do: noted as a finding
    else:
        key("space")
    pump(0.5)

    s.category("Avancé")
    s.count_window("page Avancé")

    # Save; the window closes.
    key("s", control=True)
    for _ in range(100):
        if s.editor.poll() is not None:
            break
        pump(0.1)
    if s.editor.poll() is None:
        raise TaskFailed("the window did not close after Ctrl+S")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--editor", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--documents", default="C:\\Users\\moi\\Documents")
    args = parser.parse_args()
    Atspi.init()
    session = None
    try:
        session = Session(args.editor, args.log)
        run(session, args.documents)
        ok = True
    except TaskFailed as failure:
        print(f"AT-SPI main task: {failure}", file=sys.stderr)
        ok = False
    finally:
        if session is not None:
            session.report()
            if session.editor.poll() is None:
                session.editor.kill()
                session.editor.wait()
    print("AT-SPI main task: " + ("completed" if ok else "NOT completed"))
    return 0 if ok else 1


if __name__ == "__main__":
    os.environ.setdefault("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1")
    sys.exit(main())
