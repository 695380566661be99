"""The Debian package of the build: made by CPack from the build as it stands (no rebuild), clean
for lintian, laid out like `cmake --install`, with its dependencies found from its binaries, and
working once unpacked anywhere.

The package is made, listed and checked by lintian once per session.
"""

import gzip
import hashlib
import os
import re
import shutil
import stat
import zipfile
from pathlib import Path

import pytest

from conftest import run, user_environment

# Warnings lintian may give, each for a reason that holds for this package; any other warning, and
# any error, fails.
ACCEPTED_WARNINGS = {
    # CPack (3.25) writes ldconfig calls into postinst and postrm whenever a shared object lies
    # under /usr/lib and has no switch to leave them out; the package activates the ldconfig
    # trigger as well, so the calls only repeat it.
    "maintscript-calls-ldconfig",
    # One package holds the programs, the plug-ins and glyphbank; a libglyphbank1 package of its
    # own is not worth it for a one-export data library.
    "package-name-doesnt-match-sonames",
    # glyphbank is a table and one function that returns it: it uses no other library, so it has
    # none to declare.
    "shared-library-lacks-prerequisites",
}

# What a user finds under the prefix: (path, kind), kind "x" for a program, "f" for a file, or
# "-> target" for a link.
LAYOUT = [
    ("bin/harrowPanel", "x"),
    ("bin/harrowSim", "x"),
    ("bin/harrowCampaign", "x"),
    ("lib/libglyphbank.so.1", "f"),
    ("lib/libglyphbank.so", "-> libglyphbank.so.1"),
    ("lib/harrow/PNL1_harrowPanel.so", "f"),
    ("lib/harrow/harrowPanelBody.so", "f"),
    ("lib/harrow/Gyrex__Gyrex.so", "f"),
    ("lib/harrow/FUSION__probe.so", "f"),
    ("share/harrow/fmus/Gyrex__Gyrex.fmu", "f"),
    ("share/harrow/fmus/FUSION__probe.fmu", "f"),
    ("share/harrow/fmus/harrowPanel.fmu", "f"),
    ("share/harrow/python/harrow_campaign/__init__.py", "f"),
    ("share/harrow/python/harrow_campaign/cli.py", "f"),
    ("share/doc/harrow/README.md", "f"),
    ("share/doc/harrow/docs/harrowSim.md", "f"),
    ("share/doc/harrow/docs/harrowPanel.png", "f"),
    ("share/doc/harrow/docs/pictures/panel-in-browser.png", "f"),
    ("share/doc/harrow/copyright", "f"),
    ("share/doc/harrow/changelog.gz", "f"),
    ("share/man/man1/harrowPanel.1.gz", "f"),
    ("share/man/man1/harrowSim.1.gz", "f"),
    ("share/man/man1/harrowCampaign.1.gz", "f"),
    ("include/vgl/vgl.h", "f"),
    ("lib/cmake/harrow/harrowConfig.cmake", "f"),
]

# Names that only a build tree or a test run leaves behind.
LEFTOVERS = [
    (r"\.ini$", "a preferences file written by a test"),
    (r"(^|/)__pycache__(/|$)|\.pyc$", "Python byte code"),
    (r"(^|/)CMakeFiles(/|$)|CMakeCache\.txt$|\.o$", "a build folder's files"),
    (r"\.bmp$|\.ppm$", "a frame written by a run"),
    (r"_stage(/|$)", "the stage of the manual pages"),
]

PROGRAMS = ["harrowPanel", "harrowSim", "harrowCampaign"]
MAN_PAGE_OPTIONS = {
    "harrowPanel": ["--headless", "--frames", "--snapshot", "--serve-view-only", "HARROW_SNAPSHOT",
                    "XDG_CONFIG_HOME"],
    "harrowSim": ["--panel", "--inputs", "--serve", "--help", "HARROW_MODELS"],
    "harrowCampaign": ["--harrow-sim", "--junit", "--html", "--workers", "--scheduler", "--force"],
}


def project_version(build_dir):
    cache = (build_dir / "CMakeCache.txt").read_text()
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache, re.M).group(1)


