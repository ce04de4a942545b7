#!/usr/bin/env python3
"""Where the bytes of a shipped program go.

  size-map.py [--top N] PROGRAM
  size-map.py --base OLD PROGRAM
  size-map.py --check PROGRAM

PROGRAM is a program of the build (build/bin/pkgsetup.exe). The tool reads
the program, its symbols (PROGRAM.debug) and the linker map that the build
writes beside it (PROGRAM.map), and prints:

- one row per part of the program, in bytes of the file, by section: each
  unit of the product's own code (its folder and source), and the C++
  runtime's parts: libstdc++, libsupc++ (exceptions, RTTI, new), the
  unwinder (libgcc_eh), libgcc, the C runtime (msvcrt, mingwex), mingw's
  start-up (crt2, crtbegin, libmingw32), the import tables and stubs of the
  system DLLs, and what the linker makes itself;
- the resources one by one, the payload of the setup program (type
  ZORVANE) apart, each with its file where the build's payload.rc names it;
- the largest single contributors: a function or table of the product (with
  its unwind and exception tables), or a member of a runtime library.

The columns: .text (code), except (.gcc_except_table, the tables of the
catch and clean-up code, which the linker puts into .text), .rdata,
.eh_frame (the unwinder's tables), .data, .idata (imports), .rsrc, .reloc
(each part's base relocations, two bytes each; the pages' headers are the
linker's) and other (.CRT, .tls). The rows add up to the file's size with
the headers and the zeros that align each section in the file.

Where the product's code is optimised as a whole at the link (LTO), its
code comes from one object of the compiler's, and the tool gives each
function and table back to its unit by its symbol, as the product's
libraries define it. What the compiler keeps apart from any one unit is a row of its
own: a template or inline function that several units use (std::string's
members, a std::vector of a type) and what has no symbol of its own (the
string literals, the shared entries of the unwinder's tables).

--base OLD compares with another build of the program (OLD with its map
and symbols): each row's total before, after and the change.

--check fails (exit code 1) when the rows do not add up to the file, or
when a quarter of the product's code or more has no unit.
"""
import bisect
import collections
import os
import re
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe import Pe  # noqa: E402

COLUMNS = [".text", "except", ".rdata", ".eh_frame", ".data", ".idata", ".rsrc", ".reloc", "other"]
KNOWN = {".text", ".rdata", ".eh_frame", ".data", ".idata", ".rsrc", ".reloc"}

# The runtime's libraries by archive or object name: the row they go to.
RUNTIME = [
    (re.compile(r"^libstdc\+\+\.a$"), "libstdc++"),
    (re.compile(r"^libgcc_eh\.a$"), "unwinder (libgcc_eh)"),
    (re.compile(r"^libgcc\.a$"), "libgcc"),
    (re.compile(r"^lib(msvcrt\w*|mingwex|moldname)\.a$"), "C runtime (msvcrt, mingwex)"),
    (re.compile(r"^(crt2\.o|crtbegin\.o|crtend\.o|libmingw32\.a)$"), "mingw start-up"),
]
LIBSUPCXX = "libsupc++"
IMPORTS = "system DLLs' imports"
LINKER = "linker"
PRODUCT = "product "
SHARED = PRODUCT + "(several units: templates, inline functions)"
UNNAMED = PRODUCT + "(no unit: string literals, shared unwind entries)"
STRING = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"
LIBRARY = ("std::", "void std::", "bool std::", "__gnu_cxx::")
PAYLOAD = "payload (resources ZORVANE)"
OWN_RESOURCES = "resources (program's own)"
DIRECTORY = "resource directory"

OUTPUT = re.compile(r"^(\.[\w.$]+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s*$")
INPUT = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+) (.+)$")
INPUT_NAME = re.compile(r"^ ([.\w$]\S*)$")
INPUT_REST = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+) (.+)$")
PRODUCT_ARCHIVE = re.compile(r"(^|/)(libz\w+\.a|objects\.a)$")
LTO_OBJECT = re.compile(r"\.ltrans\.o$")
# a function's definition in the product's sources: at the start of a line,
# its return type, then its (qualified) name and "("
DEFINITION = re.compile(r"^[A-Za-z_][\w:<>,*& ]*?[\s*&]([A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)?)\(")

TYPES = {1: "cursor", 2: "bitmap", 3: "icon", 4: "menu", 5: "dialog", 6: "string", 12: "group cursor",
         14: "group icon", 16: "version", 24: "manifest"}


