"""The installed programs, run as a user of the prefix runs them: with the source and build trees
out of reach, from the prefix where it was installed and from a prefix moved elsewhere.

"Out of reach" is made real, not assumed: each program runs in a mount namespace of its own
(`unshare`) where the source tree, the build tree and, for a moved prefix, the original prefix
are covered by empty file systems, and where the prefix can be made read-only as a system
folder is to a user. What the programs produce there must equal what the build tree's programs
produce.
"""

import filecmp
import gzip
import os
import shlex
import shutil
import subprocess
import zipfile

import pytest

from conftest import run, user_environment

CYCLES = "30"


def namespace_command(command, hide=(), moves=None, read_only=()):
    """`command` in a mount namespace where each folder of `hide` is covered by an empty file
    system, each `new: old` of `moves` shows the folder `old` at `new` (and `old` is hidden), and
    each folder of `read_only` cannot be written, not even by root."""
    moves = moves or {}
    lines = ["set -e"]
    for new, old in moves.items():
        lines.append(f"mount --bind {shlex.quote(str(old))} {shlex.quote(str(new))}")
    for folder in [*hide, *moves.values()]:
        lines.append(f"mount -t tmpfs harrow-hidden {shlex.quote(str(folder))}")
    for folder in read_only:
        quoted = shlex.quote(str(folder))
        lines.append(f"mount --bind {quoted} {quoted}")
        lines.append(f"mount -o remount,bind,ro {quoted}")
    lines.append('exec "$@"')
    return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", "\n".join(lines), "sh",
            *[str(c) for c in command]]


@pytest.fixture(scope="session")
def namespaces():
    probe = subprocess.run(namespace_command(["true"]), capture_output=True, text=True)
    if probe.returncode != 0:
        pytest.skip(f"no mount namespace for an unprivileged user here: {probe.stderr.strip()}")


@pytest.fixture(scope="session")
def trees(source_dir, build_dir):
    """The folders a user of the prefix has no access to."""
    hidden = [source_dir]
    if source_dir not in build_dir.parents:
        hidden.append(build_dir)
    return hidden


@pytest.fixture(scope="session")
def reference(build_dir, outside_folder):
    """What the build tree's programs produce, for comparison."""
    folder = outside_folder("reference")
    panel = build_dir / "panel" / "harrowPanel"
    sim = build_dir / "tools" / "harrowsim" / "harrowSim"
    env = user_environment(HARROW_HEADLESS=1, HOME=folder)
    snapshot = folder / "panel.bmp"
    result = run([panel, "--headless", "--frames", "5", "--snapshot", snapshot], env=env, cwd=folder)
    assert result.returncode == 0, result.stderr
    outputs = {"snapshot": snapshot}
    for name, command in SIMULATIONS.items():
        result = run([sim, *command, "-n", CYCLES], env=env, cwd=folder)
        assert result.returncode == 0, result.stderr
        outputs[name] = result.stdout
    return outputs


SIMULATIONS = {
    "plug-ins": ["Gyrex__Gyrex", "--panel", "PNL1_harrowPanel"],
    "FMUs": ["Gyrex__Gyrex.fmu", "--panel", "harrowPanel.fmu"],
}

PLACES = ["installed", "moved"]


@pytest.fixture(params=PLACES)
def place(request, installed_prefix, trees, namespaces, tmp_path, outside_folder):
    """Where the prefix is seen from, and how a command runs there: `run(program, *args)` with
    the trees hidden (and the original prefix too, for a moved one)."""
    work = outside_folder("work")
    prefix, moves = installed_prefix, {}
    if request.param == "moved":
        prefix = outside_folder("moved") / "somewhere" / "else"
        prefix.mkdir(parents=True)
        moves = {prefix: installed_prefix}

    def run_there(program, *args, read_only=(), **env):
        command = namespace_command([prefix / "bin" / program, *args], hide=trees, moves=moves,
                                    read_only=read_only)
        environment = user_environment(HOME=work, XDG_CONFIG_HOME=work / "config", **env)
        return run(command, env=environment, cwd=work)

    run_there.prefix = prefix
    run_there.real_prefix = installed_prefix
    run_there.work = work
    return run_there


def test_help_of_each_program(place):
    for program, expected in [("harrowPanel", "Usage: harrowPanel"), ("harrowSim", "Usage: harrowSim"),
                              ("harrowCampaign", "Usage: harrowCampaign")]:
        result = place(program, "--help")
        assert result.returncode == 0, f"{program}: {result.stderr}"
        assert expected in result.stdout, result.stdout


def test_harrowsim_looks_in_the_prefix_it_stands_in(place):
    result = place("harrowSim", "--help")
    assert f"models      {place.prefix}/lib/harrow\n" in result.stdout, result.stdout
    assert f"NAME.fmu    {place.prefix}/share/harrow/fmus\n" in result.stdout, result.stdout
    missing = place("harrowSim", "No__Such_Model")
    assert missing.returncode == 1
    assert f"no model No__Such_Model.so: looked in {place.prefix}/lib/harrow" in missing.stderr


