#!/usr/bin/python3
"""Checks the layer rules of src/ (ARCHITECTURE.md, "Layers"):

 - each folder includes only itself and the folders below it:
   platform < services < model < repository < shell < {qvdef, editor},
   and uninstall sits on platform alone, but for the one routine that loads
   Qt's French texts (editor/qt_translations.h), which its Qt dialog shares
   with the editor;
 - no host header outside src/platform: an angle-bracket include is the
   standard C++ library's, or one of the listed third-party libraries where
   it is allowed (Qt in the editor and the uninstaller's Qt dialog only);
 - no test of the host's macros (_WIN32, __linux__...) outside src/platform.

Prints each broken rule as file:line and exits 1, 0 when all hold.

    scripts/check-layers.py [SRC_DIR]      (default: the src/ beside scripts/)
"""
import pathlib
import re
import sys

# What each folder may include besides itself.
BELOW = {
    "platform": set(),
    "services": {"platform"},
    "model": {"platform", "services"},
    "repository": {"platform", "services", "model"},
    "shell": {"platform", "services", "model", "repository"},
    "qvdef": {"platform", "services", "model", "repository", "shell"},
    "editor": {"platform", "services", "model", "repository", "shell"},
    "uninstall": {"platform"},
}
# (including file's folder, file name pattern, included file): the single
# edges allowed outside the picture.
EXCEPTIONS = [
    ("uninstall", re.compile(r"qt_warning_dialog\.(cpp|h)$"), "editor/qt_translations.h"),
]

# The C++20 standard library, with the C library's headers in both spellings.
STANDARD = set("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
condition_variable coroutine deque exception execution filesystem format forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list
locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
stdexcept stop_token streambuf string string_view syncstream system_error thread tuple type_traits
typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef
cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h
stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h
""".split())


def third_party_allowed(folder, path, header):
    """Whether a third-party header may be included here."""
    if header.startswith("nlohmann/"):
        return True  # the JSON object model, header-only
    if header.startswith("curl/"):
        return folder == "services"  # the e-mail transport
    if re.match(r"Q[A-Za-z]*(/|$)|qt[a-z]*\.h$", header):
        return folder == "editor" or (folder == "uninstall" and path.name.startswith("qt_"))
    return False


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
HOST_MACRO = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|__unix__|__APPLE__|"
                        r"_MSC_VER|__MINGW32__|__MINGW64__|__CYGWIN__)\b")


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    src = src.resolve()
    faults = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())
    if not files:
        print(f"no sources under {src}", file=sys.stderr)
        return 1
    for path in files:
        relative = path.relative_to(src)
        folder = relative.parts[0]
        if folder not in BELOW:
            faults.append(f"{relative}: folder {folder} has no place in the layers (scripts/check-layers.py)")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            where = f"src/{relative}:{number}"
            if folder != "platform" and HOST_MACRO.match(line):
                faults.append(f"{where}: tests a host macro outside src/platform: {line.strip()}")
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, header = match.groups()
            if quote == "<":
                if folder == "platform" or header in STANDARD or third_party_allowed(folder, path, header):
                    continue
                faults.append(f"{where}: host or third-party header <{header}> outside src/platform")
                continue
            # A quoted include is found beside the file first, then under src/.
            target = (path.parent / header).resolve()
            if not target.is_file():
                target = (src / header).resolve()
            if not target.is_file():
                faults.append(f'{where}: "{header}" is not a file of src/')
                continue
            to = target.relative_to(src).parts[0]
            if to == folder or to in BELOW[folder]:
                continue
            if any(folder == f and pattern.search(path.name) and target == (src / h).resolve()
                   for f, pattern, h in EXCEPTIONS):
                continue
            faults.append(f'{where}: {folder} includes "{header}" of {to}, which is not below it')
    for fault in faults:
        print(fault)
    print(f"layer rules: {len(files)} files, {len(faults)} broken rule(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
