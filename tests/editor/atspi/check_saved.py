"""Checks the definition that main_task.py saved, as `qvdef show` prints it.

Usage: check_saved.py SHOW_JSON
Exits 0 when every field the task set has its value, 1 otherwise.
"""
import json
import sys

MONDAY, TUESDAY = 1 << 0, 1 << 1
WEEKLY = 2


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        saved = json.load(f)
    sources = saved.get("Sources", [])
    scheduling = saved.get("Scheduling", {})
    expected = [
        ("name", saved.get("Name"), "Photos AT-SPI"),
        ("one item", len(sources), 1),
        ("the item's path", sources[0]["PathName"].rstrip("\\") if sources else None,
         "C:\\Users\\moi\\Documents"),
        ("a folder", sources[0]["SourceType"] if sources else None, "folder"),
        ("a ZIP archive", saved.get("StorageMode"), "zip"),
        ("on the removable disk", saved.get("TargetBasePath"), "E:\\Sauvegardes"),
        ("the disk found by its name", saved.get("LocateTargetDiskMode"), "byName"),
        ("whose name is its label", saved.get("LocateTargetDiskValue"), "PHOTOS"),
        ("scheduled", "autoExec" in saved.get("SchedulingOptions", []), True),
        ("weekly", scheduling.get("RecurringType"), WEEKLY),
        ("on Mondays and Tuesdays", scheduling.get("Weekly", {}).get("DaysOfWeek"), MONDAY | TUESDAY),
        ("excluding files", saved.get("FilterMode"), "exclude"),
        ("matching the filter", saved.get("Filters"), ["*.tmp"]),
    ]
    wrong = [(what, got, want) for what, got, want in expected if got != want]
    for what, got, want in wrong:
        print(f"saved definition: {what}: {got!r}, expected {want!r}", file=sys.stderr)
    if not wrong:
        print("saved definition: read back with qvdef show, every field as set")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