@pytest.fixture(scope="session")
def package(build_dir, tmp_path_factory):
    """The package made by cpack from the build as it is, into a folder of its own."""
    folder = tmp_path_factory.mktemp("package")
    made = run(["cpack", "--config", build_dir / "CPackConfig.cmake", "-B", folder])
    assert made.returncode == 0, f"cpack failed:\n{made.stdout}\n{made.stderr}"
    packages = sorted(folder.glob("*.deb"))
    assert len(packages) == 1, f"cpack made {packages}:\n{made.stdout}"
    return packages[0]


@pytest.fixture(scope="session")
def lintian(package):
    return run(["lintian", package])


@pytest.fixture(scope="session")
def contents(package):
    """{path under /usr: (mode string, link target or None)} of `dpkg-deb -c`."""
    listed = run(["dpkg-deb", "-c", package])
    assert listed.returncode == 0, listed.stderr
    entries = {}
    for line in listed.stdout.splitlines():
        fields = line.split(None, 5)
        name, _, target = fields[5].partition(" -> ")
        entries[name] = (fields[0], target or None)
    return entries


@pytest.fixture(scope="session")
def unpacked(package, tmp_path_factory):
    """The package's files unpacked into a folder, as dpkg would put them under /."""
    root = tmp_path_factory.mktemp("unpacked")
    result = run(["dpkg-deb", "-x", package, root])
    assert result.returncode == 0, result.stderr
    return root


@pytest.fixture(scope="session")
def control(package):
    fields = run(["dpkg-deb", "-f", package])
    assert fields.returncode == 0, fields.stderr
    parsed, key = {}, None
    for line in fields.stdout.splitlines():
        if line.startswith(" ") and key:
            parsed[key] += "\n" + line
        else:
            key, _, value = line.partition(":")
            parsed[key] = value.strip()
    return parsed


def control_file(package, name):
    shown = run(["dpkg-deb", "-I", package, name])
    assert shown.returncode == 0, f"no {name} in the package: {shown.stderr}"
    return shown.stdout


def files_of(tree):
    """{relative path: kind} of a tree: "-> target" for a link, else "x" or "f"."""
    found = {}
    for path in tree.rglob("*"):
        relative = str(path.relative_to(tree))
        if path.is_symlink():
            found[relative] = "-> " + os.readlink(path)
        elif path.is_file():
            found[relative] = "x" if path.stat().st_mode & stat.S_IXUSR else "f"
    return found


def is_elf(path):
    with open(path, "rb") as stream:
        return stream.read(4) == b"\x7fELF"


def sections(path):
    listed = run(["readelf", "-SW", path])
    assert listed.returncode == 0, listed.stderr
    return set(re.findall(r"\]\s+(\.\S+)", listed.stdout))


class TestMaking:
    def test_file_is_named_after_package_version_and_architecture(self, package, build_dir):
        assert package.name == f"harrow_{project_version(build_dir)}_amd64.deb"

    def test_lintian_finds_no_error_and_no_unexplained_warning(self, lintian):
        tags = re.findall(r"^([EW]): harrow: (\S+)", lintian.stdout, re.M)
        unexplained = [f"{kind}: {tag}" for kind, tag in tags
                       if kind == "E" or tag not in ACCEPTED_WARNINGS]
        assert not unexplained, f"lintian:\n{lintian.stdout}{lintian.stderr}"
        assert lintian.returncode == 0, f"lintian:\n{lintian.stdout}{lintian.stderr}"