def test_panel_snapshot_equals_the_build_trees(place, reference):
    snapshot = place.work / "panel.bmp"
    result = place("harrowPanel", "--headless", "--frames", "5", "--snapshot", snapshot,
                   HARROW_HEADLESS=1)
    assert result.returncode == 0, result.stderr
    assert filecmp.cmp(snapshot, reference["snapshot"], shallow=False), \
        "the installed harrowPanel drew another picture than the build tree's"


@pytest.mark.parametrize("simulation", SIMULATIONS)
def test_cosimulation_by_bare_names_equals_the_build_trees(place, reference, simulation):
    result = place("harrowSim", *SIMULATIONS[simulation], "-n", CYCLES, HARROW_HEADLESS=1)
    assert result.returncode == 0, result.stderr
    assert result.stdout.count("\n") == int(CYCLES) + 1, result.stdout
    assert result.stdout == reference[simulation]


def test_campaign_runs_its_scenario_from_the_prefix(place, source_dir):
    campaign = place.work / "campaign"
    shutil.copytree(source_dir / "examples" / "campaign", campaign)
    result = place("harrowCampaign", "run", campaign / "campaign.toml", "--only", "cmd-40",
                   "--workers", "0", "--no-progress", "--output", place.work / "results",
                   HARROW_HEADLESS=1)
    assert result.returncode == 0, result.stdout + result.stderr
    assert (place.work / "results" / "junit.xml").is_file()


# ---- The preferences file ----------------------------------------------------------------------

@pytest.fixture(scope="session")
def display():
    """An X server of its own (Xvfb picks a free display number)."""
    if shutil.which("Xvfb") is None:
        pytest.fail("Xvfb is needed (scripts/install-deps.sh installs it)")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        pytest.fail("Xvfb did not start")
    yield f":{number}"
    server.terminate()
    server.wait(timeout=30)


PANELS = {
    "harrowPanel": (["harrowPanel", "--frames", "5"], "bin", "harrowPanel.ini"),
    "display plug-in": (["harrowSim", "Gyrex__Gyrex", "--panel", "PNL1_harrowPanel", "-n", "5"],
                        "lib/harrow", "PNL1_harrowPanel.ini"),
}


@pytest.mark.parametrize("panel", PANELS)
@pytest.mark.parametrize("read_only", [True, False], ids=["read-only prefix", "writable prefix"])
def test_window_placement_is_kept_where_it_can_be_written(place, display, panel, read_only):
    """A window's placement is written beside the program or plug-in when that folder can be
    written, else in the user's configuration folder, and read back from there at the next
    start."""
    command, folder, name = PANELS[panel]
    beside = place.real_prefix / folder / name
    configuration = place.work / "config" / "harrow"
    kept = configuration / name if read_only else beside
    protected = [place.prefix] if read_only else []
    try:
        first = place(*command, read_only=protected, DISPLAY=display)
        assert first.returncode == 0, first.stderr
        assert "[Window]" in kept.read_text(), f"no placement in {kept}"
        if not read_only:
            assert not configuration.exists(), "a writable prefix keeps its files beside the program"
        # The next start opens where the file says and writes that placement back.
        kept.write_text("[Window]\r\nPosition=40x30x384x200\r\nState=0\r\n")
        second = place(*command, read_only=protected, DISPLAY=display)
        assert second.returncode == 0, second.stderr
        assert "Position=40x30x384x200" in kept.read_text()
    finally:
        beside.unlink(missing_ok=True)


# ---- Nothing installed names a build ----------------------------------------------------------

def _contents(path, scratch):
    """The bytes of an installed file as a program reads them: an ELF file or a static library
    without its debug information (which names the sources by design), a zip archive (an FMU)
    member by member."""
    data = path.read_bytes()
    if data.startswith((b"\x7fELF", b"!<arch>\n")):
        stripped = scratch / "stripped"
        result = run(["objcopy", "--strip-debug", path, stripped])
        assert result.returncode == 0, result.stderr
        return [(str(path), stripped.read_bytes())]
    if data.startswith(b"PK\x03\x04"):
        members = []
        with zipfile.ZipFile(path) as archive:
            for name in archive.namelist():
                member = scratch / "member"
                member.write_bytes(archive.read(name))
                members += [(f"{path}:{name}", content) for _, content in _contents(member, scratch)]
        return members
    return [(str(path), data)]


def test_no_installed_file_names_the_source_or_build_tree(installed_prefix, source_dir, build_dir,
                                                           tmp_path):
    trees = {str(source_dir).encode(), str(build_dir).encode()}
    named = []
    for path in sorted(p for p in installed_prefix.rglob("*") if p.is_file() and not p.is_symlink()):
        if path.suffix == ".gz":
            continue  # manual pages and the changelog: text made from the help, checked below
        for where, content in _contents(path, tmp_path):
            named += [where for tree in trees if tree in content]
    assert named == []
    for page in installed_prefix.glob("share/man/man1/*.1.gz"):
        text = gzip.decompress(page.read_bytes())
        assert not any(tree in text for tree in trees), page