def tool(name):
    return os.environ.get(name.upper(), "i686-w64-mingw32-" + name)


class Piece:
    """One input section in the program: where, how big, from which file."""

    def __init__(self, output, name, address, size, source):
        self.output, self.name, self.address, self.size, self.source = output, name, address, size, source
        self.row = None

    @property
    def end(self):
        return self.address + self.size


def read_map(path):
    """The input sections of the map, and the files that the link loaded."""
    pieces, loads = [], []
    output = pending = None
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("Linker script and memory map")), len(lines))
    for line in lines[start:]:
        if line.startswith("LOAD "):
            loads.append(line[5:])
            continue
        m = OUTPUT.match(line)
        if m:
            output, pending = m.group(1), None
            continue
        if pending is not None:
            m = INPUT_REST.match(line)
            if m:
                pieces.append(Piece(output, pending, int(m.group(1), 16), int(m.group(2), 16), m.group(3)))
            pending = None
            continue
        m = INPUT.match(line)
        if m and not m.group(1).startswith("*"):
            pieces.append(Piece(output, m.group(1), int(m.group(2), 16), int(m.group(3), 16), m.group(4)))
            continue
        m = INPUT_NAME.match(line)
        if m and output:
            pending = m.group(1)
    return [p for p in pieces if p.size and p.address], loads


def archive_member(source):
    """'/x/libstdc++.a(string-inst.o)' -> ('/x/libstdc++.a', 'string-inst.o')."""
    m = re.match(r"^(.*)\((.*)\)$", source)
    return (m.group(1), m.group(2)) if m else (source, None)


def base_symbol(name):
    """A symbol without what the optimiser appends to a copy of it
    ('.constprop.0', '.isra.0', '.lto_priv.1', '.part.0', '.cold')."""
    return name.split(".", 1)[0] if not name.startswith(".") else name