class TestContents:
    @pytest.mark.parametrize("path, kind", LAYOUT, ids=[path for path, _ in LAYOUT])
    def test_path_is_packaged_under_usr(self, contents, path, kind):
        entry = contents.get(f"./usr/{path}")
        assert entry is not None, f"/usr/{path} is not in the package"
        mode, target = entry
        if kind.startswith("->"):
            assert mode.startswith("l") and target == kind[3:], entry
        else:
            assert mode.startswith("-"), entry
            assert (mode[3] == "x") == (kind == "x"), f"/usr/{path}: {mode}"

    def test_every_file_lies_under_usr(self, contents):
        assert [name for name in contents if not name.startswith("./usr/")] == []

    @pytest.mark.parametrize("pattern, what", LEFTOVERS, ids=[what for _, what in LEFTOVERS])
    def test_holds_no_leftover(self, contents, pattern, what):
        assert not [name for name in contents if re.search(pattern, name)], what

    def test_programs_and_libraries_are_stripped(self, unpacked):
        elves = [path for path in unpacked.rglob("*")
                 if path.is_file() and not path.is_symlink() and is_elf(path)]
        assert len(elves) >= 7, elves
        unstripped = [str(path.relative_to(unpacked)) for path in elves
                      if {".debug_info", ".symtab"} & sections(path)]
        assert not unstripped
        # Static libraries keep their symbol tables (a program links by them), not their debug
        # information.
        archives = sorted(unpacked.rglob("*.a"))
        assert len(archives) >= 2, archives
        assert not [str(path.relative_to(unpacked)) for path in archives
                    if ".debug_info" in sections(path)]

    def test_no_file_names_build_or_source_tree(self, unpacked, build_dir, source_dir,
                                                tmp_path):
        """Outside debug information, nothing installed names the
        folders it was built from: launchers, configuration files, binaries, FMUs' members,
        manual pages."""
        trees = [str(build_dir).encode(), str(source_dir).encode()]
        naming = []
        for path in unpacked.rglob("*"):
            if path.is_symlink() or not path.is_file():
                continue
            if path.suffix == ".a":
                copy = tmp_path / path.name
                assert run(["strip", "--strip-debug", "-o", copy, path]).returncode == 0
                blobs = [copy.read_bytes()]
            elif path.suffix == ".gz":
                blobs = [gzip.decompress(path.read_bytes())]
            elif path.suffix == ".fmu":
                with zipfile.ZipFile(path) as zipped:
                    blobs = [zipped.read(name) for name in zipped.namelist()]
            else:
                blobs = [path.read_bytes()]
            if any(tree in blob for tree in trees for blob in blobs):
                naming.append(str(path.relative_to(unpacked)))
        assert not naming

    @pytest.mark.parametrize("program", PROGRAMS)
    def test_manual_page_reads_as_one_of_program(self, unpacked, program, build_dir,
                                                  source_dir):
        page = unpacked / "usr/share/man/man1" / f"{program}.1.gz"
        shown = run(["man", "-l", page], env=user_environment(MANWIDTH="100", MANPAGER="cat",
                                                              PAGER="cat"))
        assert shown.returncode == 0, shown.stderr
        # man breaks long words at line ends with a hyphen (U+2010): joined again here.
        text = re.sub("\u2010\n\\s*", "", shown.stdout)
        assert re.search(rf"^NAME\n\s+{program} - \S", text, re.M), text
        assert re.search(rf"^SYNOPSIS\n\s+{program} ", text, re.M), text
        # Every option a user types, also those of harrowCampaign's commands.
        for option in MAN_PAGE_OPTIONS[program]:
            assert option in text, f"{option} is not in the manual page of {program}"
        # The folders are those of an installation, never those of this build or source tree.
        flat = "".join(text.split())
        assert str(build_dir) not in flat and str(source_dir) not in flat, text

    @pytest.mark.parametrize("path", ["usr/share/doc/harrow/changelog.gz"] +
                             [f"usr/share/man/man1/{p}.1.gz" for p in PROGRAMS])
    def test_compressed_files_carry_no_name_or_time(self, unpacked, path):
        header = (unpacked / path).read_bytes()[:10]
        assert header[:2] == b"\x1f\x8b"
        flags, mtime = header[3], int.from_bytes(header[4:8], "little")
        assert (flags & 0x08, mtime) == (0, 0), "gzip without -n"

    def test_changelog_is_for_the_packaged_version(self, unpacked, build_dir):
        with gzip.open(unpacked / "usr/share/doc/harrow/changelog.gz", "rt") as stream:
            first = stream.readline()
        assert first.startswith(f"harrow ({project_version(build_dir)}) "), first


