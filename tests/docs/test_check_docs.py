"""The docs test's own rules, on small pages made for them: a rule that
passes what it should refuse would let every page rot unseen."""

import os
import shutil
import sys
import tempfile

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_docs  # noqa: E402


@pytest.mark.parametrize("heading, anchor", [
    ("Live data: `--follow`", "live-data---follow"),
    ("Functions, defaults and limits: `vantrel list`", "functions-defaults-and-limits-vantrel-list"),
    ("Live data: `vantrel.stream`", "live-data-vantrelstream"),
    ("The pages' own test", "the-pages-own-test"),
    ("`steps_ahead`", "steps_ahead"),
    ("Symbols: `--by`", "symbols---by"),
])
def test_anchors_are_the_renderers(heading, anchor):
    assert check_docs.slug(heading) == anchor


@pytest.mark.parametrize("expected, actual, same", [
    (["a", "b"], ["a", "b", ""], True),
    (["a", "b"], ["a", "c"], False),
    (["a", "...", "z"], ["a", "x", "y", "z"], True),
    (["a", "...", "z"], ["a", "z"], True),
    (["a", "...", "z"], ["a", "x"], False),
    (["a"], ["a", "b"], False),          # nothing printed beyond what the page shows
    ([], ["something"], False),          # a command shown silent must print nothing
])
def test_expected_output(expected, actual, same):
    assert check_docs.matches(expected, actual) is same


def test_sessions_split_into_commands_outputs_and_statuses():
    steps = check_docs.session(
        "$ vantrel a file.csv |\n    vantrel b > out.csv   # exit 1\nerror line\n$ head -1 out.csv\nheader\n")
    assert steps == [["vantrel a file.csv |\n    vantrel b > out.csv   # exit 1", ["error line"], 1],
                     ["head -1 out.csv", ["header"], 0]]


# Pages go two folders below the top of the tree, so that their relative
# links reach it as a page of the tree would.
PAGES = None


@pytest.fixture(autouse=True, scope="module")
def pages_folder():
    global PAGES
    build = os.path.join(check_docs.ROOT, "build")
    os.makedirs(build, exist_ok=True)
    PAGES = tempfile.mkdtemp(prefix="docs-test-", dir=build)
    yield
    shutil.rmtree(PAGES, ignore_errors=True)


def page(text):
    path = tempfile.mkstemp(suffix=".md", dir=PAGES)[1]
    with open(path, "w") as f:
        f.write(text)
    return path


@pytest.mark.parametrize("text, faults", [
    ("The filters cost 5 ns a sample.\n", 1),
    ("The filters cost 5 ns a sample (`scripts/bench`).\n", 0),
    ("It takes 3 µs (`scripts/bench nosuchword`).\n", 1),       # a word the script does not know
    ("It takes 3 µs (`bench/no_such_file.cpp`).\n", 1),
    ("Measured by `scripts/bench stream`:\n\n| a | b |\n|---|---|\n| x | 4 ns |\n", 0),
    ("| a | b |\n|---|---|\n| x | 4 ns |\n", 1),
    ("Measured by `scripts/bench`:\n\n- one: 4 cycles\n- two: 5 cycles\n", 0),
    ("A page of 300 lines and 4 samples.\n", 0),                 # no speed stated
])
def test_every_speed_names_its_benchmark(text, faults):
    problems = []
    assert check_docs.check_figures(page(text), problems) >= faults
    assert len(problems) == faults, problems


@pytest.mark.parametrize("text, faults", [
    ("[here](#a-heading)\n\n## A heading\n", 0),
    ("[here](#no-heading)\n\n## A heading\n", 1),
    ("[the front page](../../README.md#the-promise)\n", 0),
    ("[the front page](../../README.md#no-such-part)\n", 1),
    ("[gone](../../no/such/file.md)\n", 1),
    ("`[not a link](nowhere.md)` and https://example.org/x\n", 0),
])
def test_links_and_anchors(text, faults):
    problems = []
    check_docs.check_links(page(text), problems)
    assert len(problems) == faults, problems


@pytest.mark.parametrize("text, faults", [
    ("Run `scripts/bench` on `examples/data/prices.csv`.\n", 0),
    ("Run `scripts/no_such_script` on it.\n", 1),
    ("```sh\ncmake -DCMAKE_TOOLCHAIN_FILE=cmake/no-such-toolchain.cmake\n```\n", 1),
    ("```tree\nsrc/filters/   the filters\nsrc/nothing/   gone\n```\n", 1),
])
def test_paths_of_the_tree(text, faults):
    problems = []
    path = page(text)
    check_docs.check_paths(path, problems)
    check_docs.check_trees(path, problems)
    assert len(problems) == faults, problems


def test_a_status_table_must_list_every_status_in_order():
    rows = ["| `VANTREL_OK` | done |", "| `VANTREL_NOT_FINITE` | x |", "| `VANTREL_BAD_ARGUMENT` | y |"]
    problems = []
    assert check_docs.check_tables(page("| status | when |\n|---|---|\n" + "\n".join(rows) + "\n"),
                                   problems) == 1
    assert len(problems) == 1


def test_options_the_build_has_and_the_pages_name():
    problems = []
    options = check_docs.check_options([page("cmake -DVANTREL_NO_SUCH_OPTION=ON\n")], problems)
    assert options > 0
    assert "-DVANTREL_NO_SUCH_OPTION is no option of the build" in problems[0]
    # The page names none of the real ones, so each is reported as missing.
    assert len(problems) == 1 + options


def test_command_lines_against_the_tools_own_help(tmp_path):
    # A stand-in tool whose --help lists one subcommand with two options.
    tool = tmp_path / "vantrel"
    tool.write_text("#!/bin/sh\n"
                    "if [ \"$1\" = --help ]; then printf 'Subcommands:\\n  highpass   a filter\\n'; "
                    "else echo '--period --missing'; fi\n")
    tool.chmod(0o755)

    class Args:
        tool, lib, js, r_lib = str(tmp_path), None, None, None
    runner = check_docs.Runner(Args())
    problems = []
    text = ("```sh\n"
            "tail -f prices.csv | vantrel highpass --period 48 --gaps previous   # --follow in a comment\n"
            "vantrel lowpass prices.csv\n"
            "cmake --build build --target vantrel vantrel_stream\n"
            "```\n"
            "Or `build/demo/tools/vantrel highpass --missing previous`.\n")
    assert runner.check_command_lines(page(text), problems) == 3
    assert len(problems) == 2, problems
    assert "highpass has no option --gaps" in problems[0]
    assert "no such subcommand" in problems[1]


def test_names_the_code_has():
    problems = []
    path = page("Set `VANTREL_KERNEL=sse2`; statuses `VANTREL_OK` and `VANTREL_NO_SUCH_STATUS`.\n")
    assert check_docs.check_code_names(path, problems) == 3
    assert len(problems) == 1 and "VANTREL_NO_SUCH_STATUS" in problems[0]