class Units:
    """Which unit of the product a file of the link, or a symbol, is."""

    def __init__(self, root, build, program):
        self.root, self.build = root, build
        self.target = os.path.splitext(os.path.basename(program))[0]
        self.by_symbol = collections.defaultdict(set)
        self.definitions = None
        self.readable = {}
        self.supcxx = {}

    def resolve(self, path):
        """A path of the map, relative to the folder that ran the link: the
        top of the build tree (Ninja) or the target's folder (Makefiles)."""
        if os.path.isabs(path):
            return path if os.path.exists(path) else None
        for folder in [self.build] + sorted(os.path.join(self.build, d) for d in os.listdir(self.build)):
            candidate = os.path.normpath(os.path.join(folder, path))
            if os.path.exists(candidate):
                return candidate
        return None

    def index(self, loads):
        """The symbols that each unit defines, from the product's libraries
        and objects that the link loaded."""
        for load in loads:
            if not (PRODUCT_ARCHIVE.search(load) or load.endswith(".obj")):
                continue
            path = self.resolve(load)
            if not path:
                continue
            out = subprocess.run([tool("nm"), "-A", "--defined-only", path],
                                 capture_output=True, text=True).stdout
            for line in out.splitlines():
                # "archive.a:member.obj:00000000 T name" or "object.obj:00000000 T name"
                m = re.match(r"^(.*):[0-9a-f]+ (\S) (\S+)$", line)
                if not m or m.group(2) in "aAU":
                    continue
                member = re.match(r"^.*\.a:([^:]+)$", m.group(1))
                unit = self.unit(load, member.group(1) if member else None)
                self.by_symbol[base_symbol(m.group(3))].add(unit)

    def unit(self, load, member):
        """'../libzundo.a', 'UDeinstall.cpp.obj' -> 'undo/UDeinstall.cpp'."""
        if member is None:
            # an object named by its path: <folder>/CMakeFiles/<target>.dir/<source>.obj,
            # with ".." written "__"
            m = re.match(r"^(?:(.*)/)?CMakeFiles/[^/]+\.dir/(.*)\.obj$", load)
            if m:
                source = "/".join(".." if part == "__" else part for part in m.group(2).split("/"))
                return os.path.normpath(os.path.join(m.group(1) or ".", source))
            return os.path.basename(load)
        source = member[:-4] if member.endswith(".obj") else member
        m = re.match(r"^libz(\w+)\.a$", os.path.basename(load))
        if m:
            return m.group(1) + "/" + source
        # the program's own objects: the folder that makes the program, or
        # the one folder that holds the source
        found = [d for d in sorted(os.listdir(self.root)) if os.path.isfile(os.path.join(self.root, d, source))]
        for folder in found:
            with open(os.path.join(self.root, folder, "CMakeLists.txt")) as f:
                if re.search(r"add_executable\(%s\b" % re.escape(self.target), f.read()):
                    return folder + "/" + source
        return (found[0] + "/" if len(found) == 1 else "") + source

    def of_symbol(self, name):
        units = self.by_symbol.get(base_symbol(name)) or self.by_definition(name)
        if not units:
            return SHARED if self.readable.get(name, "").startswith(LIBRARY) else UNNAMED
        return PRODUCT + next(iter(units)) if len(units) == 1 else SHARED

    def by_definition(self, name):
        """The units whose source defines a function that the optimiser kept
        apart only in the program (a static function that each unit's own
        code inlined): found by its name at the start of a line, as this
        code writes a definition. None when nothing matches."""
        if self.definitions is None:
            self.definitions = collections.defaultdict(set)
            units = {u for us in self.by_symbol.values() for u in us}
            for unit in units:
                path = os.path.join(self.root, unit)
                if os.path.isfile(path):
                    with open(path, errors="replace") as f:
                        for line in f:
                            m = DEFINITION.match(line)
                            if m:
                                self.definitions[m.group(1)].add(unit)
        if name not in self.readable:
            self.readable.update(demangle([name]))
        readable = self.readable[name].replace("(anonymous namespace)::", "")
        if readable.startswith(LIBRARY):
            return None  # one of the library's templates
        parts = readable.split("(", 1)[0].split("<", 1)[0].split("::")
        return self.definitions.get("::".join(parts[-2:])) or self.definitions.get(parts[-1])

    def supcxx_members(self, libstdcxx):
        lib = os.path.join(os.path.dirname(libstdcxx), "libsupc++.a")
        if lib not in self.supcxx:
            out = subprocess.run([tool("ar"), "t", lib], capture_output=True, text=True).stdout \
                if os.path.exists(lib) else ""
            self.supcxx[lib] = set(out.split())
        return self.supcxx[lib]

    def row(self, source):
        """The row of an input file of the link; None for the product's code
        optimised at the link, which goes by symbol."""
        if LTO_OBJECT.search(source):
            return None
        archive, member = archive_member(source)
        base = os.path.basename(archive)
        if member is None and " " in source:
            return LINKER  # "dll stuff", the linker's own tables
        if (member and PRODUCT_ARCHIVE.search(archive)) or (member is None and source.endswith(".obj")):
            return PRODUCT + self.unit(archive, member)
        if member and base == "libstdc++.a" and member in self.supcxx_members(archive):
            return LIBSUPCXX
        for pattern, name in RUNTIME:
            if pattern.match(base):
                return name
        if member and base.startswith("lib") and base.endswith(".a"):
            return IMPORTS  # an import library of a system DLL (or its delay-load twin)
        return "other: " + base


def column(piece):
    if piece.name.startswith(".gcc_except_table"):
        return "except"
    return piece.output if piece.output in KNOWN else "other"


def uleb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def sleb(data, at):
    value, end = uleb(data, at)
    bits = 7 * (end - at)
    return (value - (1 << bits) if value & (1 << (bits - 1)) else value), end


def encoded(data, at, encoding, address):
    """A pointer of the unwinder's tables (DW_EH_PE_*) at data[at], whose
    own address is ADDRESS: its value and where the next field starts."""
    form = encoding & 0x0F
    if form in (0x00, 0x03):
        value, end = struct.unpack_from("<I", data, at)[0], at + 4
    elif form == 0x0B:
        value, end = struct.unpack_from("<i", data, at)[0], at + 4
    elif form == 0x02:
        value, end = struct.unpack_from("<H", data, at)[0], at + 2
    elif form == 0x0A:
        value, end = struct.unpack_from("<h", data, at)[0], at + 2
    elif form == 0x01:
        value, end = uleb(data, at)
    elif form == 0x09:
        value, end = sleb(data, at)
    else:
        raise ValueError("pointer encoding %#x" % encoding)
    if encoding & 0x70 == 0x10:
        value += address
    return value & 0xFFFFFFFF, end