class TestControl:
    def test_fields_describe_package(self, control, build_dir):
        assert control["Package"] == "harrow"
        assert control["Version"] == project_version(build_dir)
        assert control["Architecture"] == "amd64"
        assert control["Section"] and control["Priority"] == "optional"
        assert re.match(r".+ <\S+@\S+>$", control["Maintainer"]), control["Maintainer"]
        synopsis, _, extended = control["Description"].partition("\n")
        assert synopsis and len(extended.splitlines()) >= 3, control["Description"]

    @pytest.mark.parametrize("dependency", ["python3", "python3-distributed", "python3-pil"])
    def test_depends_on_campaign_python_modules(self, control, dependency):
        assert dependency in re.findall(r"[\w.+-]+", control["Depends"])

    def test_depends_on_package_of_every_library_binaries_need(self, control, unpacked):
        """Each library a packaged binary is linked with comes from a package the package
        depends on (found as dpkg-shlibdeps does, from the binaries, not from a list)."""
        depends = set(re.findall(r"(?:^|,\s*)([\w.+-]+)", control["Depends"]))
        own = {path.name for path in unpacked.rglob("*.so*")}
        needed = set()
        for path in unpacked.rglob("*"):
            if path.is_file() and not path.is_symlink() and is_elf(path):
                dynamic = run(["readelf", "-dW", path]).stdout
                needed |= set(re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)) - own
        assert {"libc.so.6", "libzip.so.4", "libX11.so.6"} <= needed, needed
        cache = run(["/sbin/ldconfig", "-p"]).stdout
        missing = {}
        for library in sorted(needed):
            found = re.search(rf"^\s+{re.escape(library)} \(libc6,x86-64[^)]*\) => (\S+)",
                              cache, re.M)
            assert found, f"{library} is not installed here"
            # dpkg knows a file by the path its package gave, /lib or /usr/lib (one is a link
            # to the other), and by the name of the link or of the file.
            real = os.path.realpath(found.group(1))
            for candidate in (found.group(1), real, re.sub(r"^/usr/", "/", real)):
                owner = run(["dpkg", "-S", candidate])
                if owner.returncode == 0:
                    break
            assert owner.returncode == 0, f"no package owns {found.group(1)}: {owner.stderr}"
            source = owner.stdout.split(":")[0]
            if source not in depends:
                missing[library] = source
        assert not missing, f"Depends: {control['Depends']}"

    def test_glyphbank_has_shlibs_entry_and_ldconfig_is_triggered(self, package, unpacked):
        soname = re.search(r"\(SONAME\).*\[(.+)\]",
                           run(["readelf", "-dW", unpacked / "usr/lib/libglyphbank.so.1"]).stdout)
        assert soname and soname.group(1) == "libglyphbank.so.1"
        assert re.search(r"^libglyphbank 1 harrow \(= ", control_file(package, "shlibs"), re.M)
        assert "activate-noawait ldconfig" in control_file(package, "triggers")


class TestSameAsInstall:
    def test_package_holds_files_of_cmake_install(self, installed_prefix, unpacked):
        installed = files_of(installed_prefix)
        packaged = files_of(unpacked / "usr")
        assert sorted(set(installed) ^ set(packaged)) == []
        assert {path: kind for path, kind in installed.items() if kind != packaged[path]} == {}

    def test_files_other_than_binaries_are_byte_for_byte_the_same(self, installed_prefix,
                                                                  unpacked):
        differing = []
        for path, kind in files_of(installed_prefix).items():
            source = installed_prefix / path
            # Binaries, static libraries and FMUs are stripped in the package only.
            if kind.startswith("->") or is_elf(source) or source.suffix in (".a", ".fmu"):
                continue
            digests = {hashlib.sha256(tree.joinpath(path).read_bytes()).hexdigest()
                       for tree in (installed_prefix, unpacked / "usr")}
            if len(digests) != 1:
                differing.append(path)
        assert not differing

    def test_fmus_hold_same_files_with_binaries_stripped(self, installed_prefix, unpacked,
                                                        tmp_path):
        fmus = sorted(installed_prefix.glob("share/harrow/fmus/*.fmu"))
        assert len(fmus) == 3, fmus
        for fmu in fmus:
            members = {}
            for tree in ("installed", "packaged"):
                archive = fmu if tree == "installed" else unpacked / "usr" / fmu.relative_to(
                    installed_prefix)
                with zipfile.ZipFile(archive) as zipped:
                    zipped.extractall(tmp_path / tree / fmu.stem)
                    members[tree] = sorted(zipped.namelist())
            assert members["installed"] == members["packaged"], fmu.name
            binary = tmp_path / "packaged" / fmu.stem / "binaries/linux64" / f"{fmu.stem}.so"
            assert not {".debug_info", ".symtab"} & sections(binary), fmu.name
            exports = run(["nm", "-D", "--defined-only", binary]).stdout
            assert " T fmi2Instantiate" in exports, fmu.name


