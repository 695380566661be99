"""Value expectations: reading harrowSim's CSV, comparing a value with its expected one, and the
file of recorded values."""

import csv
import math
from pathlib import Path

_TRUE = {"true", "1"}
_FALSE = {"false", "0"}
STORE_HEADER = ["scenario", "variable", "at", "value"]


def read_rows(path):
    """harrowSim's CSV (-o with --time) as a list of dicts, in cycle order."""
    with open(path, newline="", encoding="utf-8") as stream:
        return list(csv.DictReader(stream))


def find_row(rows, expectation):
    """The row an expectation reads, or (None, why not)."""
    if not rows:
        return None, "harrowSim printed no cycle"
    if expectation.cycle is not None:
        for row in rows:
            if row.get("cycle") == str(expectation.cycle):
                return row, None
        return None, f"cycle {expectation.cycle} not reached: the run has {len(rows)} cycles"
    if expectation.time is not None:
        # The first cycle whose end reaches the time; the tolerance absorbs the sum of steps
        # (0.30000000000000004 for three of 0.1 s).
        for row in rows:
            try:
                time = float(row.get("time", ""))
            except ValueError:
                return None, "harrowSim printed no time column"
            if time >= expectation.time - 1e-9 * max(1.0, abs(expectation.time)):
                return row, None
        return None, f"time {expectation.time:g} not reached: the run ends at {rows[-1]['time']}"
    return rows[-1], None


def _number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def compare(expected, actual, abs_tolerance=0.0, rel_tolerance=0.0):
    """(passed, explanation) for the actual value text of harrowSim against `expected`: a bool, a
    number (within max(abs, rel x |expected|), the bound included) or a text (recorded values
    are texts: numbers among them are compared as numbers)."""
    actual = actual.strip()
    if isinstance(expected, bool):
        word = actual.lower()
        if word not in _TRUE | _FALSE:
            return False, f"{actual!r} is no boolean, expected {str(expected).lower()}"
        passed = (word in _TRUE) == expected
        return passed, "" if passed else f"{actual}, expected {str(expected).lower()}"
    if isinstance(expected, str):
        number = _number(expected)
        if number is None:
            passed = actual == expected.strip()
            return passed, "" if passed else f"{actual!r}, expected {expected!r}"
        expected = number
    value = _number(actual)
    if value is None:
        return False, f"{actual!r} is no number, expected {expected:g}"
    if math.isnan(expected) or math.isnan(value):
        passed = math.isnan(expected) and math.isnan(value)
    elif math.isinf(expected) or math.isinf(value):
        passed = value == expected
    else:
        bound = max(abs_tolerance, rel_tolerance * abs(expected))
        passed = abs(value - expected) <= bound
    if passed:
        return True, ""
    tolerance = ""
    if abs_tolerance or rel_tolerance:
        tolerance = f" within {max(abs_tolerance, rel_tolerance * abs(expected)):g}"
    return False, f"{actual}, expected {expected:g}{tolerance} (off by {value - expected:g})"


def read_store(path):
    """Recorded values: {(scenario, variable, at): text}; an absent file holds none."""
    path = Path(path)
    if not path.exists():
        return {}
    with open(path, newline="", encoding="utf-8") as stream:
        reader = csv.reader(stream)
        header = next(reader, None)
        if header != STORE_HEADER:
            raise ValueError(f"{path}: the first row must be {','.join(STORE_HEADER)}")
        store = {}
        for number, row in enumerate(reader, start=2):
            if len(row) != 4:
                raise ValueError(f"{path}:{number}: {len(row)} cells, 4 expected")
            store[tuple(row[:3])] = row[3]
        return store


def write_store(path, store):
    """Writes the recorded values sorted, so that a change reads as a small diff."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    temporary = path.with_name(path.name + ".tmp")
    with open(temporary, "w", newline="", encoding="utf-8") as stream:
        writer = csv.writer(stream, lineterminator="\n")
        writer.writerow(STORE_HEADER)
        for key in sorted(store):
            writer.writerow([*key, store[key]])
    temporary.replace(path)