def frame_entries(data, base):
    """The entries of an .eh_frame section at address BASE: (address, size,
    the function's address or None for a CIE, the address of its exception
    table or None)."""
    cies, at = {}, 0
    while at + 4 <= len(data):
        length = struct.unpack_from("<I", data, at)[0]
        if length == 0:
            yield base + at, 4, None, None
            at += 4
            continue
        body = at + 4
        ident = struct.unpack_from("<I", data, body)[0]
        if ident == 0:
            cies[at] = cie_encodings(data, body + 4)
            yield base + at, length + 4, None, None
        else:
            fde_encoding, lsda_encoding, augmented = cies.get(body - ident, (0, None, False))
            where = body + 4
            function, where = encoded(data, where, fde_encoding, base + where)
            _, where = encoded(data, where, fde_encoding & 0x0F, base + where)
            lsda = None
            if augmented:
                _, where = uleb(data, where)
                if lsda_encoding not in (None, 0xFF):
                    lsda, where = encoded(data, where, lsda_encoding, base + where)
            yield base + at, length + 4, function, lsda or None
        at = body + length


def cie_encodings(data, at):
    """A CIE's pointer encodings: of its FDEs' addresses, of their exception
    tables, and whether they carry augmentation data."""
    at += 1  # version
    end = data.index(b"\0", at)
    augmentation = data[at:end].decode("ascii", "replace")
    at = end + 1
    _, at = uleb(data, at)  # code alignment
    _, at = sleb(data, at)  # data alignment
    at += 1  # return address register
    fde, lsda = 0, None
    if augmentation.startswith("z"):
        _, at = uleb(data, at)
        for c in augmentation[1:]:
            if c == "R":
                fde, at = data[at], at + 1
            elif c == "L":
                lsda, at = data[at], at + 1
            elif c == "P":
                personality = data[at]
                _, at = encoded(data, at + 1, personality & 0x7F, 0)
    return fde, lsda, augmentation.startswith("z")


