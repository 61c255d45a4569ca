"""The tool, the Python functions, the stream classes and the tool's page agree with the table.

The function table of the stream library is the one source of every default
and limit; each face below either reads it or is checked against it here.
"""

import inspect
import json
import os
import re
import subprocess
from pathlib import Path

import pytest

import vantrel
from vantrel import stream
from conftest import REPOSITORY_ROOT

TABLE = vantrel.functions()
INT32_MAX = 2**31 - 1
INT32_MIN = -(2**31)


def tool():
    """The vantrel tool: VANTREL_TOOL, or the newest build in the work tree."""
    explicit = os.environ.get("VANTREL_TOOL")
    if explicit:
        return explicit
    built = sorted(REPOSITORY_ROOT.glob("build/**/tools/vantrel"),
                   key=lambda path: path.stat().st_mtime, reverse=True)
    if not built:
        pytest.fail("no vantrel tool: build it (tools/) or set VANTREL_TOOL")
    return str(built[0])


def test_python_functions_have_the_tables_defaults():
    for function in TABLE:
        signature = inspect.signature(getattr(vantrel, function.name))
        names = [p.name for p in function.parameters]
        assert list(signature.parameters)[1:1 + len(names)] == names
        for parameter in function.parameters:
            assert signature.parameters[parameter.name].default == parameter.default


def test_stream_classes_have_the_tables_defaults_and_limits():
    for function in TABLE:
        cls = getattr(stream, function.class_name)
        assert cls.function is function
        assert cls().parameters == function.defaults()
        for parameter in function.parameters:
            for limit in (parameter.minimum, parameter.maximum):
                values = dict(function.defaults(), **{parameter.name: limit})
                if function.ordered:  # move the other of the pair to keep it in order
                    low, high = function.ordered
                    if parameter.name == low:
                        values[high] = max(values[high], limit)
                    elif parameter.name == high:
                        values[low] = min(values[low], limit)
                assert cls(**values).parameters[parameter.name] == limit
            for past in (parameter.minimum - 1, parameter.maximum + 1):
                if INT32_MIN <= past <= INT32_MAX:
                    with pytest.raises(ValueError, match=f"{parameter.name}={past}"):
                        cls(**{parameter.name: past})


def test_the_tool_lists_the_table():
    run = subprocess.run([tool(), "list", "--json"], capture_output=True, text=True)
    assert run.returncode == 0, (
        f"`vantrel list --json` failed (exit {run.returncode}): {run.stderr.strip()}")
    listed = json.loads(run.stdout)
    if isinstance(listed, dict):
        listed = listed["functions"]
    by_name = {entry["name"].replace("-", "_"): entry for entry in listed}
    # The tool has a subcommand for every function of the table.
    exported = list(TABLE)
    assert sorted(by_name) == sorted(function.name for function in exported)
    for function in exported:
        parameters = {p["name"].replace("-", "_"): p for p in by_name[function.name]["parameters"]}
        assert list(parameters) == [p.name for p in function.parameters], function.name
        for parameter in function.parameters:
            entry = parameters[parameter.name]
            listed_values = {key: entry[key] for key in
                             ("default_value", "minimum", "maximum", "raw_minimum", "raw_maximum")}
            assert listed_values == {
                "default_value": parameter.default, "minimum": parameter.minimum,
                "maximum": parameter.maximum, "raw_minimum": parameter.raw_minimum,
                "raw_maximum": parameter.raw_maximum}, f"{function.name} {parameter.name}"
        entry = by_name[function.name]
        names = [p.name for p in function.parameters]
        assert entry["warmup_fixed"] == function.warmup_fixed
        assert entry["warmup_parameter"] == (names.index(function.warmup_parameter)
                                             if function.warmup_parameter else -1)
        ordered = [names.index(n) for n in function.ordered] if function.ordered else [-1, -1]
        assert [entry["ordered_low"], entry["ordered_high"]] == ordered


def readme_rows():
    text = (REPOSITORY_ROOT / "tools" / "README.md").read_text()
    match = re.search(r"^#+ .*Functions, defaults and limits.*$", text, re.MULTILINE)
    if not match:
        pytest.fail("tools/README.md has no section 'Functions, defaults and limits'")
    rows = []
    for line in text[match.end():].splitlines():
        if line.startswith("#"):
            break
        if line.startswith("|") and not re.match(r"^\|[\s:|-]+\|$", line):
            rows.append(line)
    if not rows:
        pytest.fail("tools/README.md's 'Functions, defaults and limits' has no table")
    return rows


def numbers(text):
    return {int(n) for n in re.findall(r"(?<![\w.])-?\d+(?![\w.])", text.replace("−", "-"))}


def test_the_readme_table_has_every_default_and_limit():
    rows = readme_rows()
    for function in TABLE:
        # A function outside vantrel.h has no batch name: an empty spelling
        # would match every row.
        spellings = {s for s in (function.name, function.class_name, function.batch_name,
                                 function.name.replace("_", "-")) if s}
        for parameter in function.parameters:
            candidates = [row for row in rows
                          if any(re.search(rf"\b{re.escape(s)}\b", row) for s in spellings)
                          and re.search(rf"\b{parameter.name}\b|--{parameter.name.replace('_', '-')}",
                                        row)]
            assert candidates, f"tools/README.md: no row for {function.name} {parameter.name}"
            wanted = {parameter.default, parameter.minimum}
            if parameter.maximum != INT32_MAX:
                wanted.add(parameter.maximum)
            assert any(wanted <= numbers(row) for row in candidates), (
                f"tools/README.md: {function.name} {parameter.name} should show default "
                f"{parameter.default} and range {parameter.minimum} to {parameter.maximum}: "
                f"{candidates}")