class TestUnpackedPackage:
    """The package's stripped programs, unpacked into a folder of their own with the build out of
    reach, find their plug-ins, FMUs and Python package beside them."""

    @pytest.fixture(scope="class")
    def prefix(self, unpacked, tmp_path_factory):
        moved = tmp_path_factory.mktemp("moved") / "opt"
        shutil.copytree(unpacked / "usr", moved, symlinks=True)
        return moved

    @pytest.mark.parametrize("model", ["Gyrex__Gyrex", "Gyrex__Gyrex.fmu", "FUSION__probe"])
    def test_harrowsim_runs_model_named_without_path(self, prefix, model, tmp_path):
        ran = run([prefix / "bin/harrowSim", model, "--cycles", "2"], cwd=tmp_path,
                  env=user_environment())
        assert ran.returncode == 0, ran.stderr
        rows = ran.stdout.splitlines()
        assert len(rows) == 3 and rows[1].startswith("1,"), ran.stdout

    @pytest.mark.parametrize("panel", ["PNL1_harrowPanel", "harrowPanel.fmu"])
    def test_harrowsim_draws_panel_named_without_path(self, prefix, panel, tmp_path):
        frame = tmp_path / "frame.bmp"
        # Paced cycles: a few fast ones can end before the plug-in's drawing thread has drawn a
        # frame to write.
        ran = run([prefix / "bin/harrowSim", "Gyrex__Gyrex", "--panel", panel,
                   "--cycles", "10", "--snapshot", frame], cwd=tmp_path,
                  env=user_environment(HARROW_HEADLESS=1))
        assert ran.returncode == 0, ran.stderr
        assert frame.read_bytes()[:2] == b"BM"

    def test_harrowcampaign_finds_package_and_harrowsim_beside_it(self, prefix, tmp_path):
        # Wide lines: argparse would break a long folder's name.
        shown = run([prefix / "bin/harrowCampaign", "--help"], cwd=tmp_path,
                    env=user_environment(COLUMNS=1000))
        assert shown.returncode == 0, shown.stderr
        text = " ".join(shown.stdout.split())
        assert f"(default: {prefix / 'bin/harrowSim'})" in text, shown.stdout
        assert f"then in {prefix / 'lib/harrow'} and {prefix / 'share/harrow/fmus'}." in text
        assert not list(prefix.rglob("__pycache__"))

    def test_glyphbank_loads_by_its_unversioned_name(self, prefix):
        code = ("import ctypes, sys\n"
                "bank = ctypes.CDLL(sys.argv[1])\n"
                "bank.getFontsTable.restype = ctypes.c_void_p\n"
                "size, fonts = (ctypes.c_uint32 * 2).from_address(bank.getFontsTable())\n"
                "print(size, fonts)\n")
        loaded = run(["/usr/bin/python3", "-c", code, prefix / "lib/libglyphbank.so"],
                     env=user_environment())
        assert loaded.returncode == 0, loaded.stderr
        size, fonts = map(int, loaded.stdout.split())
        assert fonts == 6 and size > 16 + fonts * 131204, loaded.stdout