def relocations(pe):
    """The addresses (RVAs) that the base relocations patch, and the bytes of
    the table that are the pages' headers and padding."""
    rva, size = pe.dirs[5]
    if not size:
        return [], 0
    data = pe.data[pe.offset(rva):pe.offset(rva) + size]
    at, targets, headers = 0, [], 0
    while at + 8 <= len(data):
        page, block = struct.unpack_from("<II", data, at)
        if block < 8:
            break
        headers += 8
        for i in range((block - 8) // 2):
            entry = struct.unpack_from("<H", data, at + 8 + 2 * i)[0]
            if entry >> 12:
                targets.append(page + (entry & 0xFFF))
            else:
                headers += 2  # the zero entry that pads a block to four bytes
        at += block
    return targets, headers


def resources(pe):
    """(type, name, language, bytes) of every resource."""
    base = pe.dirs[2][0]
    if not base:
        return []

    def entries(rva):
        for key, target in pe.resource_entries(rva):
            yield key, base + (target & 0x7FFFFFFF)

    found = []
    for kind, names in entries(base):
        for ident, langs in entries(names):
            for lang, leaf in entries(langs):
                found.append((kind, ident, lang, struct.unpack_from("<I", pe.data, pe.offset(leaf) + 4)[0]))
    return found


def payload_files(program):
    """The payload's file names by resource number, from the build's payload.rc."""
    rc = os.path.join(os.path.dirname(os.path.abspath(program)), "..", "resources", "payload.rc")
    names = {}
    if os.path.exists(rc):
        with open(rc, errors="replace") as f:
            for line in f:
                m = re.match(r'^(\d+) ZORVANE "(.*)"', line)
                if m:
                    names[int(m.group(1))] = re.sub(r"^.*/resources/payload/", "", m.group(2))
    return names


def symbols(program):
    """(address, name) of the symbols of the program's code and data, from
    PROGRAM.debug, in address order."""
    path = program + ".debug"
    if not os.path.exists(path):
        return []
    out = subprocess.run([tool("nm"), "--numeric-sort", "--defined-only", path],
                         capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTdDrRbB" and not fields[2].startswith("."):
            found.append((int(fields[0], 16), fields[2]))
    return found


class Program:
    def __init__(self, path, root):
        self.path = path
        self.pe = Pe(path)
        self.size = len(self.pe.data)
        map_path = path + ".map"
        if not os.path.exists(map_path):
            sys.exit("size-map.py: %s has no linker map beside it (%s); the project's build writes one"
                     % (path, map_path))
        pieces, loads = read_map(map_path)
        self.units = Units(root, os.path.dirname(os.path.dirname(os.path.abspath(path))), path)
        self.units.index(loads)
        # only what is in the file: not .bss, nor the debug sections that the
        # strip moved into PROGRAM.debug
        in_file = {name for name, raw in self.section_sizes() if raw}
        self.pieces = sorted((p for p in pieces if p.output in in_file), key=lambda p: p.address)
        self.starts = [p.address for p in self.pieces]
        for p in self.pieces:
            p.row = self.units.row(p.source)
        self.symbols = symbols(path)
        self.relocation_sites, self.relocation_headers = relocations(self.pe)
        self.segment_pieces()
        self.rows = collections.defaultdict(collections.Counter)
        self.items = collections.Counter()  # (row, name) -> bytes, for the largest
        for p in self.pieces:
            if p.output in (".rsrc", ".reloc"):
                continue
            if p.row is not None:
                self.add(p.row, column(p), p.size, self.item_name(p))
            elif p.output == ".eh_frame":
                self.split_frames(p)
            elif not p.name.startswith(".gcc_except_table"):
                for start, end, row, name in p.segments:
                    self.add(row, column(p), end - start, name)
        self.split_exception_tables()
        for rva in self.relocation_sites:
            self.add(self.owner(rva + self.pe.image_base)[0], ".reloc", 2)
        self.add(LINKER, ".reloc", self.relocation_headers)
        self.count_resources()
        # the headers and the zeros that align each section in the file
        counted = sum(sum(c.values()) for c in self.rows.values())
        self.headers = min((raw for _, _, raw in self.pe.sections if raw), default=self.size)
        self.padding = self.size - self.headers - counted

    def add(self, row, col, size, name=None):
        self.rows[row][col] += size
        if name and col not in (".reloc", ".rsrc", ".idata"):
            self.items[(row, name)] += size

    def item_name(self, p):
        archive, member = archive_member(p.source)
        if p.row.startswith(PRODUCT):
            return p.name.split("$", 1)[1] if "$" in p.name else "(%s of the unit)" % p.name
        return member or os.path.basename(archive)

    def piece_at(self, address):
        i = bisect.bisect_right(self.starts, address) - 1
        if i >= 0 and address < self.pieces[i].end:
            return self.pieces[i]
        return None

    def owner(self, address):
        """The row and item of the byte at ADDRESS."""
        piece = self.piece_at(address)
        if piece is None:
            return LINKER, None
        if piece.row is not None:
            return piece.row, self.item_name(piece)
        i = bisect.bisect_right(piece.segment_starts, address) - 1
        if i < 0:
            return UNNAMED, None
        return piece.segments[i][2], piece.segments[i][3]

    # ---- the product's code optimised at the link, by symbol

    def segment_pieces(self):
        """Cuts each piece of the code optimised at the link into segments,
        each with its row and item. Code goes by its functions' symbols. Data
        goes by its symbols too, and the data without one (a string literal,
        a jump table) from where an address points into it to the next such
        place, to the unit whose code or data points there."""
        lto = [p for p in self.pieces if p.row is None and p.output != ".eh_frame"
               and not p.name.startswith(".gcc_except_table")]
        targets = collections.defaultdict(list)  # address -> the places that hold it
        for rva in self.relocation_sites:
            site = rva + self.pe.image_base
            target = self.pe.u32(rva)
            piece = self.piece_at(target)
            if piece is not None and piece.row is None:
                targets[target].append(site)
        for p in lto:
            named = [(a, n) for a, n in self.symbols if p.address <= a < p.end]
            cuts = dict(named)
            if p.output != ".text":
                for t in targets:
                    if p.address <= t < p.end and t not in cuts:
                        cuts[t] = None
            if p.address not in cuts:
                cuts[p.address] = None
            order = sorted(cuts)
            p.segment_starts = order
            p.segments = [[a, b, self.units.of_symbol(cuts[a]) if cuts[a] else None, cuts[a]]
                          for a, b in zip(order, order[1:] + [p.end])]
        # a segment without a symbol goes to what points to it; a pointer
        # held in data counts once the data's own owner is known
        for _ in range(3):
            for p in lto:
                for seg in p.segments:
                    if seg[2] is None:
                        owners = {self.owner(site)[0] for site in targets.get(seg[0], [])}
                        owners.discard(None)
                        if len(owners) == 1:
                            seg[2] = owners.pop()
                        elif len(owners) > 1:
                            seg[2] = SHARED
        for p in lto:
            for seg in p.segments:
                if seg[2] is None:
                    seg[2] = UNNAMED

    def frame_data(self, p):
        return self.pe.data[self.pe.offset(p.address - self.pe.image_base):][:p.size]

    def split_frames(self, p):
        for _, size, function, _ in frame_entries(self.frame_data(p), p.address):
            row, name = self.owner(function) if function is not None else (UNNAMED, None)
            self.add(row, ".eh_frame", size, name)

    def split_exception_tables(self):
        """Each function's table of .gcc_except_table, found through its
        unwind entry: from its start to the next table's."""
        tables = {}
        for p in self.pieces:
            if p.output == ".eh_frame":
                for _, _, function, lsda in frame_entries(self.frame_data(p), p.address):
                    if function is not None and lsda is not None:
                        tables[lsda] = function
        for p in self.pieces:
            if p.row is not None or not p.name.startswith(".gcc_except_table"):
                continue
            starts = sorted(a for a in tables if p.address <= a < p.end)
            if not starts or starts[0] > p.address:
                self.add(UNNAMED, "except", (starts[0] if starts else p.end) - p.address)
            for a, b in zip(starts, starts[1:] + [p.end]):
                row, name = self.owner(tables[a])
                self.add(row, "except", b - a, name)

    # ---- resources

    def count_resources(self):
        self.resources = resources(self.pe)
        for kind, _, _, size in self.resources:
            self.add(PAYLOAD if kind == "ZORVANE" else OWN_RESOURCES, ".rsrc", size)
        rsrc = dict(self.section_sizes()).get(".rsrc")
        if rsrc:
            self.add(DIRECTORY, ".rsrc", rsrc - sum(r[3] for r in self.resources))

    def section_sizes(self):
        """(name, raw size) of each section. A name longer than eight
        characters ("/4") is in the string table after the symbols."""
        data = self.pe.data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        count, table, nsymbols, optsize = struct.unpack_from("<2xH4xIIH", data, pe + 4)
        strings = table + 18 * nsymbols
        for i in range(count):
            off = pe + 24 + optsize + 40 * i
            name = data[off:off + 8].rstrip(b"\0").decode("ascii", "replace")
            if name.startswith("/") and name[1:].isdigit() and table:
                at = strings + int(name[1:])
                name = data[at:data.index(b"\0", at)].decode("ascii", "replace")
            yield name, struct.unpack_from("<I", data, off + 16)[0]

    def totals(self):
        return {row: sum(c.values()) for row, c in self.rows.items()}


def demangle(names):
    """Readable names: a symbol carries the target's underscore ('__ZN...'),
    a section name's part does not ('_ZN...')."""
    filt = shutil.which(tool("c++filt")) or shutil.which("c++filt")
    plain = [n[1:] if n.startswith("__Z") else n for n in names]
    if not filt or not names:
        return dict(zip(names, plain))
    out = subprocess.run([filt, "--no-strip-underscore"], input="\n".join(plain),
                         capture_output=True, text=True).stdout.splitlines()
    out = [line.replace(STRING, "std::string") for line in out]
    return dict(zip(names, out if len(out) == len(names) else plain))


def label(row):
    return row[len(PRODUCT):] if row.startswith(PRODUCT) else row


def fmt(n):
    return "{:,}".format(n) if n else "."


def print_table(prog):
    totals = prog.totals()
    product = sorted((r for r in prog.rows if r.startswith(PRODUCT)), key=lambda r: -totals[r])
    others = sorted((r for r in prog.rows if not r.startswith(PRODUCT)), key=lambda r: -totals[r])
    width = max([len(label(r)) for r in prog.rows] + [28])
    head = "%-*s" % (width, "part") + "".join("%10s" % c for c in COLUMNS) + "%10s" % "total"
    print(head)
    print("-" * len(head))

    def line(text, counter):
        print("%-*s" % (width, text) + "".join("%10s" % fmt(counter[c]) for c in COLUMNS)
              + "%10s" % fmt(sum(counter[c] for c in COLUMNS)))

    for r in product:
        line(label(r), prog.rows[r])
    line("= the product's code", sum((prog.rows[r] for r in product), collections.Counter()))
    print()
    for r in others:
        line(label(r), prog.rows[r])
    print("%-*s%10s" % (width, "headers", fmt(prog.headers)))
    print("%-*s%10s" % (width, "alignment of the sections", fmt(prog.padding)))
    print("%-*s%10s" % (width, "= the file", fmt(prog.size)))


def print_resources(prog):
    payload = payload_files(prog.path)
    print()
    print("Resources (.rsrc), by type and name:")
    def order(r):
        kind, ident = r[0], r[1]
        return (kind == "ZORVANE", isinstance(kind, str), str(kind), isinstance(ident, str), ident if isinstance(ident, int) else 0, str(ident))

    for kind, ident, lang, size in sorted(prog.resources, key=order):
        what = TYPES.get(kind, kind)
        extra = "  " + payload[ident] if kind == "ZORVANE" and ident in payload else ""
        print("  %-10s %-10s %5s %10s%s" % (what, ident, lang, fmt(size), extra))


def print_largest(prog, top):
    biggest = [(key, size) for key, size in prog.items.most_common() if key[1]][:top]
    names = demangle([name for (_, name), _ in biggest])
    print()
    print("The %d largest contributors (a function or table with its unwind and exception tables,"
          " or a runtime member):" % len(biggest))
    for (row, name), size in biggest:
        print("  %8s  %-28s %s" % (fmt(size), label(row), names.get(name, name)))


def print_compare(old, new):
    a, b = old.totals(), new.totals()
    rows = sorted(set(a) | set(b), key=lambda r: (not r.startswith(PRODUCT), -b.get(r, 0), -a.get(r, 0)))
    width = max([len(label(r)) for r in rows] + [28])
    print("%-*s%10s%10s%10s" % (width, "part", "before", "after", "change"))
    for r in rows:
        x, y = a.get(r, 0), b.get(r, 0)
        if x or y:
            print("%-*s%10s%10s%+10d" % (width, label(r), fmt(x), fmt(y), y - x))
    for text, x, y in (("headers", old.headers, new.headers),
                       ("alignment of the sections", old.padding, new.padding),
                       ("= the file", old.size, new.size)):
        print("%-*s%10s%10s%+10d" % (width, text, fmt(x), fmt(y), y - x))


USAGE = "usage: size-map.py [--top N] PROGRAM | size-map.py --base OLD PROGRAM | size-map.py --check PROGRAM"


def check(prog):
    """Whether the map accounts for the program: the rows, the headers and
    the alignment add up to the file, and most of the product's code is
    given to its units."""
    problems = []
    sections = sum(1 for _, raw in prog.section_sizes() if raw)
    if not 0 <= prog.padding < 0x200 * sections:
        problems.append("the rows leave %d bytes of the file unexplained (at most %d align %d sections)"
                        % (prog.padding, 0x200 * sections - 1, sections))
    totals = prog.totals()
    product = sum(v for r, v in totals.items() if r.startswith(PRODUCT))
    if not product or totals.get(UNNAMED, 0) * 4 > product:
        problems.append("%s of the product's %s bytes have no unit" % (fmt(totals.get(UNNAMED, 0)), fmt(product)))
    for p in problems:
        print("%s: %s" % (os.path.basename(prog.path), p))
    if not problems:
        print("%s: %s bytes, %s of them the product's code in %d units" % (
            os.path.basename(prog.path), fmt(prog.size), fmt(product),
            sum(1 for r in totals if r.startswith(PRODUCT) and r not in (UNNAMED, SHARED))))
    return 1 if problems else 0


def main(argv):
    top, base, checking, args = 25, None, False, []
    it = iter(argv[1:])
    for a in it:
        if a == "--top":
            top = int(next(it, "25"))
        elif a == "--base":
            base = next(it, None)
        elif a == "--check":
            checking = True
        elif a.startswith("-"):
            sys.exit(USAGE)
        else:
            args.append(a)
    if len(args) != 1 or (base is None and "--base" in argv):
        sys.exit(USAGE)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    prog = Program(args[0], root)
    if checking:
        return check(prog)
    print("%s: %s bytes" % (os.path.basename(args[0]), fmt(prog.size)))
    print()
    if base:
        print_compare(Program(base, root), prog)
        return 0
    print_table(prog)
    print_resources(prog)
    print_largest(prog, top)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
