"""Loading a campaign file (TOML) into checked `Campaign` and `Scenario` values.

Every mistake in the file is a `CampaignError` naming the file, the line and what is wrong:
tomllib gives the line of a syntax error; for the rest the line of the offending key is found
in the text by `_KeyLocator`, since tomllib keeps no positions.
"""

import math
import re
import tomllib
from dataclasses import dataclass, field
from pathlib import Path

DEFAULT_TIME_LIMIT_S = 60.0
# The panel's cycle, harrowSim's default period: the step of a `time` length given no `step`.
DEFAULT_PERIOD_S = 0.033
# Scenario names become folder and file names, and JUnit test names.
_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9_.+-]*\Z")


class CampaignError(Exception):
    """A campaign file that cannot be run: `path:line: message` (line 0 when the whole file is
    concerned)."""

    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}" if line else f"{path}: {message}")
        self.path = Path(path)
        self.line = line
        self.message = message


@dataclass(frozen=True)
class ValueExpectation:
    variable: str
    # Where the value is read: "end", "cycle N" or "time T"; also the key of a recorded value.
    at: str
    cycle: int | None = None
    time: float | None = None
    # The expected value written in the campaign file (bool, int, float or str), or None when
    # it is the recorded one (`harrowCampaign record`).
    value: object = None
    abs_tolerance: float = 0.0
    rel_tolerance: float = 0.0


@dataclass(frozen=True)
class PictureExpectation:
    """The panel's last frame against `file` (a PNG): at most `pixels` pixels may differ from
    it by more than `levels` levels in any of red, green and blue."""
    file: Path
    pixels: int = 0
    levels: int = 0


@dataclass(frozen=True)
class Scenario:
    name: str
    model: str  # an absolute path, or a bare name that harrowSim looks up
    panel: str | None = None
    description: str = ""
    inputs: Path | None = None
    set: tuple = ()  # ((path, value text), ...) in the file's order
    connect: tuple = ()  # ("FROM=TO", ...)
    cycles: int | None = None  # None: one per row of `inputs`
    step: float | None = None  # seconds per cycle, when the file gives one
    period_ms: int | None = None
    real_format: str | None = None
    time_limit: float = DEFAULT_TIME_LIMIT_S
    harrow_sim: str | None = None  # None: the campaign's
    values: tuple = ()
    picture: PictureExpectation | None = None
    line: int = 0

    @property
    def is_fmu(self):
        return self.model.endswith(".fmu")


@dataclass
class Campaign:
    path: Path
    name: str
    folder: Path
    expected: Path  # folder of the recorded pictures and values
    values_file: Path  # recorded values: CSV scenario,variable,at,value
    output: Path  # where runs write their files and reports
    harrow_sim: str | None  # None: the launcher's default
    models: Path | None  # $HARROW_MODELS for every run
    scenarios: list = field(default_factory=list)


class _KeyLocator:
    """Lines of table headers and `key =` lines of a TOML text, by table path.

    A path is a tuple such as ("scenario", 2, "values", 0): arrays of tables carry the index of
    the element. Inline tables and multi-line values are located at the key that holds them.
    """

    _HEADER = re.compile(r"\s*(\[\[?)\s*([^\]]+?)\s*\]\]?\s*(#.*)?$")
    _KEY = re.compile(r"\s*((?:\"[^\"]*\"|'[^']*'|[A-Za-z0-9_-]+)"
                      r"(?:\s*\.\s*(?:\"[^\"]*\"|'[^']*'|[A-Za-z0-9_-]+))*)\s*=")

    def __init__(self, text):
        self.lines = {}
        counts = {}  # array-of-tables path -> elements seen
        current = ()
        in_string = False
        for number, line in enumerate(text.splitlines(), start=1):
            # Lines inside a multi-line string are no keys.
            if line.count('"""') % 2 == 1 or line.count("'''") % 2 == 1:
                was_in_string = in_string
                in_string = not in_string
                if was_in_string:
                    continue
            elif in_string:
                continue
            header = self._HEADER.match(line)
            if header:
                names = self._split(header.group(2))
                path = ()
                for name in names[:-1]:
                    path += (name,)
                    if path in counts:
                        path += (counts[path] - 1,)
                path += (names[-1],)
                if header.group(1) == "[[":
                    counts[path] = counts.get(path, 0) + 1
                    path += (counts[path] - 1,)
                current = path
                self.lines.setdefault(current, number)
                continue
            key = self._KEY.match(line)
            if key:
                names = self._split(key.group(1))
                path = current
                for name in names:
                    path += (name,)
                    self.lines.setdefault(path, number)

    @staticmethod
    def _split(dotted):
        return [part.strip().strip("\"'") for part in
                re.findall(r"\"[^\"]*\"|'[^']*'|[^.]+", dotted)]

    def line(self, path):
        """The line of `path`, else of the nearest enclosing key or table that is written."""
        path = tuple(path)
        while path:
            if path in self.lines:
                return self.lines[path]
            path = path[:-1]
        return 0


