#!/usr/bin/env python3
"""Writes the per-IDE payload files: package projects, option files, package
resource scripts, unit headers and the stand-ins of the compiled units.

The seven IDE folders hold the same two packages in seven dialects; this
script is their one source, so that a change (a unit, a version number)
reaches every IDE alike. Run it by hand (python3 generate.py) after editing
it and commit what it wrote: the build itself needs no Python. The files
that exist once (sources, forms, documents, help, demos) are edited directly.

Text files get CR LF line ends, as the Windows tools write them; the
resource scripts, which only the build reads, Unix line ends.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
PAYLOAD = os.path.dirname(HERE)

VERSION = "1.19"
VERSION_RC = "1,19,0,0"
COMPANY = "Quorvelworks"
PRODUCT = "Zorvane component"
COPYRIGHT = "Copyright (c) 1999-2002 Quorvelworks"
RUNTIME_DESCRIPTION = "Zorvane component v1.19 runtime package"
# The same text as the setup program writes as the package's description
# into the IDE's list of design-time packages.
DESIGN_DESCRIPTION = "Standard edition of Zorvane component v1.19"

# The five units, in the order of the install script, and the package each
# belongs to: the component and its helpers run in the user's program, the
# registration and the About dialog only in the IDE.
UNITS = ["qnwZorvAbout", "qnwZorvCommon", "qnwZorvReg", "qnwZorvUtil", "qnwZorvane"]
RUNTIME_UNITS = ["qnwZorvane", "qnwZorvCommon", "qnwZorvUtil"]
DESIGN_UNITS = ["qnwZorvReg", "qnwZorvAbout"]


class Ide:
    def __init__(self, name, folder, num, cbuilder, runtime_requires, design_requires, tool_version=""):
        self.name = name                # "Delphi 5"
        self.folder = folder            # folder under resources/payload
        self.num = num                  # "50": zorv50, dclzorv50
        self.cbuilder = cbuilder
        self.runtime_requires = runtime_requires
        self.design_requires = design_requires
        self.tool_version = tool_version  # C++Builder project VERSION
        self.major = int(num[0])

    @property
    def runtime(self):
        return "zorv" + self.num

    @property
    def design(self):
        return "dclzorv" + self.num

    @property
    def package_ext(self):
        return ".dpl" if self.name == "Delphi 3" else ".bpl"


IDES = [
    Ide("Delphi 3", "delphi3", "30", False, ["vcl30"], ["vcl30", "zorv30"]),
    Ide("Delphi 4", "delphi4", "40", False, ["vcl40"], ["vcl40", "zorv40"]),
    Ide("Delphi 5", "delphi5", "50", False, ["vcl50"], ["vcl50", "zorv50"]),
    Ide("Delphi 6", "delphi6", "60", False, ["rtl", "vcl"], ["rtl", "vcl", "designide", "zorv60"]),
    Ide("C++Builder 4", "CBuilder4", "40", True, ["vcl40"], ["vcl40", "zorv40"], "BCB.04.04"),
    Ide("C++Builder 5", "CBuilder5", "50", True, ["vcl50"], ["vcl50", "zorv50"], "BCB.05.03"),
    Ide("C++Builder 6", "CBuilder6", "60", True, ["rtl", "vcl"], ["rtl", "vcl", "designide", "zorv60"], "BCB.06.00"),
]


def write(ide, name, lines):
    # The resource scripts are the build's own sources, with Unix line ends;
    # everything else is a file of the Windows tools.
    eol = "\n" if name.endswith(".rc") else "\r\n"
    path = os.path.join(PAYLOAD, ide.folder, name)
    with open(path, "wb") as f:
        f.write((eol.join(lines) + eol).encode("cp1251"))


# ---- Stand-ins of the compiled files --------------------------------------

def standins(ide):
    for unit in UNITS:
        write(ide, unit + ".dcu", [
            unit + ".dcu - stand-in for the compiled " + ide.name + " unit " + unit,
            "of the " + PRODUCT + " v" + VERSION + ".",
            "This is not a real compiled unit: the " + ide.name + " compiler cannot read it.",
        ])
        if ide.cbuilder:
            write(ide, unit + ".obj", [
                unit + ".obj - stand-in for the " + ide.name + " object file of unit " + unit,
                "of the " + PRODUCT + " v" + VERSION + ".",
                "This is not a real object file: the " + ide.name + " linker cannot read it.",
            ])


# ---- Package resources -----------------------------------------------------

def package_rc(ide, package, description, file_description):
    write(ide, package + ".res.rc", [
        "// " + package + ".res: the resources of the " + ide.name + " package " + package + ",",
        "// its version information (" + description + ").",
        "#include <windows.h>",
        "",
        "LANGUAGE LANG_RUSSIAN, SUBLANG_DEFAULT",
        "VS_VERSION_INFO VERSIONINFO",
        "FILEVERSION " + VERSION_RC,
        "PRODUCTVERSION " + VERSION_RC,
        "FILEFLAGSMASK VS_FFI_FILEFLAGSMASK",
        "FILEFLAGS 0",
        "FILEOS VOS__WINDOWS32",
        "FILETYPE VFT_DLL",
        "FILESUBTYPE 0",
        "BEGIN",
        "  BLOCK \"StringFileInfo\"",
        "  BEGIN",
        "    BLOCK \"041904E3\"",
        "    BEGIN",
        "      VALUE \"CompanyName\", \"" + COMPANY + "\"",
        "      VALUE \"FileDescription\", \"" + file_description + "\"",
        "      VALUE \"FileVersion\", \"1.19.0.0\"",
        "      VALUE \"InternalName\", \"" + package + "\"",
        "      VALUE \"LegalCopyright\", \"" + COPYRIGHT + "\"",
        "      VALUE \"OriginalFilename\", \"" + package + ide.package_ext + "\"",
        "      VALUE \"ProductName\", \"" + PRODUCT + "\"",
        "      VALUE \"ProductVersion\", \"" + VERSION + "\"",
        "    END",
        "  END",
        "  BLOCK \"VarFileInfo\"",
        "  BEGIN",
        "    VALUE \"Translation\", 0x0419, 1251",
        "  END",
        "END",
    ])


def package_resources(ide):
    package_rc(ide, ide.runtime, RUNTIME_DESCRIPTION, PRODUCT + " runtime package")
    package_rc(ide, ide.design, DESIGN_DESCRIPTION, PRODUCT + " design-time package")


# ---- Delphi: .dpk, .cfg, .dof ----------------------------------------------

def dpk(ide, package, design):
    switches = [
        "{$R *.res}",
        "{$ALIGN 8}" if ide.major >= 6 else "{$ALIGN ON}",
        "{$ASSERTIONS OFF}",
        "{$BOOLEVAL OFF}",
        "{$DEBUGINFO OFF}",
        "{$EXTENDEDSYNTAX ON}",
        "{$IMPORTEDDATA ON}",
        "{$IOCHECKS ON}",
        "{$LOCALSYMBOLS OFF}",
        "{$LONGSTRINGS ON}",
        "{$OPENSTRINGS ON}",
        "{$OPTIMIZATION ON}",
        "{$OVERFLOWCHECKS OFF}",
        "{$RANGECHECKS OFF}",
        "{$REFERENCEINFO OFF}",
        "{$SAFEDIVIDE OFF}",
        "{$STACKFRAMES OFF}",
        "{$TYPEDADDRESS OFF}",
        "{$VARSTRINGCHECKS ON}",
        "{$WRITEABLECONST ON}",
        "{$MINENUMSIZE 1}",
        "{$IMAGEBASE $400000}",
        "{$DESCRIPTION '" + (DESIGN_DESCRIPTION if design else RUNTIME_DESCRIPTION) + "'}",
        "{$DESIGNONLY}" if design else "{$RUNONLY}",
    ]
    if ide.major >= 4:
        switches.append("{$IMPLICITBUILD OFF}")
    requires = ide.design_requires if design else ide.runtime_requires
    units = DESIGN_UNITS if design else RUNTIME_UNITS
    lines = ["package " + package + ";", ""] + switches + ["", "requires"]
    lines += ["  " + r + ("," if i < len(requires) - 1 else ";") for i, r in enumerate(requires)]
    # The units come compiled (.dcu), without their sources: no "in" clauses.
    lines += ["", "contains"]
    lines += ["  " + u + ("," if i < len(units) - 1 else ";") for i, u in enumerate(units)]
    lines += ["", "end."]
    write(ide, package + ".dpk", lines)


def cfg(ide, package):
    # The compiler's switches as the IDE writes them for dcc32. No -LE / -LN:
    # the package is to be written into the package's own folder, where the
    # setup program looks for it.
    lines = []
    for letter, value in [("A", "8" if ide.major >= 6 else "+"), ("B", "-"), ("C", "-"), ("D", "-"),
                          ("E", "-"), ("F", "-"), ("G", "+"), ("H", "+"), ("I", "+"), ("J", "+"),
                          ("K", "-"), ("L", "-"), ("M", "-"), ("N", "+"), ("O", "+"), ("P", "+"),
                          ("Q", "-"), ("R", "-"), ("S", "-"), ("T", "-"), ("U", "-"), ("V", "+"),
                          ("W", "-"), ("X", "+"), ("Y", "-"), ("Z", "1")]:
        lines.append("-$" + letter + value)
    lines += [
        "-cg",
        "-AWinTypes=Windows;WinProcs=Windows;DbiTypes=BDE;DbiProcs=BDE;DbiErrs=BDE;",
        "-H+",
        "-W+",
        "-M",
        "-$M16384,1048576",
        "-K$00400000",
        "-Z",
    ]
    if ide.major >= 6:
        lines += ["-w-SYMBOL_PLATFORM", "-w-UNIT_PLATFORM"]
    write(ide, package + ".cfg", lines)


def version_info_ini(ide, package, design):
    return [
        "[Version Info]",
        "IncludeVerInfo=1",
        "AutoIncBuild=0",
        "MajorVer=1",
        "MinorVer=19",
        "Release=0",
        "Build=0",
        "Debug=0",
        "PreRelease=0",
        "Special=0",
        "Private=0",
        "DLL=0",
        "Locale=1049",
        "CodePage=1251",
        "[Version Info Keys]",
        "CompanyName=" + COMPANY,
        "FileDescription=" + PRODUCT + (" design-time package" if design else " runtime package"),
        "FileVersion=1.19.0.0",
        "InternalName=" + package,
        "LegalCopyright=" + COPYRIGHT,
        "LegalTrademarks=",
        "OriginalFilename=" + package + ide.package_ext,
        "ProductName=" + PRODUCT,
        "ProductVersion=" + VERSION,
        "Comments=",
    ]


def dof(ide, package, design):
    lines = []
    if ide.major >= 5:
        lines += ["[FileVersion]", "Version=%d.0" % ide.major]
    lines.append("[Compiler]")
    for letter, value in [("A", "8" if ide.major >= 6 else "1"), ("B", "0"), ("C", "0"), ("D", "0"),
                          ("E", "0"), ("F", "0"), ("G", "1"), ("H", "1"), ("I", "1"), ("J", "1"),
                          ("K", "0"), ("L", "0"), ("M", "0"), ("N", "1"), ("O", "1"), ("P", "1"),
                          ("Q", "0"), ("R", "0"), ("S", "0"), ("T", "0"), ("U", "0"), ("V", "1"),
                          ("W", "0"), ("X", "1"), ("Y", "0"), ("Z", "1")]:
        lines.append(letter + "=" + value)
    lines += [
        "ShowHints=1",
        "ShowWarnings=1",
        "UnitAliases=WinTypes=Windows;WinProcs=Windows;DbiTypes=BDE;DbiProcs=BDE;DbiErrs=BDE;",
    ]
    if ide.major >= 6:
        lines += ["SymbolDeprecated=1", "SymbolLibrary=1", "SymbolPlatform=0",
                  "UnitLibrary=1", "UnitPlatform=0", "UnitDeprecated=1"]
    lines += [
        "[Linker]",
        "MapFile=0",
        "OutputObjs=0",
        "ConsoleApp=1",
        "DebugInfo=0",
        "RemoteSymbols=0",
        "MinStackSize=16384",
        "MaxStackSize=1048576",
        "ImageBase=4194304",
        "ExeDescription=" + (DESIGN_DESCRIPTION if design else RUNTIME_DESCRIPTION),
        "[Directories]",
        "OutputDir=",
        "UnitOutputDir=",
        "PackageDLLOutputDir=",
        "PackageDCPOutputDir=",
        "SearchPath=",
        "Packages=",
        "Conditionals=",
        "DebugSourceDirs=",
        "UsePackages=0",
        "[Parameters]",
        "RunParams=",
        "HostApplication=",
    ]
    if ide.major >= 5:
        lines += ["[Language]", "ActiveLang=", "ProjectLang=$00000419", "RootDir="]
    lines += version_info_ini(ide, package, design)
    write(ide, package + ".dof", lines)


def delphi(ide):
    for package, design in ((ide.runtime, False), (ide.design, True)):
        dpk(ide, package, design)
        if ide.major >= 4:
            cfg(ide, package)
            dof(ide, package, design)


# ---- C++Builder: .cpp, .bpk, .mak ------------------------------------------

RULE = "//---------------------------------------------------------------------------"


def package_cpp(ide, package, design):
    lines = [RULE, "", "#include <vcl.h>", "#pragma hdrstop"]
    lines.append("USERES(\"" + package + ".res\");")
    for r in (ide.design_requires if design else ide.runtime_requires):
        lines.append("USEPACKAGE(\"" + r + ".bpi\");")
    for unit in (DESIGN_UNITS if design else RUNTIME_UNITS):
        if unit == "qnwZorvAbout":
            lines.append("USEFORMNS(\"qnwZorvAbout.pas\", Qnwzorvabout, qnwZorvAboutForm);")
        else:
            lines.append("USEUNIT(\"" + unit + ".pas\");")
    lines += [
        RULE,
        "#pragma package(smart_init)",
        RULE,
        "",
        "//   Package source.",
        RULE,
        "",
        "#pragma argsused",
        "int WINAPI DllEntryPoint(HINSTANCE hinst, unsigned long reason, void*)",
        "{",
        "        return 1;",
        "}",
        RULE,
    ]
    write(ide, package + ".cpp", lines)


def bcb_macros(ide, package, design):
    requires = ide.design_requires if design else ide.runtime_requires
    units = DESIGN_UNITS if design else RUNTIME_UNITS
    return {
        "PROJECT": package + ".bpl",
        "OBJFILES": " ".join([package + ".obj"] + [u + ".obj" for u in units]),
        "RESFILES": package + ".res",
        "PACKAGES": " ".join(r + ".bpi" for r in requires),
        "SPARELIBS": " ".join(r + ".lib" for r in requires if not r.startswith("zorv") and r != "designide"),
        "DESCRIPTION": DESIGN_DESCRIPTION if design else RUNTIME_DESCRIPTION,
        "PACKAGE_KIND": "-Gpd" if design else "-Gpr",
        "CSM": "vcl%s.csm" % ide.num,
    }


def ideoptions(ide, package, design):
    lines = version_info_ini(ide, package, design)
    # The ini sections of the IDE options are separated by empty lines.
    out = []
    for line in lines:
        if line.startswith("[") and line != "[Version Info]":
            out.append("")
        out.append(line)
    out += [
        "",
        "[Debugging]",
        "DebugSourceDirs=$(BCB)\\source\\vcl",
        "",
        "[Parameters]",
        "RunParams=",
        "HostApplication=",
        "RemoteHost=",
        "RemotePath=",
        "RemoteDebug=0",
        "",
        "[Compiler]",
        "InMemoryExe=0",
        "ShowInfoMsgs=0",
    ]
    if ide.major >= 5:
        out += ["LinkDebugVcl=0"]
    return out


MAKE_HEADER = [
    "# ---------------------------------------------------------------------------",
    "!if !$d(BCB)",
    "BCB = $(MAKEDIR)\\..",
    "!endif",
    "",
    "# ---------------------------------------------------------------------------",
    "# IDE SECTION",
    "# ---------------------------------------------------------------------------",
    "# The following section of the project makefile is managed by the BCB IDE.",
    "# It is recommended to use the IDE to change any of the values in this",
    "# section.",
    "# ---------------------------------------------------------------------------",
    "",
]

MAKE_RULER = "# ---------------------------------------------------------------------------"


def makefile(ide, package, design):
    """The make form of a package project: C++Builder 4's .bpk, and the
    .mak that C++Builder 5 and 6 export from their XML projects."""
    m = bcb_macros(ide, package, design)
    old = ide.major == 4
    lines = list(MAKE_HEADER)
    lines += ["VERSION = " + ide.tool_version, MAKE_RULER]
    lines += [
        "PROJECT = " + m["PROJECT"],
        "OBJFILES = " + m["OBJFILES"],
        "RESFILES = " + m["RESFILES"],
    ]
    if not old:
        lines.append("MAINSOURCE = " + package + ".cpp")
    lines += ["RESDEPEN = $(RESFILES)", "LIBFILES ="]
    if not old:
        lines += ["IDLFILES =", "IDLGENFILES ="]
    lines += [
        "LIBRARIES =",
        "PACKAGES = " + m["PACKAGES"],
        "SPARELIBS = " + m["SPARELIBS"],
        "DEFFILE =",
        MAKE_RULER,
        "PATHCPP = .;",
        "PATHASM = .;",
        "PATHPAS = .;",
        "PATHRC = .;",
        "DEBUGLIBPATH = $(BCB)\\lib\\debug",
        "RELEASELIBPATH = $(BCB)\\lib\\release",
        "USERDEFINES =",
        "SYSDEFINES = NO_STRICT;_RTLDLL;USEPACKAGES",
    ]
    if old:
        lines += [
            MAKE_RULER,
            "CFLAG1 = -I$(BCB)\\include;$(BCB)\\include\\vcl -O2 -Hc -H=$(BCB)\\lib\\" + m["CSM"] + " -w -Ve -a8 \\",
            "  -k- -vi -c -b- -w-par -w-inl -Vx -tWM -D$(SYSDEFINES);$(USERDEFINES)",
            "PFLAGS = -U$(BCB)\\lib\\obj;$(BCB)\\lib;$(RELEASELIBPATH) \\",
            "  -I$(BCB)\\include;$(BCB)\\include\\vcl -$Y- -$L- -$D- -v -JPHNE -M",
            "RFLAGS = -i$(BCB)\\include;$(BCB)\\include\\vcl",
            "AFLAGS = /i$(BCB)\\include /i$(BCB)\\include\\vcl /mx /w2 /zn",
            "LFLAGS = -L$(BCB)\\lib\\obj;$(BCB)\\lib;$(RELEASELIBPATH) \\",
            "  -D\"" + m["DESCRIPTION"] + "\" -aa -Tpp " + m["PACKAGE_KIND"] + " -x -Gn -Gl -Gi",
        ]
    else:
        lines += [
            "INCLUDEPATH = $(BCB)\\include;$(BCB)\\include\\vcl",
            "LIBPATH = $(BCB)\\lib\\obj;$(BCB)\\lib",
            "WARNINGS= -w-par",
            MAKE_RULER,
            "CFLAG1 = -O2 -H=$(BCB)\\lib\\" + m["CSM"] + " -Hc -Vx -Ve -X- -a8 -b- -k- -vi -c -tWM",
            "IDLCFLAGS = -I$(BCB)\\include -I$(BCB)\\include\\vcl -src_suffix cpp -boa",
            "PFLAGS = -$Y- -$L- -$D-" + (" -$A8" if ide.major >= 6 else "") + " -v -JPHNE -M",
            "RFLAGS =",
            "AFLAGS = /mx /w2 /zn",
            "LFLAGS = -D\"" + m["DESCRIPTION"] + "\" -aa -Tpp " + m["PACKAGE_KIND"] + " -x -Gn -Gl -Gi",
        ]
    lines += [
        MAKE_RULER,
        "ALLOBJ = c0pkg32.obj $(PACKAGES) Memmgr.Lib sysinit.obj $(OBJFILES)",
        "ALLRES = $(RESFILES)",
        "ALLLIB = $(LIBFILES) $(LIBRARIES) import32.lib cp32mti.lib",
        MAKE_RULER,
        "!ifdef IDEOPTIONS",
        "",
    ]
    lines += ideoptions(ide, package, design)
    lines += [
        "",
        "!endif",
        "",
        MAKE_RULER,
        "# MAKE SECTION",
        MAKE_RULER,
        "# This section of the project file is not used by the BCB IDE.  It is for",
        "# the benefit of building from the command-line using the MAKE utility.",
        MAKE_RULER,
        "",
        ".autodepend",
        MAKE_RULER,
    ]
    if not old:
        lines += [
            "!if \"$(USERDEFINES)\" != \"\"",
            "AUSERDEFINES = -d$(USERDEFINES:;= -d)",
            "!else",
            "AUSERDEFINES =",
            "!endif",
            "",
        ]
    lines += [
        "!if !$d(BCC32)",
        "BCC32 = bcc32",
        "!endif",
        "",
        "!if !$d(DCC32)",
        "DCC32 = dcc32",
        "!endif",
        "",
        "!if !$d(TASM32)",
        "TASM32 = tasm32",
        "!endif",
        "",
        "!if !$d(LINKER)",
        "LINKER = ilink32",
        "!endif",
        "",
        "!if !$d(BRCC32)",
        "BRCC32 = brcc32",
        "!endif",
        "",
        MAKE_RULER,
        "!if $d(PATHCPP)",
        ".PATH.CPP = $(PATHCPP)",
        ".PATH.C   = $(PATHCPP)",
        "!endif",
        "",
        "!if $d(PATHPAS)",
        ".PATH.PAS = $(PATHPAS)",
        "!endif",
        "",
        "!if $d(PATHASM)",
        ".PATH.ASM = $(PATHASM)",
        "!endif",
        "",
        "!if $d(PATHRC)",
        ".PATH.RC  = $(PATHRC)",
        "!endif",
        MAKE_RULER,
        "$(PROJECT): $(OBJFILES) $(RESDEPEN) $(DEFFILE)",
        "    $(BCB)\\BIN\\$(LINKER) @&&!",
        "    $(LFLAGS)" + ("" if old else " -L$(LIBPATH)") + " +",
        "    $(ALLOBJ), +",
        "    $(PROJECT),, +",
        "    $(ALLLIB), +",
        "    $(DEFFILE), +",
        "    $(ALLRES)",
        "!",
        MAKE_RULER,
    ]
    if old:
        pas = "    $(BCB)\\BIN\\$(DCC32) $(PFLAGS) {$< }"
        cpp = "    $(BCB)\\BIN\\$(BCC32) $(CFLAG1) -n$(@D) {$< }"
        rc = "    $(BCB)\\BIN\\$(BRCC32) $(RFLAGS) -fo$@ $<"
    else:
        pas = "    $(BCB)\\BIN\\$(DCC32) $(PFLAGS) -U$(INCLUDEPATH) -D$(USERDEFINES);$(SYSDEFINES) -O$(INCLUDEPATH) --BCB {$< }"
        cpp = "    $(BCB)\\BIN\\$(BCC32) $(CFLAG1) $(WARNINGS) -I$(INCLUDEPATH) -D$(USERDEFINES);$(SYSDEFINES) -n$(@D) {$< }"
        rc = "    $(BCB)\\BIN\\$(BRCC32) $(RFLAGS) -I$(INCLUDEPATH) -D$(USERDEFINES);$(SYSDEFINES) -fo$@ $<"
    lines += [
        ".pas.hpp:", pas, "",
        ".pas.obj:", pas, "",
        ".cpp.obj:", cpp, "",
        ".c.obj:", cpp, "",
        ".asm.obj:", "    $(BCB)\\BIN\\$(TASM32) $(AFLAGS) $<, $@", "",
        ".rc.res:", rc, "",
        MAKE_RULER,
    ]
    return lines


def xml_bpk(ide, package, design):
    """The XML project of C++Builder 5 and 6 (the IDE's own; make reads the
    exported .mak)."""
    m = bcb_macros(ide, package, design)

    def v(name, value):
        value = value.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;").replace(">", "&gt;")
        return "    <" + name + " value=\"" + value + "\"/>"

    lines = ["<?xml version='1.0' encoding='utf-8' ?>", "<!-- C++Builder XML Project -->", "<PROJECT>", "  <MACROS>"]
    lines += [
        v("VERSION", ide.tool_version),
        v("PROJECT", m["PROJECT"]),
        v("OBJFILES", m["OBJFILES"]),
        v("RESFILES", m["RESFILES"]),
        v("IDLFILES", ""),
        v("IDLGENFILES", ""),
        v("DEFFILE", ""),
        v("RESDEPEN", "$(RESFILES)"),
        v("LIBFILES", ""),
        v("LIBRARIES", ""),
        v("SPARELIBS", m["SPARELIBS"]),
        v("PACKAGES", m["PACKAGES"]),
        v("PATHCPP", ".;"),
        v("PATHPAS", ".;"),
        v("PATHRC", ".;"),
        v("PATHASM", ".;"),
        v("DEBUGLIBPATH", "$(BCB)\\lib\\debug"),
        v("RELEASELIBPATH", "$(BCB)\\lib\\release"),
        v("LINKER", "ilink32"),
        v("USERDEFINES", ""),
        v("SYSDEFINES", "NO_STRICT;_RTLDLL;USEPACKAGES"),
        v("MAINSOURCE", package + ".cpp"),
        v("INCLUDEPATH", "$(BCB)\\include;$(BCB)\\include\\vcl"),
        v("LIBPATH", "$(BCB)\\lib\\obj;$(BCB)\\lib"),
        v("WARNINGS", "-w-par"),
    ]
    if ide.major >= 6:
        lines.append(v("OTHERFILES", ""))
    lines += ["  </MACROS>", "  <OPTIONS>"]
    lines += [
        v("IDLCFLAGS", "-I$(BCB)\\include -I$(BCB)\\include\\vcl -src_suffix cpp -boa"),
        v("CFLAG1", "-O2 -H=$(BCB)\\lib\\" + m["CSM"] + " -Hc -Vx -Ve -X- -a8 -b- -k- -vi -c -tWM"),
        v("PFLAGS", "-$Y- -$L- -$D-" + (" -$A8" if ide.major >= 6 else "") + " -v -JPHNE -M"),
        v("RFLAGS", ""),
        v("AFLAGS", "/mx /w2 /zn"),
        v("LFLAGS", "-D\"" + m["DESCRIPTION"] + "\" -aa -Tpp " + m["PACKAGE_KIND"] + " -x -Gn -Gl -Gi"),
    ]
    if ide.major >= 6:
        lines.append(v("OTHERFILES", ""))
    lines += ["  </OPTIONS>", "  <LINKER>"]
    lines += [
        v("ALLOBJ", "c0pkg32.obj $(PACKAGES) Memmgr.Lib sysinit.obj $(OBJFILES)"),
        v("ALLRES", "$(RESFILES)"),
        v("ALLLIB", "$(LIBFILES) $(LIBRARIES) import32.lib cp32mti.lib"),
    ]
    if ide.major >= 6:
        lines.append(v("OTHERFILES", ""))
    lines.append("  </LINKER>")
    if ide.major >= 6:
        # C++Builder 6 keeps the project's files here rather than in
        # USEUNIT lines (which it still honours in the package source).
        def f(filename, unitname, container, formname=""):
            return ("      <FILE FILENAME=\"" + filename + "\" FORMNAME=\"" + formname + "\" UNITNAME=\"" + unitname
                    + "\" CONTAINERID=\"" + container + "\" DESIGNCLASS=\"\" LOCALCOMMAND=\"\"/>")

        lines.append("  <FILELIST>")
        lines.append(f(package + ".res", package + ".res", "ResTool"))
        lines.append(f(package + ".cpp", package, "CCompiler"))
        for r in (ide.design_requires if design else ide.runtime_requires):
            lines.append(f(r + ".bpi", r, "BPITool"))
        for unit in (DESIGN_UNITS if design else RUNTIME_UNITS):
            form = "qnwZorvAboutForm" if unit == "qnwZorvAbout" else ""
            lines.append(f(unit + ".pas", unit, "PascalCompiler", form))
        lines += ["  </FILELIST>", "  <BUILDTOOLS>", "  </BUILDTOOLS>", ""]
    lines.append("  <IDEOPTIONS>")
    lines += ideoptions(ide, package, design)
    lines += ["  </IDEOPTIONS>", "</PROJECT>"]
    return lines


def cbuilder(ide):
    for package, design in ((ide.runtime, False), (ide.design, True)):
        package_cpp(ide, package, design)
        if ide.major == 4:
            write(ide, package + ".bpk", makefile(ide, package, design))
        else:
            write(ide, package + ".bpk", xml_bpk(ide, package, design))
            write(ide, package + ".mak", makefile(ide, package, design))


# ---- C++Builder: the units' headers ----------------------------------------

def hpp_copyright(ide):
    return {
        4: ["// Borland C++ Builder", "// Copyright (c) 1995, 1999 by Borland International", "// All rights reserved"],
        5: ["// Borland C++ Builder", "// Copyright (c) 1995, 2000 by Borland International", "// All rights reserved"],
        6: ["// Borland C++ Builder", "// Copyright (c) 1995, 2002 by Borland Software Corporation",
            "// All rights reserved"],
    }[ide.major]


def hpp(ide, unit, uses, body):
    """A header as the Pascal compiler writes it for C++Builder (-JPHNE):
    the used units' headers in reverse order, the unit's namespace, and the
    declarations of its interface."""
    ns = unit[0].upper() + unit[1:].lower()
    lines = hpp_copyright(ide) + [
        "",
        "// (DO NOT EDIT: machine generated header) '" + unit + ".pas' rev: %d.00" % ide.major,
        "",
        "#ifndef " + unit + "HPP",
        "#define " + unit + "HPP",
        "",
    ]
    if ide.major >= 6:
        lines.append("#pragma delphiheader begin")
    lines += ["#pragma option push -w-", "#pragma option push -Vx"]
    for u in reversed(["System", "SysInit"] + uses):
        lines.append("#include <" + u + ".hpp>\t// Pascal unit")
    lines += [
        "",
        "//-- user supplied -----------------------------------------------------------",
        "",
        "namespace " + ns,
        "{",
    ]
    lines += body
    lines += [
        "",
        "}\t/* namespace " + ns + " */",
        "#if !defined(NO_IMPLICIT_NAMESPACE_USE)",
        "using namespace " + ns + ";",
        "#endif",
        "#pragma option pop\t// -w-",
        "#pragma option pop\t// -Vx",
        "",
    ]
    if ide.major >= 6:
        lines += ["#pragma delphiheader end."]
    lines += [
        "//-- end unit ----------------------------------------------------------------",
        "#endif\t// " + unit,
    ]
    write(ide, unit + ".hpp", lines)


TYPES = "//-- type declarations -------------------------------------------------------"
VARS = "//-- var, const, procedure ---------------------------------------------------"


def headers(ide):
    hpp(ide, "qnwZorvCommon", [], [
        TYPES,
        "typedef AnsiString TqnwAboutInfo;",
        "",
        "typedef void __fastcall (__closure *TqnwIdleEvent)(System::TObject* Sender, unsigned IdleSeconds);",
        "",
        VARS,
        "#define qnwZorvVersion \"1.19\"",
        "static const int qnwZorvVersionNumber = 0x10013;",
        "#define qnwZorvCompany \"Quorvelworks\"",
        "#define qnwZorvTitle \"Zorvane component\"",
        "#define qnwZorvWebPage \"https://quorvelworks.example/\"",
        "#define qnwZorvPalettePage \"Quorvelworks\"",
        "#define qnwZorvDllName \"qnwZorv.dll\"",
        "static const Word qnwDefaultInterval = 0x3e8;",
        "static const Shortint qnwDefaultIdleLimit = 0x3c;",
        "static const Word qnwsTitle = 0x6e8c;",
        "static const Word qnwsVersion = 0x6e8d;",
        "static const Word qnwsCopyright = 0x6e8e;",
        "static const Word qnwsDescription = 0x6e8f;",
        "static const Word qnwsWebPage = 0x6e90;",
        "static const Word qnwsNoIdleService = 0x6e91;",
        "static const Word qnwsBadInterval = 0x6e92;",
        "extern PACKAGE AnsiString __fastcall qnwLoadStr(int Ident);",
    ])
    hpp(ide, "qnwZorvUtil", ["Windows"], [
        TYPES,
        "typedef unsigned __stdcall (*TqnwDllFunction)(void);",
        "",
        VARS,
        "extern PACKAGE bool __fastcall qnwIdleServiceAvailable(void);",
        "extern PACKAGE unsigned __fastcall qnwGetIdleTime(void);",
        "extern PACKAGE unsigned __fastcall qnwGetIdleSeconds(void);",
        "extern PACKAGE void __fastcall qnwReleaseIdleService(void);",
    ])
    hpp(ide, "qnwZorvane", ["Classes", "ExtCtrls", "qnwZorvCommon"], [
        TYPES,
        "class DELPHICLASS TqnwZorvane;",
        "#pragma pack(push, 4)",
        "class PASCALIMPLEMENTATION TqnwZorvane : public Classes::TComponent ",
        "{",
        "\ttypedef Classes::TComponent inherited;",
        "\t",
        "private:",
        "\tQnwzorvcommon::TqnwAboutInfo FAbout;",
        "\tbool FEnabled;",
        "\tbool FIdle;",
        "\tunsigned FIdleLimit;",
        "\tunsigned FInterval;",
        "\tExtctrls::TTimer* FTimer;",
        "\tClasses::TNotifyEvent FOnActive;",
        "\tQnwzorvcommon::TqnwIdleEvent FOnIdle;",
        "\tunsigned __fastcall GetIdleSeconds(void);",
        "\tunsigned __fastcall GetIdleTime(void);",
        "\tvoid __fastcall SetEnabled(bool Value);",
        "\tvoid __fastcall SetInterval(unsigned Value);",
        "\tvoid __fastcall TimerTick(System::TObject* Sender);",
        "\t",
        "protected:",
        "\tvirtual void __fastcall DoActive(void);",
        "\tvirtual void __fastcall DoIdle(unsigned Seconds);",
        "\tvirtual void __fastcall Loaded(void);",
        "\t",
        "public:",
        "\t__fastcall virtual TqnwZorvane(Classes::TComponent* AOwner);",
        "\t__fastcall virtual ~TqnwZorvane(void);",
        "\t__property bool Idle = {read=FIdle, nodefault};",
        "\t__property unsigned IdleSeconds = {read=GetIdleSeconds, nodefault};",
        "\t__property unsigned IdleTime = {read=GetIdleTime, nodefault};",
        "\t",
        "__published:",
        "\t__property Qnwzorvcommon::TqnwAboutInfo About = {read=FAbout, write=FAbout, stored=false};",
        "\t__property bool Enabled = {read=FEnabled, write=SetEnabled, default=1};",
        "\t__property unsigned IdleLimit = {read=FIdleLimit, write=FIdleLimit, default=60};",
        "\t__property unsigned Interval = {read=FInterval, write=SetInterval, default=1000};",
        "\t__property Classes::TNotifyEvent OnActive = {read=FOnActive, write=FOnActive};",
        "\t__property Qnwzorvcommon::TqnwIdleEvent OnIdle = {read=FOnIdle, write=FOnIdle};",
        "};",
        "",
        "#pragma pack(pop)",
        "",
        VARS,
    ])
    hpp(ide, "qnwZorvAbout", ["Windows", "Messages", "SysUtils", "Classes", "Graphics", "Controls", "Forms",
                              "StdCtrls", "ExtCtrls"], [
        TYPES,
        "class DELPHICLASS TqnwZorvAboutForm;",
        "class PASCALIMPLEMENTATION TqnwZorvAboutForm : public Forms::TForm ",
        "{",
        "\ttypedef Forms::TForm inherited;",
        "\t",
        "__published:",
        "\tExtctrls::TImage* imgIcon;",
        "\tStdctrls::TLabel* lblTitle;",
        "\tStdctrls::TLabel* lblVersion;",
        "\tStdctrls::TLabel* lblCopyright;",
        "\tExtctrls::TBevel* bvlLine;",
        "\tStdctrls::TLabel* lblDescription;",
        "\tStdctrls::TLabel* lblWeb;",
        "\tStdctrls::TButton* btnOK;",
        "\tvoid __fastcall FormCreate(System::TObject* Sender);",
        "\tvoid __fastcall lblWebClick(System::TObject* Sender);",
        "public:",
        "\t#pragma option push -w-inl",
        "\t/* TCustomForm.Create */ inline __fastcall virtual TqnwZorvAboutForm(Classes::TComponent* AOwner) : Forms::TForm(AOwner) { }",
        "\t/* TCustomForm.CreateNew */ inline __fastcall virtual TqnwZorvAboutForm(Classes::TComponent* AOwner, int Dummy) : Forms::TForm(AOwner, Dummy) { }",
        "\t/* TCustomForm.Destroy */ inline __fastcall virtual ~TqnwZorvAboutForm(void) { }",
        "\t#pragma option pop",
        "\t",
        "public:",
        "\t#pragma option push -w-inl",
        "\t/* TWinControl.CreateParented */ inline __fastcall TqnwZorvAboutForm(HWND ParentWindow) : Forms::TForm(ParentWindow) { }",
        "\t#pragma option pop",
        "\t",
        "};",
        "",
        "",
        VARS,
        "extern PACKAGE void __fastcall qnwShowAbout(void);",
    ])
    if ide.major >= 6:
        design_units, ns, designer = ["DesignIntf", "DesignEditors"], "Designeditors", "Designintf::_di_IDesigner"
        attributes = "Designintf::TPropertyAttributes"
    else:
        design_units, ns, designer = ["DsgnIntf"], "Dsgnintf", "Dsgnintf::_di_IFormDesigner"
        attributes = "Dsgnintf::TPropertyAttributes"
    hpp(ide, "qnwZorvReg", ["Classes"] + design_units, [
        TYPES,
        "class DELPHICLASS TqnwAboutProperty;",
        "#pragma pack(push, 4)",
        "class PASCALIMPLEMENTATION TqnwAboutProperty : public " + ns + "::TStringProperty ",
        "{",
        "\ttypedef " + ns + "::TStringProperty inherited;",
        "\t",
        "public:",
        "\tvirtual void __fastcall Edit(void);",
        "\tvirtual " + attributes + " __fastcall GetAttributes(void);",
        "\tvirtual AnsiString __fastcall GetValue();",
        "public:",
        "\t#pragma option push -w-inl",
        "\t/* TPropertyEditor.Create */ inline __fastcall virtual TqnwAboutProperty(const " + designer
        + " ADesigner, int APropCount) : " + ns + "::TStringProperty(ADesigner, APropCount) { }",
        "\t/* TPropertyEditor.Destroy */ inline __fastcall virtual ~TqnwAboutProperty(void) { }",
        "\t#pragma option pop",
        "\t",
        "};",
        "",
        "#pragma pack(pop)",
        "",
        VARS,
        "extern PACKAGE void __fastcall Register(void);",
    ])


def main():
    for ide in IDES:
        standins(ide)
        package_resources(ide)
        if ide.cbuilder:
            cbuilder(ide)
            headers(ide)
        else:
            delphi(ide)


if __name__ == "__main__":
    main()
