#!/usr/bin/env python3
"""What the release needs to know of a program file of the build (PE).

  pe.py imports PROGRAM          print "dll function [delay]", one a line
  pe.py check-imports LIST PROGRAM
                                 fail on an import that LIST lacks, on a
                                 LIST entry that the program no longer
                                 imports, on an entry whose oldest
                                 Windows is later than XP SP3, and on a
                                 header that asks for a later Windows
  pe.py resource PROGRAM TYPE ID OUT
                                 write one resource's bytes to OUT (TYPE and
                                 ID numbers or names, language any)
  pe.py signature-size PROGRAM   print the size of its Authenticode
                                 signature (0: not signed)
  pe.py trial OUT                write a minimal 32-bit program (one empty
                                 section, no code that runs), on which a
                                 signing key is tried before a release is
                                 built
  pe.py unsigned-equal SIGNED UNSIGNED
                                 whether SIGNED is UNSIGNED with an
                                 Authenticode signature added: the two
                                 compared leaving out only the signature
                                 (and the zeros that align it), its
                                 directory entry and the header checksum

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
        self.os_version = struct.unpack_from("<HH", self.data, opt + 40)
        self.subsystem_version = struct.unpack_from("<HH", self.data, opt + 48)
        self.checksum_at = opt + 64
        self.cert_entry_at = opt + 96 + 8 * 4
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


    def resource_entries(self, rva):
        """The entries of one table of the resource directory: (name or
        number, target: the next table's offset with the high bit set, or
        a leaf's offset), offsets from the directory's start."""
        base = self.dirs[2][0]
        off = self.offset(rva)
        named, ids = struct.unpack_from("<HH", self.data, off + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, off + 16 + 8 * i)
            if name & 0x80000000:
                at = self.offset(base + (name & 0x7FFFFFFF))
                length = struct.unpack_from("<H", self.data, at)[0]
                key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            else:
                key = name
            yield key, target

    def resource(self, kind, ident):
        """The bytes of resource kind/ident (first language), or None."""
        base = self.dirs[2][0]

        def entries(rva):
            for key, target in self.resource_entries(rva):
                yield (key.upper() if isinstance(key, str) else key), target

        def find(rva, key):
            for k, target in entries(rva):
                if k == key and target & 0x80000000:
                    return base + (target & 0x7FFFFFFF)
            return None

        langs = find(base, kind)
        names = find(langs, ident) if langs is not None else None
        if names is None:
            return None
        for _, target in entries(names):
            data_rva, size = struct.unpack_from("<II", self.data, self.offset(base + target))
            off = self.offset(data_rva)
            return self.data[off:off + size]
        return None

    def without_signature(self):
        """The file with its signature, directory entry and checksum left out."""
        data = bytearray(self.data)
        cert_at, cert_size = struct.unpack_from("<II", data, self.cert_entry_at)
        if cert_size:
            if cert_at + cert_size != len(data):
                raise ValueError("the signature is not at the end of the file")
            data = data[:cert_at]
        struct.pack_into("<II", data, self.cert_entry_at, 0, 0)
        struct.pack_into("<I", data, self.checksum_at, 0)
        return bytes(data)


def unsigned_equal(signed, unsigned):
    a = Pe(signed).without_signature()
    b = Pe(unsigned).without_signature()
    # the signature starts on an 8-byte boundary: zeros may align it
    same = a[:len(b)] == b and len(a) - len(b) < 8 and not a[len(b):].strip(b"\0")
    print("%s %s %s, leaving out the signature, its directory entry and the checksum"
          % (signed, "is" if same else "is NOT", unsigned))
    return 0 if same else 1


def trial_program():
    """A minimal PE32 file: headers and one 512-byte section of zeros."""
    header_size, align = 0x200, 0x200
    dos = bytearray(0x40)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x40)
    # i386, one section, optional header of 224 bytes, an executable image
    coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 224, 0x0102)
    opt = bytearray(224)
    struct.pack_into("<HBBIIIIII", opt, 0, 0x10B, 0, 0, align, 0, 0, 0, 0x1000, 0x1000)
    struct.pack_into("<IIIHHHHHHIIIIHHIIIIII", opt, 28, 0x400000, 0x1000, align,
                     5, 1, 0, 0, 5, 1, 0, 0x2000, header_size, 0, 2, 0,
                     0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    section = struct.pack("<8sIIIIIIHHI", b".text", 0x1000, 0x1000, align, header_size,
                          0, 0, 0, 0, 0x60000020)
    headers = bytes(dos) + b"PE\0\0" + coff + bytes(opt) + section
    return headers.ljust(header_size, b"\0") + bytes(align)


def resource_key(text):
    return int(text) if text.isdigit() else text.upper()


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
    # The loader of Windows XP refuses a program that asks for a later one.
    pe = Pe(program)
    for what, version in (("operating system", pe.os_version), ("subsystem", pe.subsystem_version)):
        if version > (5, 1):
            problems.append("the header asks for %s version %d.%d, later than XP's 5.1" % ((what,) + version))
    for p in problems:
        print(os.path.basename(program) + ": " + p)
    if not problems:
        print("%s: %d imports, all on %s" % (os.path.basename(program), len(found), list_path))
    return 1 if problems else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "imports":
        for (dll, fn), how in sorted(program_imports(argv[2]).items()):
            print(("%s %s %s" % (dll, fn, how)).rstrip())
        return 0
    if len(argv) == 4 and argv[1] == "check-imports":
        return check(argv[2], argv[3])
    if len(argv) == 6 and argv[1] == "resource":
        data = Pe(argv[2]).resource(resource_key(argv[3]), resource_key(argv[4]))
        if data is None:
            sys.exit("%s has no resource %s %s" % (argv[2], argv[3], argv[4]))
        with open(argv[5], "wb") as f:
            f.write(data)
        return 0
    if len(argv) == 3 and argv[1] == "signature-size":
        print(Pe(argv[2]).dirs[4][1])
        return 0
    if len(argv) == 3 and argv[1] == "trial":
        with open(argv[2], "wb") as f:
            f.write(trial_program())
        return 0
    if len(argv) == 4 and argv[1] == "unsigned-equal":
        return unsigned_equal(argv[2], argv[3])
    sys.exit(__doc__)


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, ValueError, struct.error) as e:
        sys.exit("pe.py: %s" % e)
