#!/usr/bin/env python3
"""The functions that a program of the build imports, and their check
against the checked-in list of what Windows XP SP3 has.

  imports.py list PROGRAM            print "dll function [delay]", one a line
  imports.py check LIST PROGRAM      fail on an import that LIST lacks, on a
                                     LIST entry that the program no longer
                                     imports, and on an entry whose oldest
                                     Windows is later than XP SP3

The import table is read from the program itself. The delay-loaded imports
(zorv_delay_load) have no directory entry in the header: their descriptors
are found through the symbols in PROGRAM.debug (nm, or $NM) and read from
the program.
"""
import os
import struct
import subprocess
import sys

# What the list may name as a function's oldest Windows: XP SP3 and before.
ON_XP = {"95", "98", "NT3.1", "NT4", "2000", "XP"}


class Pe:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(path + " is not a PE file")
        sections, optsize = struct.unpack_from("<H12xH", self.data, pe + 6)
        opt = pe + 24
        if struct.unpack_from("<H", self.data, opt)[0] != 0x10B:
            raise ValueError(path + " is not a 32-bit program")
        self.image_base = struct.unpack_from("<I", self.data, opt + 28)[0]
        self.dirs = [struct.unpack_from("<II", self.data, opt + 96 + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(sections):
            off = opt + optsize + 40 * i
            vsize, va, rawsize, raw = struct.unpack_from("<IIII", self.data, off + 8)
            self.sections.append((va, max(vsize, rawsize), raw))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("RVA %#x is in no section" % rva)

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def text(self, rva):
        off = self.offset(rva)
        return self.data[off:self.data.index(b"\0", off)].decode("ascii")

    def names(self, int_rva):
        """The function names of one import name table."""
        out = []
        while True:
            entry = self.u32(int_rva)
            if entry == 0:
                return out
            if entry & 0x80000000:
                out.append("#%d" % (entry & 0xFFFF))
            else:
                out.append(self.text(entry + 2))
            int_rva += 4

    def imports(self):
        rva, size = self.dirs[1]
        while size:
            original, _, _, name, first = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            if name == 0:
                break
            for fn in self.names(original or first):
                yield self.text(name).lower(), fn
            rva += 20

    def delay_imports(self, descriptors):
        for va in descriptors:
            rva = va - self.image_base
            attrs, name, _, _, int_rva = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            base = 0 if attrs & 1 else self.image_base  # RVAs, or addresses
            for fn in self.names(int_rva - base):
                yield self.text(name - base).lower(), fn


def delay_descriptors(program):
    symbols = program + ".debug"
    if not os.path.exists(symbols):
        return []
    nm = os.environ.get("NM", "i686-w64-mingw32-nm")
    out = subprocess.run([nm, symbols], check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2].startswith("__DELAY_IMPORT_DESCRIPTOR_"):
            found.append(int(parts[0], 16))
    return sorted(set(found))


def program_imports(program):
    pe = Pe(program)
    found = {(dll, fn): "" for dll, fn in pe.imports()}
    for dll, fn in pe.delay_imports(delay_descriptors(program)):
        found[(dll, fn)] = "delay"
    return found


def read_list(path):
    entries = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) not in (3, 4) or (len(line) == 4 and line[3] != "delay"):
                sys.exit("%s:%d: want 'dll function oldest-windows [delay]'" % (path, number))
            entries[(line[0].lower(), line[1])] = (line[2], line[3] if len(line) == 4 else "", number)
    return entries


def check(list_path, program):
    listed = read_list(list_path)
    found = program_imports(program)
    problems = []
    for (dll, fn), how in sorted(found.items()):
        if (dll, fn) not in listed:
            problems.append("not on the list: %s %s ? %s  (look up its oldest Windows, then add it)"
                            % (dll, fn, how))
        elif listed[(dll, fn)][1] != how:
            problems.append("%s %s is imported %s, the list says %s"
                            % (dll, fn, how or "directly", listed[(dll, fn)][1] or "directly"))
    for (dll, fn), (oldest, _, number) in sorted(listed.items()):
        if (dll, fn) not in found:
            problems.append("%s:%d: %s %s is no longer imported" % (list_path, number, dll, fn))
        if oldest not in ON_XP:
            problems.append("%s:%d: %s %s needs Windows %s, later than XP SP3: load it with "
                            "GetProcAddress and a fallback" % (list_path, number, dll, fn, oldest))
    for p in problems:
        print(os.path.basename(program) + ": " + p)
    if not problems:
        print("%s: %d imports, all on %s" % (os.path.basename(program), len(found), list_path))
    return 1 if problems else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "list":
        for (dll, fn), how in sorted(program_imports(argv[2]).items()):
            print(("%s %s %s" % (dll, fn, how)).rstrip())
        return 0
    if len(argv) == 4 and argv[1] == "check":
        return check(argv[2], argv[3])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