def _describe(path):
    """A table path as the file writes it: scenario[2].values[0].abs."""
    text = ""
    for part in path:
        text += f"[{part}]" if isinstance(part, int) else (f".{part}" if text else part)
    return text


def _type_name(value):
    return {bool: "a boolean", int: "an integer", float: "a number", str: "a string",
            list: "an array", dict: "a table"}.get(type(value), type(value).__name__)


class _Reader:
    """Checks of one file's tables, raising CampaignError at the line of the key concerned."""

    def __init__(self, path, text):
        self.path = path
        self.locator = _KeyLocator(text)

    def fail(self, where, message):
        raise CampaignError(self.path, self.locator.line(where), message)

    def known(self, table, where, keys):
        for key in table:
            if key not in keys:
                self.fail(where + (key,),
                          f"unknown key '{key}' in {_describe(where) or 'the top level'} "
                          f"(known: {', '.join(sorted(keys))})")

    def typed(self, table, where, key, kinds, what, default=None):
        if key not in table:
            return default
        value = table[key]
        # bool is an int to Python, never to a campaign file.
        if isinstance(value, bool) and bool not in kinds or not isinstance(value, kinds):
            self.fail(where + (key,), f"{_describe(where + (key,))} must be {what}, "
                                      f"not {_type_name(value)}")
        return value

    def text(self, table, where, key, default=None):
        value = self.typed(table, where, key, (str,), "a string", default)
        if key in table and not value.strip():
            self.fail(where + (key,), f"{_describe(where + (key,))} is empty")
        return value.strip() if isinstance(value, str) else value

    def number(self, table, where, key, default=None, minimum=None, above=None):
        value = self.typed(table, where, key, (int, float), "a number", default)
        if key in table:
            if not math.isfinite(value):
                self.fail(where + (key,), f"{_describe(where + (key,))} must be finite")
            if minimum is not None and value < minimum:
                self.fail(where + (key,),
                          f"{_describe(where + (key,))} must be at least {minimum}, not {value}")
            if above is not None and value <= above:
                self.fail(where + (key,),
                          f"{_describe(where + (key,))} must be more than {above}, not {value}")
        return value

    def integer(self, table, where, key, default=None, minimum=None, maximum=None):
        value = self.typed(table, where, key, (int,), "an integer", default)
        if key in table:
            if minimum is not None and value < minimum:
                self.fail(where + (key,),
                          f"{_describe(where + (key,))} must be at least {minimum}, not {value}")
            if maximum is not None and value > maximum:
                self.fail(where + (key,),
                          f"{_describe(where + (key,))} must be at most {maximum}, not {value}")
        return value


