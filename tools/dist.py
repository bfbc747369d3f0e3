#!/usr/bin/env python3
"""What tools/release puts beside the exes, and the checks its test makes of them.

  dist.py notices OUT --exe NAME MAP ROOT [--exe NAME MAP ROOT ...]
      Writes the notices for the components linked into each exe. Which files each exe links is
      read from the linker's map of that exe (ROOT: the folder the link ran in, where relative
      paths in the map start). Each file is traced to the Debian package that provides it, and
      each component's licence text is taken from that package's copyright file.
  dist.py check NOTICES --exe NAME MAP ROOT [...]
      Fails, naming them, if any archive or object that a map says went into an exe is not listed
      for that exe in NOTICES.
  dist.py zip OUT README VERSION EXIT_PAGE signed|unsigned FILE...
      Writes the zip for Windows users: the README (made from its template) and FILES, with fixed
      times, a fixed order and no owner or permission bits, so that two builds give the same bytes.
      A template line that begins with "@signed:" or "@unsigned:" is kept, without that mark, only
      in the README of a release of that kind: what it says of the signature is true of the zip.
  dist.py pe-checksum EXE
      Prints the PE checksum the headers hold and the one computed from the file.
  dist.py replace STAGE DIST
      Makes the folder STAGE the folder DIST in one step: where DIST exists, the two are exchanged
      atomically (renameat2's RENAME_EXCHANGE) and the old one is removed after. At no moment is
      there no DIST, or half of one.

Text files for Windows users are UTF-8 with a byte-order mark and CRLF line ends: Notepad on
every Windows from Vista on reads them right.
"""
import ctypes
import errno
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

OWN = "Velmora"

# How each Debian source package's licence is given. Any other package gets its whole copyright
# file, which is always enough.
TITLES = {
    "mingw-w64": "The mingw-w64 runtime",
    "gcc-mingw-w64": "The GCC runtime libraries (libgcc, libssp, libstdc++)",
}

GCC_WHY = """\
These libraries are under the GNU General Public License, version 3 or later, with version 3.1
of the GCC Runtime Library Exception, as the copyright statement below says. Velmora's own code is
an Independent Module in the Exception's words, and every part of the exe was compiled by GCC
alone, which is an Eligible Compilation Process. Section 1 of the Exception therefore permits
conveying the exe under terms of our choice: the GPL's conditions do not apply to it, and no
notice is owed for these libraries. Their copyright statement and the Exception are reproduced
here for information, from the Debian copyright file named above."""

# The parts of gcc-mingw-w64's copyright file that concern the runtime libraries: the copyright
# statement with the list of libraries under the Exception (up to the next library's terms), and
# the Exception itself (to its last words).
GCC_PARTS = [
    ("COPYRIGHT STATEMENTS AND LICENSING TERMS", "The libbacktrace library", False),
    ("GCC RUNTIME LIBRARY EXCEPTION", "requirements of the license of GCC.", True),
]


def fail(message):
    sys.exit(f"dist.py: {message}")


def linked_files(map_path, root):
    """Every file the link took something from: each object it loaded whole, and each archive it
    pulled a member from (an archive it only searched gave nothing)."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    files = set()
    in_members = False
    for line in lines:
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members and re.match(r"^(Allocating common symbols|Discarded input sections|Memory Configuration)", line):
            in_members = False
        if in_members and line and not line[0].isspace():
            member = line.split()[0]
            files.add(member[: member.rindex("(")] if member.endswith(")") else member)
        elif line.startswith("LOAD ") and not line.endswith(".a"):
            files.add(line[5:].strip())
    found = set()
    for name in files:
        # What link-time optimisation made of the build's own objects, which the map names as well:
        # a temporary file, gone once the link has ended.
        if re.search(r"\.ltrans[0-9]+\.ltrans\.o$", name):
            continue
        path = os.path.normpath(os.path.join(root, name))
        if os.path.isfile(path):
            found.add(path)
        elif not name.startswith("dll stuff"):  # ld's own line for its import stubs
            fail(f"{map_path} names {name}, which is not at {path}")
    if not found:
        fail(f"{map_path} names no linked file: is it a GNU ld map?")
    return found


def owner(path, root):
    """The Debian binary package that provides the file, or OWN for the build's own."""
    for candidate in (path, os.path.realpath(path)):
        result = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0].strip()
    if os.path.realpath(path).startswith(os.path.realpath(root) + os.sep):
        return OWN
    fail(f"{path} comes from no Debian package and not from the build")


def package_field(package, field):
    result = subprocess.run(["dpkg-query", "-W", "-f", "${" + field + "}", package], capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"dpkg-query knows no package {package}")
    return result.stdout.strip()


def read_exes(args):
    """--exe NAME MAP ROOT triples."""
    exes = []
    while args:
        if args[0] != "--exe" or len(args) < 4:
            fail("expected --exe NAME MAP ROOT")
        exes.append((args[1], args[2], args[3]))
        args = args[4:]
    if not exes:
        fail("no --exe given")
    return exes


def components(exes):
    """{source package: {exe: {binary package: [file names]}}}, OWN for the build's own files."""
    result = {}
    for exe, map_path, root in exes:
        for path in linked_files(map_path, root):
            package = owner(path, root)
            source = OWN if package == OWN else package_field(package, "source:Package")
            result.setdefault(source, {}).setdefault(exe, {}).setdefault(package, []).append(os.path.basename(path))
    return result


def between(text, start, end, with_end, where):
    begin = text.find(start)
    finish = text.find(end, begin)
    if begin < 0 or finish < 0:
        fail(f"{where} no longer has the part from '{start}' to '{end}'")
    return text[begin : finish + len(end) if with_end else finish].rstrip()