def value_text(value):
    """A TOML value as harrowSim reads it (--set, CSV cells)."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, list):
        return "(" + ", ".join(value_text(item) for item in value) + ")"
    return str(value)


_CAMPAIGN_KEYS = {"name", "harrow_sim", "models", "expected", "values_file", "output",
                  "time_limit"}
_SCENARIO_KEYS = {"name", "description", "model", "panel", "inputs", "set", "connect", "cycles",
                  "time", "step", "period", "real_format", "time_limit", "harrow_sim", "values",
                  "picture"}
_DEFAULT_KEYS = _SCENARIO_KEYS - {"name", "description", "values"}
_VALUE_KEYS = {"variable", "at", "cycle", "time", "value", "abs", "rel"}
_PICTURE_KEYS = {"file", "pixels", "levels"}


def load(path, output=None):
    """Reads and checks the campaign file at `path`; `output` replaces its output folder."""
    path = Path(path).absolute()
    try:
        text = path.read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError) as error:
        raise CampaignError(path, 0, f"cannot read the campaign file: {error}") from None
    try:
        document = tomllib.loads(text)
    except tomllib.TOMLDecodeError as error:
        message = str(error)
        found = re.search(r"\(at line (\d+), column \d+\)", message)
        line = int(found.group(1)) if found else 0
        message = re.sub(r"\s*\(at line \d+, column \d+\)", "", message)
        raise CampaignError(path, line, f"not TOML: {message}") from None
    return _Loader(path, text, document, output).campaign


class _Loader:
    def __init__(self, path, text, document, output):
        self.path = path
        self.folder = path.parent
        self.read = _Reader(path, text)
        read = self.read
        read.known(document, (), {"campaign", "defaults", "scenario"})

        head = read.typed(document, (), "campaign", (dict,), "a table", {})
        where = ("campaign",)
        read.known(head, where, _CAMPAIGN_KEYS)
        expected = self.file(head, where, "expected") or self.folder / "expected"
        models = self.file(head, where, "models")
        self.campaign = Campaign(
            path=path,
            name=read.text(head, where, "name", path.stem),
            folder=self.folder,
            expected=expected,
            values_file=self.file(head, where, "values_file") or expected / "values.csv",
            output=Path(output).absolute() if output else
            (self.file(head, where, "output") or self.folder / "results"),
            harrow_sim=self.program(head, where, "harrow_sim"),
            models=models)
        self.time_limit = read.number(head, where, "time_limit", DEFAULT_TIME_LIMIT_S, above=0)

        defaults = read.typed(document, (), "defaults", (dict,), "a table", {})
        read.known(defaults, ("defaults",), _DEFAULT_KEYS)
        self.defaults = defaults

        scenarios = read.typed(document, (), "scenario", (list,), "an array of tables", [])
        if not scenarios:
            read.fail(("scenario",), "the campaign has no [[scenario]]")
        names = {}
        for index, table in enumerate(scenarios):
            where = ("scenario", index)
            if not isinstance(table, dict):
                read.fail(where, f"scenario[{index}] must be a table, not {_type_name(table)}")
            scenario = self.scenario(table, where)
            if scenario.name in names:
                read.fail(where + ("name",), f"scenario '{scenario.name}' is named twice "
                                             f"(first on line {names[scenario.name]})")
            names[scenario.name] = scenario.line
            self.campaign.scenarios.append(scenario)

    def file(self, table, where, key):
        """A path relative to the campaign file's folder, made absolute."""
        value = self.read.text(table, where, key)
        return None if value is None else (self.folder / Path(value).expanduser()).absolute()

    def program(self, table, where, key):
        """A program or model: a path when it holds a '/', else a name for the lookup."""
        value = self.read.text(table, where, key)
        if value is None or "/" not in value:
            return value
        return str((self.folder / Path(value).expanduser()).absolute())

    def setting(self, table, where, key):
        """Where `key` is given for this scenario: in it, else in [defaults], else nowhere."""
        if key in table:
            return table, where
        if key in self.defaults:
            return self.defaults, ("defaults",)
        return {}, where

    def scenario(self, table, where):
        read = self.read
        read.known(table, where, _SCENARIO_KEYS)
        name = read.text(table, where, "name")
        if name is None:
            read.fail(where, f"scenario[{where[1]}] has no name")
        if not _NAME.match(name):
            read.fail(where + ("name",),
                      f"scenario name '{name}' must start with a letter or digit and hold only "
                      "letters, digits and _ . + -")
        line = read.locator.line(where)

        model = self.program(*self.setting(table, where, "model"), "model")
        if model is None:
            read.fail(where, f"scenario '{name}' has no model (a model plug-in or FMU, as a "
                             "path or a name such as Gyrex__Gyrex or Gyrex__Gyrex.fmu)")
        # panel = false: a scenario without the panel of [defaults].
        panel_table, panel_where = self.setting(table, where, "panel")
        if panel_table.get("panel") is False:
            panel = None
        else:
            read.typed(panel_table, panel_where, "panel", (str,), "a string, or false")
            panel = self.program(panel_table, panel_where, "panel")
        inputs = self.file(*self.setting(table, where, "inputs"), "inputs")
        is_fmu = model.endswith(".fmu")

        settings = []
        for source, source_where in ((self.defaults, ("defaults",)), (table, where)):
            raw = read.typed(source, source_where, "set", (dict,), "a table of PATH = VALUE")
            for path, value in _flatten(raw or {}):
                if isinstance(value, dict):
                    read.fail(source_where + ("set",), f"set: {path} has no value")
                settings = [item for item in settings if item[0] != path]
                settings.append((path, value_text(value)))

        connections = []
        # The connections of [defaults] join the panel of the scenarios that have one.
        sources = ((self.defaults, ("defaults",)), (table, where)) if panel else ((table, where),)
        for source, source_where in sources:
            raw = read.typed(source, source_where, "connect", (list,),
                             'an array of "FROM=TO" strings', [])
            for item in raw:
                if not isinstance(item, str) or item.count("=") != 1 or \
                        not all(part.strip() for part in item.split("=")):
                    read.fail(source_where + ("connect",),
                              f'connect: {item!r} is not a "FROM=TO" string')
                connections.append(item.strip())
        if connections and panel is None:
            read.fail(where + ("connect",), f"scenario '{name}' connects variables but has "
                                            "no panel (connections join a model and a panel)")

        step_table, step_where = self.setting(table, where, "step")
        step = read.number(step_table, step_where, "step", above=0)
        period_table, period_where = self.setting(table, where, "period")
        period_ms = read.integer(period_table, period_where, "period", minimum=1, maximum=60000)
        if step is not None and not is_fmu:
            # A plug-in's cycle is the run's period, which harrowSim takes in milliseconds.
            if period_ms is not None:
                read.fail(step_where + ("step",), f"scenario '{name}': a model plug-in's step "
                                                  "is its period: give one of step and period")
            if abs(step * 1000 - round(step * 1000)) > 1e-9 or round(step * 1000) < 1:
                read.fail(step_where + ("step",), f"scenario '{name}': a model plug-in's step is "
                                                  f"whole milliseconds, not {step} s")
            period_ms = round(step * 1000)

        cycles_table, cycles_where = self.setting(table, where, "cycles")
        time_table, time_where = self.setting(table, where, "time")
        # A scenario's own length wins over either length of [defaults].
        if "cycles" in table or "time" in table:
            cycles_table = table if "cycles" in table else {}
            time_table = table if "time" in table else {}
        cycles = read.integer(cycles_table, cycles_where, "cycles", minimum=1)
        duration = read.number(time_table, time_where, "time", above=0)
        if cycles is not None and duration is not None:
            read.fail(where + ("time",), f"scenario '{name}' gives both cycles and time")
        # An FMU steps by its own default step unless given one, which only its description
        # knows: its cycle's length is then unknown here.
        cycle_seconds = step if step is not None else None if is_fmu else (
            period_ms / 1000 if period_ms is not None else DEFAULT_PERIOD_S)
        if duration is not None and cycle_seconds is None:
            read.fail(time_where + ("time",), f"scenario '{name}': an FMU's length in time "
                                              "needs its step (step = SECONDS)")
        if duration is not None:
            cycles = max(1, math.ceil(duration / cycle_seconds - 1e-9))
        if cycles is None and inputs is None and panel is not None:
            read.fail(where, f"scenario '{name}' has no length: give cycles, time or inputs "
                             "(a panel runs until its window is closed)")

        values = []
        raw_values = read.typed(table, where, "values", (list,), "an array of tables", [])
        for index, item in enumerate(raw_values):
            values.append(self.value(item, where + ("values", index), name, panel, cycles,
                                     cycle_seconds))
        if len({(value.variable, value.at) for value in values}) != len(values):
            read.fail(where + ("values",),
                      f"scenario '{name}' expects a variable twice at the same place")

        picture = self.picture(table, where, name, panel)

        time_limit_table, time_limit_where = self.setting(table, where, "time_limit")
        return Scenario(
            name=name, model=model, panel=panel,
            description=read.text(table, where, "description", ""),
            inputs=inputs, set=tuple(settings), connect=tuple(connections), cycles=cycles,
            step=step, period_ms=period_ms,
            real_format=read.text(*self.setting(table, where, "real_format"), "real_format"),
            time_limit=read.number(time_limit_table, time_limit_where, "time_limit",
                                   self.time_limit, above=0),
            harrow_sim=self.program(*self.setting(table, where, "harrow_sim"), "harrow_sim"),
            values=tuple(values), picture=picture, line=line)

    def value(self, item, where, name, panel, cycles, cycle_seconds):
        read = self.read
        if not isinstance(item, dict):
            read.fail(where, f"{_describe(where)} must be a table, not {_type_name(item)}")
        read.known(item, where, _VALUE_KEYS)
        variable = read.text(item, where, "variable")
        if variable is None:
            read.fail(where, f"{_describe(where)} has no variable")
        if variable.startswith("panel.") and panel is None:
            read.fail(where + ("variable",),
                      f"scenario '{name}' expects {variable} but has no panel")
        places = [key for key in ("at", "cycle", "time") if key in item]
        if len(places) > 1:
            read.fail(where + (places[1],), f"{_describe(where)} gives both {places[0]} and "
                                            f"{places[1]}: one place per value")
        at_text = read.text(item, where, "at", "end")
        if at_text != "end":
            read.fail(where + ("at",), f'{_describe(where + ("at",))} must be "end" (or give '
                                       f"cycle = N or time = SECONDS), not {at_text!r}")
        cycle = read.integer(item, where, "cycle", minimum=1)
        when = read.number(item, where, "time", minimum=0)
        if cycle is not None:
            at_text = f"cycle {cycle}"
            if cycles is not None and cycle > cycles:
                read.fail(where + ("cycle",),
                          f"scenario '{name}' runs {cycles} cycles: cycle {cycle} is never seen")
        if when is not None:
            at_text = f"time {when:g}"
            if cycles is not None and cycle_seconds is not None and \
                    when > cycles * cycle_seconds + 1e-9:
                read.fail(where + ("time",), f"scenario '{name}' ends at "
                                             f"{cycles * cycle_seconds:g} s: time {when:g} "
                                             "is never seen")
        value = read.typed(item, where, "value", (bool, int, float, str),
                           "a boolean, a number or a string")
        abs_tolerance = read.number(item, where, "abs", 0.0, minimum=0)
        rel_tolerance = read.number(item, where, "rel", 0.0, minimum=0)
        if (abs_tolerance or rel_tolerance) and isinstance(value, (bool, str)):
            read.fail(where + ("abs" if "abs" in item else "rel",),
                      f"{_describe(where)}: a tolerance needs a number, and the value is "
                      f"{_type_name(value)}")
        return ValueExpectation(variable=variable, at=at_text, cycle=cycle, time=when,
                                value=value, abs_tolerance=float(abs_tolerance),
                                rel_tolerance=float(rel_tolerance))

    def picture(self, table, where, name, panel):
        """The scenario's picture: its own `picture` table over the tolerance of [defaults]
        (which every scenario with a panel takes, unless it says picture = false)."""
        read = self.read
        merged = {}
        for source, source_where in ((self.defaults, ("defaults",)), (table, where)):
            if "picture" not in source:
                continue
            raw = read.typed(source, source_where, "picture", (dict, bool),
                             "a table (file, pixels, levels) or false")
            if raw is True:
                raw = {}
            if raw is False:
                merged = None
                continue
            picture_where = source_where + ("picture",)
            read.known(raw, picture_where, _PICTURE_KEYS)
            if "file" in raw and source is self.defaults:
                read.fail(picture_where + ("file",),
                          "defaults.picture.file: a picture file is one scenario's own")
            if source is table and panel is None:
                read.fail(picture_where, f"scenario '{name}' expects a picture but has no panel")
            read.integer(raw, picture_where, "pixels", minimum=0)
            # More than 254 levels tolerates every difference: no picture could ever fail.
            read.integer(raw, picture_where, "levels", minimum=0, maximum=254)
            merged = {**(merged or {}), **raw}
            if "file" in raw:
                merged["file"] = self.file(raw, picture_where, "file")
        if merged is None or panel is None or ("picture" not in table and
                                               "picture" not in self.defaults):
            return None
        return PictureExpectation(
            file=merged.get("file") or self.campaign.expected / f"{name}.png",
            pixels=merged.get("pixels", 0), levels=merged.get("levels", 0))


def _flatten(table, prefix=""):
    """PATH = VALUE pairs of a `set` table; dotted keys (panel.knobValue = 3) nest in TOML."""
    for key, value in table.items():
        path = f"{prefix}{key}"
        if isinstance(value, dict) and value:
            yield from _flatten(value, path + ".")
        else:
            yield path, value