def licence(source, packages):
    """The licence text of a component and the copyright files it came from."""
    files = sorted({os.path.realpath(f"/usr/share/doc/{p}/copyright") for p in packages})
    texts = []
    for path in files:
        if not os.path.isfile(path):
            fail(f"no copyright file at {path}")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if text not in texts:
            texts.append(text)
    if source == "gcc-mingw-w64":
        texts = ["\n\n".join(between(t, *part, files[0]) for part in GCC_PARTS) for t in texts]
        return GCC_WHY + "\n\n" + "\n\n".join(texts), files
    return "\n\n".join(t.rstrip() for t in texts), files


def windows_text(text):
    return "\ufeff" + text.rstrip("\n").replace("\r\n", "\n").replace("\n", "\r\n") + "\r\n"


def notices(out, exes):
    names = ", ".join(exe for exe, _, _ in exes)
    parts = [
        f"Notices for the components linked into {names}",
        "",
        "Each exe is one file. Besides Velmora's own code it holds parts of the toolchain that built it: "
        "the mingw-w64 runtime and the GCC runtime libraries. Which files each exe took code from was read "
        "from the linker's map of that exe; each component's licence is given as the Debian copyright file "
        "of the package that provides it gives it.",
    ]
    found = components(exes)
    order = [OWN] + sorted(s for s in found if s != OWN)
    for number, source in enumerate((s for s in order if s in found), 1):
        title = "Velmora's own code" if source == OWN else TITLES.get(source, f"The Debian package {source}")
        parts += ["", "=" * 100, f"{number}. {title}", "=" * 100]
        packages = set()
        for exe, _, _ in exes:
            for package, files in sorted(found[source].get(exe, {}).items()):
                origin = "" if package == OWN else f" (from the Debian package {package} {package_field(package, 'Version')})"
                parts.append(f"Linked into {exe}{origin}: {', '.join(sorted(files))}")
                packages.add(package)
        parts.append("")
        if source == OWN:
            parts.append("Copyright © 2026 Velmora. All rights reserved.")
            continue
        text, files = licence(source, packages)
        parts += [f"The licence, from {' and '.join(files)}:", "", text]
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write(windows_text("\n".join(parts)))


def check(notices_path, exes):
    with open(notices_path, encoding="utf-8-sig") as f:
        listed = {}
        for line in f.read().splitlines():
            m = re.match(r"^Linked into (\S+?)(?: \(.*\))?: (.*)$", line)
            if m:
                listed.setdefault(m.group(1), set()).update(m.group(2).split(", "))
    missing = []
    for exe, map_path, root in exes:
        for path in sorted(linked_files(map_path, root)):
            if os.path.basename(path) not in listed.get(exe, set()):
                missing.append(f"{exe}: {path}")
    for line in missing:
        print(f"not in the notices: {line}")
    total = sum(len(v) for v in listed.values())
    print(f"{notices_path}: {total} linked files listed for {len(listed)} exes, {len(missing)} missing")
    return 1 if missing else 0


def readme_text(template, version, exit_page, kind):
    lines = []
    for line in template.splitlines(keepends=True):
        mark, _, rest = line.partition(":")
        if mark in ("@signed", "@unsigned"):
            if mark == "@" + kind:
                lines.append(rest)
        else:
            lines.append(line)
    return "".join(lines).replace("@VERSION@", version).replace("@EXIT_PAGE@", exit_page)


def write_zip(out, readme, version, exit_page, kind, files):
    if kind not in ("signed", "unsigned"):
        fail(f"the kind of release is signed or unsigned, not {kind!r}")
    with open(readme, encoding="utf-8") as f:
        text = readme_text(f.read(), version, exit_page, kind)
    entries = [(os.path.basename(p), open(p, "rb").read()) for p in files]
    entries.insert(1, ("README.txt", windows_text(text).encode("utf-8")))
    with zipfile.ZipFile(out, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.create_system = 0  # MS-DOS: no Unix owner or permission bits
            info.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE, as Windows' own zips have it
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)


def pe_checksum(path):
    data = bytearray(open(path, "rb").read())
    offset = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64  # PE header, optional header's CheckSum
    stored = struct.unpack_from("<I", data, offset)[0]
    data[offset : offset + 4] = b"\0\0\0\0"
    if len(data) % 2:
        data.append(0)
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    computed = ((total & 0xFFFF) + (total >> 16)) & 0xFFFF
    print(f"{stored:08x} {computed + len(open(path, 'rb').read()):08x}")


def replace(stage, dist):
    if not os.path.lexists(dist):
        os.rename(stage, dist)
        return
    if not os.path.isdir(dist) or os.path.islink(dist):
        fail(f"{dist} is not a folder; it is left as it is")
    libc = ctypes.CDLL(None, use_errno=True)
    at_fdcwd, rename_exchange = -100, 2
    if libc.renameat2(at_fdcwd, os.fsencode(stage), at_fdcwd, os.fsencode(dist), rename_exchange) != 0:
        code = ctypes.get_errno()
        fail(f"could not exchange {stage} and {dist}: {os.strerror(code)} ({errno.errorcode.get(code, code)})")
    shutil.rmtree(stage)


def main(argv):
    if len(argv) >= 3 and argv[1] == "notices":
        notices(argv[2], read_exes(argv[3:]))
    elif len(argv) >= 3 and argv[1] == "check":
        return check(argv[2], read_exes(argv[3:]))
    elif len(argv) >= 8 and argv[1] == "zip":
        write_zip(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7:])
    elif len(argv) == 3 and argv[1] == "pe-checksum":
        pe_checksum(argv[2])
    elif len(argv) == 4 and argv[1] == "replace":
        replace(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
