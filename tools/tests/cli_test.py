"""The vantrel tool's command-line behaviour, through the real binary.

    cli_test.py PATH_TO_VANTREL [TestCaseName ...]

Standard library only. Bit-exact results against direct library calls are
checked by round_trip_test.cpp; this file checks messages, exit codes, files
and streams, CSV as people have it, missing values, parameter ranges, the
function table, --follow, help and the demo. The List group reads the
function table from the stream library itself, named by the environment
variable VANTREL_STREAM_LIBRARY.
"""
import ctypes
import json
import math
import os
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None
HERE = os.path.dirname(os.path.abspath(__file__))
PRICES = os.path.join(HERE, "..", "..", "examples", "data", "prices.csv")
CSV_CASES = os.path.join(HERE, "..", "..", "tests", "data", "csv_cases.json")
INT_MIN, INT_MAX = -2**31, 2**31 - 1

SUBCOMMANDS = {
    # name: options its --help must show, with their defaults
    "highpass": ["--period INT=48"],
    "super-smoother": ["--period INT=10"],
    "simple-predictor": [],
    "griffiths-predictor": ["--lower INT=10", "--upper INT=48", "--length INT=40",
                            "--steps-ahead INT=1"],
    "dominant-cycle": ["--lower INT=10", "--upper INT=48", "--length INT=40"],
    "cycle-spectrum": ["--lower INT=10", "--upper INT=48", "--length INT=40"],
    "cycle-dominance": ["--lower INT=10", "--upper INT=48", "--length INT=40"],
}


def run(args, stdin="", cwd=None):
    data = stdin if isinstance(stdin, bytes) else stdin.encode()
    result = subprocess.run([TOOL] + args, input=data, capture_output=True, cwd=cwd)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def result_column(out):
    """The last cell of every row, whatever the delimiter."""
    return [line.replace(";", ",").replace("\t", ",").rsplit(",", 1)[1]
            for line in out.splitlines()]


def float_bits(text):
    """The bits of a result cell; every NaN is one value, as the contract fixes."""
    value = float(text)
    if math.isnan(value):
        return "nan"
    return struct.pack("<f", value)


def range_text(low, high):
    """A range as the tool words it."""
    if low == INT_MIN and high == INT_MAX:
        return "any"
    if high == INT_MAX:
        return "%d or more" % low
    return "%d to %d" % (low, high)


def table():
    code, out, err = run(["list", "--json"])
    assert code == 0, err
    return json.loads(out)["functions"]


class ToolTestCase(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w", newline="") as f:
            f.write(text)
        return name

    def run_in_dir(self, args, stdin=""):
        return run(args, stdin, cwd=self.dir)


class Errors(ToolTestCase):
    # (input text, extra arguments, text the message must contain)
    BAD_INPUTS = [
        ("date,close\n2024-01-01,1.5\n2024-01-02,abc\n", [],
         "data.csv:3: 'abc' in column 2 ('close') is not a number"),
        ("a,close\n1,2\n3,\n", [], "data.csv:3: column 2 ('close') is empty"),
        ("close\r\n1\r\nx\r\n", [], "data.csv:3: 'x'"),
        ("close\n1\n\n\n2\nfour\n", [], "data.csv:6: 'four'"),
        ("close\n1e39\n", [], "data.csv:2: '1e39' in column 1 ('close') is outside the float range"),
        ("a,close\n1,2\n3\n", [], "data.csv:3: 1 cell, but line 1 has 2"),
        ("1,2\n3,4\n5,6,7\n", ["-c", "2"], "data.csv:3: 3 cells, but line 1 has 2"),
        ("", [], "data.csv:1: no rows: the input is empty"),
        ("a,close\n\"x,1\n", [], "data.csv:2: a quoted cell is not closed"),
        ("close\n1\nNaN\n", [], "data.csv:3: 'NaN' in column 1 ('close') is a missing value"),
        ("close\n1\n-inf\n", [], "data.csv:3: '-inf' in column 1 ('close') is not finite"),
    ]

    # The column is an argument: a wrong one is exit status 2, and so is an
    # input whose columns leave the choice to the user.
    BAD_COLUMNS = [
        ("date,close\n1,2\n", ["--column", "price"],
         "data.csv:1: no column named 'price' (the columns are date, close)"),
        ("date,close\n1,2\n", ["--column", "3"], "data.csv:1: no column 3: the rows have 2 columns"),
        ("1,2\n", ["--column", "0"], "data.csv:1: no column 0: the rows have 2 columns, numbered from 1"),
        ("1,2\n", ["--column", "close"], "data.csv:1: no column named 'close': the input has no header"),
        ("a,b\nx,y\n", [], "data.csv:1: the input has no header row, so choose the column with "
         "--column and its number, 1 to 2"),
        ("Date,Open,Volume\nd,1,2\n", [], "data.csv:1: no column named close, adj close or value; "
         "choose one with --column (the columns are Date, Open, Volume)"),
    ]

    # (arguments, text the message must contain); exit status 2
    BAD_ARGUMENTS = [
        (["griffiths-predictor", "--length", "200"], "--length 200 is outside 2 to 199"),
        (["dominant-cycle", "--length", "-1"], "--length -1 is outside 0 to 199"),
        (["dominant-cycle", "--lower", "0", "--upper", "200"],
         "--lower 0 is outside 1 to 199, the range that gives a sound result"),
        (["dominant-cycle", "--lower", "-1", "--upper", "48"], "--lower -1 is outside 1 to 199"),
        (["highpass", "--period", "2147483648"], "from -2147483648 to 2147483647"),
        (["griffiths-predictor", "--steps-ahead", "-2147483649"], "from -2147483648 to 2147483647"),
        (["super-smoother", "--period", "ten"], "'ten' is not a whole number"),
    ]

    def assert_left_alone(self, name, before):
        """The output file still holds what it held, and nothing else is new."""
        with open(os.path.join(self.dir, name)) as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(sorted(os.listdir(self.dir)), ["data.csv", name])

    def test_bad_input_names_file_and_line_and_writes_nothing(self):
        for text, extra, message in self.BAD_INPUTS:
            with self.subTest(text=text, extra=extra):
                self.write("data.csv", text)
                self.write("out.csv", "earlier result\n")
                code, out, err = self.run_in_dir(
                    ["highpass", "data.csv", "--output", "out.csv"] + extra)
                self.assertEqual(code, 1)
                self.assertIn(message, err)
                self.assertEqual(out, "")
                self.assert_left_alone("out.csv", "earlier result\n")

    def test_column_errors_are_argument_errors_listing_the_columns(self):
        for text, extra, message in self.BAD_COLUMNS:
            with self.subTest(text=text, extra=extra):
                self.write("data.csv", text)
                self.write("out.csv", "earlier result\n")
                code, out, err = self.run_in_dir(
                    ["highpass", "data.csv", "--output", "out.csv"] + extra)
                self.assertEqual(code, 2)
                self.assertIn("vantrel highpass: " + message, err)
                self.assertEqual(out, "")
                self.assert_left_alone("out.csv", "earlier result\n")

    def test_standard_input_is_named_in_messages(self):
        code, _, err = run(["highpass"], "close\n1\nx\n")
        self.assertEqual(code, 1)
        self.assertIn("<stdin>:3: 'x'", err)

    def test_arguments_outside_the_limits_are_refused_with_the_limit(self):
        self.write("data.csv", "close\n1\n2\n")
        for args, message in self.BAD_ARGUMENTS:
            with self.subTest(args=args):
                code, out, err = self.run_in_dir(args + ["data.csv", "-o", "out.csv"])
                self.assertEqual(code, 2)
                self.assertIn(message, err)
                self.assertEqual(out, "")
                self.assertEqual(os.listdir(self.dir), ["data.csv"])

    def test_missing_file_and_unwritable_output(self):
        code, _, err = self.run_in_dir(["highpass", "missing.csv"])
        self.assertEqual(code, 1)
        self.assertIn("cannot open 'missing.csv'", err)
        self.write("data.csv", "1\n2\n")
        code, _, err = self.run_in_dir(["highpass", "data.csv", "-o", "no/such/dir/out.csv"])
        self.assertEqual(code, 1)
        self.assertIn("no/such/dir/out.csv", err)


class Streams(ToolTestCase):
    def result_column(self, out):
        return [line.rsplit(",", 1)[1] for line in out.splitlines()]

    def test_standard_input_to_standard_output_without_header(self):
        for file_argument in ([], ["-"]):
            with self.subTest(file_argument=file_argument):
                code, out, err = run(["super-smoother", "--period", "3"] + file_argument,
                                     "1\n2\n3\n4\n")
                self.assertEqual((code, err), (0, ""))
                lines = out.splitlines()
                # The first two smoother outputs copy the input.
                self.assertEqual(lines[:2], ["1,1", "2,2"])
                self.assertEqual([line.split(",")[0] for line in lines], ["1", "2", "3", "4"])

    def test_header_row_is_kept_and_the_result_named(self):
        text = "date,Close\n2024-01-01,10\n2024-01-02,11\n2024-01-03,12.5\n"
        code, out, _ = run(["highpass"], text)
        self.assertEqual(code, 0)
        lines = out.splitlines()
        self.assertEqual(lines[0], "date,Close,highpass")
        self.assertEqual(lines[1], "2024-01-01,10,0")
        self.assertEqual(len(lines), 4)

    def test_column_choice(self):
        # Every way of naming the same column gives the same result column.
        text = "Value,b,c\n3,1,x\n1,4,y\n4,1,z\n1,5,w\n"
        code, reference, _ = run(["super-smoother", "--period", "2", "--column", "1"], text)
        self.assertEqual(code, 0)
        for args in ([], ["--column", "Value"], ["--column", "value"]):
            with self.subTest(args=args):
                _, out, _ = run(["super-smoother", "--period", "2"] + args, text)
                self.assertEqual(out, reference)
        # Without --column: close, then adj close, then value, whatever the case.
        for header, chosen in [("value,Adj Close,CLOSE", 3), ("Value,adj close,x", 2),
                               ("x,y,value", 3)]:
            with self.subTest(header=header):
                # The smoother's first two outputs copy the chosen column.
                code, out, _ = run(["super-smoother"], header + "\n1,10,100\n2,20,200\n")
                self.assertEqual(code, 0)
                self.assertEqual(result_column(out)[1:], [["1", "2"], ["10", "20"],
                                                          ["100", "200"]][chosen - 1])

    def test_line_ends_blank_lines_quotes(self):
        _, plain, _ = run(["simple-predictor"], "close\n1\n2\n3\n4\n5\n")
        code, messy, _ = run(["simple-predictor"], 'close\r\n"1"\r\n2\r\n\r\n 3 \r\n+4\r\n5')
        self.assertEqual(code, 0)
        self.assertEqual(self.result_column(messy), self.result_column(plain))

    def test_output_file_replaces_the_old_one_and_stdout_stays_empty(self):
        self.write("data.csv", "close\n1\n2\n3\n")
        self.write("out.csv", "old\n")
        code, out, _ = self.run_in_dir(["highpass", "data.csv", "-o", "out.csv"])
        self.assertEqual((code, out), (0, ""))
        with open(os.path.join(self.dir, "out.csv")) as f:
            self.assertEqual(f.read(), "close,highpass\n1,0\n2,0\n3,0\n")
        self.assertEqual(sorted(os.listdir(self.dir)), ["data.csv", "out.csv"])

    def test_header_only_and_empty_scan(self):
        code, out, _ = run(["dominant-cycle"], "close\n")
        self.assertEqual((code, out), (0, "close,dominant-cycle\n"))
        # A lower bound above the upper one scans nothing: with --raw, the
        # library's zeros.
        code, out, _ = run(["dominant-cycle", "--lower", "199", "--upper", "0", "--length", "2",
                            "--raw"], "1\n2\n3\n4\n")
        self.assertEqual(code, 0)
        self.assertEqual(self.result_column(out), ["0"] * 4)


class Help(unittest.TestCase):
    def test_every_subcommand_documents_its_options_and_defaults(self):
        for name, options in list(SUBCOMMANDS.items()) + [("demo", ["--csv"])]:
            with self.subTest(name=name):
                code, out, _ = run([name, "--help"])
                self.assertEqual(code, 0)
                self.assertIn("Usage: vantrel " + name, out)
                for option in options:
                    self.assertIn(option, out)
                if name != "demo":
                    for option in ("--column", "--output", "file"):
                        self.assertIn(option, out)

    def test_top_level(self):
        code, out, _ = run(["--help"])
        self.assertEqual(code, 0)
        for name in list(SUBCOMMANDS) + ["demo"]:
            self.assertIn(name, out)
        code, _, err = run([])
        self.assertEqual(code, 2)
        self.assertIn("subcommand", err)
        code, _, err = run(["highpass", "--bogus"])
        self.assertEqual(code, 2)
        self.assertIn("--bogus", err)

    def test_unknown_subcommand_lists_the_subcommands(self):
        code, out, err = run(["dominant_cycle", "prices.csv"])
        self.assertEqual((code, out), (2, ""))
        self.assertIn("unknown subcommand 'dominant_cycle'; the subcommands are highpass, "
                      "super-smoother, simple-predictor, griffiths-predictor, dominant-cycle, "
                      "cycle-spectrum, cycle-dominance, list, demo", err)

    def test_options_and_defaults_are_the_tables(self):
        for function in table():
            with self.subTest(function=function["name"]):
                code, out, _ = run([function["subcommand"], "--help"])
                self.assertEqual(code, 0)
                self.assertIn(function["summary"], out)
                for p in function["parameters"]:
                    self.assertIn("%s INT=%d" % (p["option"], p["default_value"]), out)


class Demo(unittest.TestCase):
    def test_table_shows_the_dominant_cycle_following_the_series(self):
        code, out, _ = run(["demo"])
        self.assertEqual(code, 0)
        rows = []
        for line in out.splitlines():
            cells = line.split()
            if len(cells) == 8 and cells[0].isdigit():
                rows.append([float(c) for c in cells])
        self.assertGreaterEqual(len(rows), 15)
        periods = [row[2] for row in rows]
        self.assertLess(min(periods), 16)
        self.assertGreater(max(periods), 34)
        for sample, _, true_period, found, *_ in rows:
            if sample >= 100:  # past the warm-up and the climb from 0
                self.assertLessEqual(abs(found - true_period), 3, f"sample {sample}")

    def test_csv_matches_the_subcommands(self):
        code, demo_csv, _ = run(["demo", "--csv"])
        self.assertEqual(code, 0)
        lines = demo_csv.splitlines()
        header = lines[0].split(",")
        self.assertEqual(header[:3], ["sample", "period", "value"])
        self.assertEqual(len(lines), 1001)
        series = "\n".join(",".join(line.split(",")[:3]) for line in lines) + "\n"
        # Every subcommand of one value per sample; the spectrum's rows are wider.
        self.assertEqual(header[3:], [name for name in SUBCOMMANDS if name != "cycle-spectrum"])
        for name in header[3:]:
            with self.subTest(name=name):
                column = header.index(name)
                _, out, _ = run([name], series)
                self.assertEqual([line.rsplit(",", 1)[1] for line in out.splitlines()],
                                 [line.split(",")[column] for line in lines])


def close(process):
    """Ends a process started for a test, whatever state the test left it in."""
    process.kill()
    process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream is None:
            continue
        try:
            stream.close()
        except OSError:  # a pipe the tool no longer reads
            pass


def price_rows(count=None):
    """The shipped price file's lines, without its line ends."""
    with open(PRICES, newline="") as f:
        lines = f.read().splitlines()
    return lines if count is None else lines[:count + 1]


class Csv(ToolTestCase):
    """Files as spreadsheets, price sites and pandas write them."""

    ROWS = ["Date,Close,Volume", "2024-01-02,10.5,900", "2024-01-03,11.25,950",
            "2024-01-04,10.75,990", "2024-01-05,12,1010", "2024-01-08,12.5,800"]

    def reference(self, args=()):
        code, out, err = run(["super-smoother", "--period", "3"] + list(args),
                             "\n".join(self.ROWS) + "\n")
        self.assertEqual((code, err), (0, ""))
        return out.splitlines()

    def test_byte_order_mark_is_skipped(self):
        bom = b"\xef\xbb\xbf"
        cases = [
            # (extra arguments, the result column of the plain file's run with them)
            ([], []),
            (["--column", "Date"], None),   # the first column, found by name
            (["-c", "Close"], []),
        ]
        text = ("\n".join(self.ROWS) + "\n").encode()
        for extra, same_as in cases:
            with self.subTest(extra=extra):
                code, out, err = run(["super-smoother", "--period", "3"] + extra, bom + text)
                if same_as is None:
                    # Date is text: found, so the message is about its cells.
                    self.assertEqual(code, 1)
                    self.assertIn("<stdin>:2: '2024-01-02' in column 1 ('Date') is not a number", err)
                    continue
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out.splitlines(), self.reference(same_as))
                self.assertFalse(out.startswith("\ufeff"))
        # A first column chosen by name when it holds the numbers.
        code, out, _ = run(["super-smoother", "-c", "close"], bom + b"close,volume\n1,10\n2,20\n")
        self.assertEqual(code, 0)
        self.assertEqual(out.splitlines(), ["close,volume,super-smoother", "1,10,1", "2,20,2"])
        code, out, _ = run(["super-smoother"], bom + b"close,volume\n1,10\n2,20\n")
        self.assertEqual(result_column(out), ["super-smoother", "1", "2"])

    def test_semicolon_and_tab_are_detected_and_kept(self):
        reference = self.reference()
        for delimiter in (";", "\t"):
            with self.subTest(delimiter=delimiter):
                text = "\n".join(row.replace(",", delimiter) for row in self.ROWS) + "\n"
                code, out, err = run(["super-smoother", "--period", "3"], text)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out.splitlines(),
                                 [row.replace(",", delimiter) for row in reference])

    def test_delimiter_option_overrides_detection(self):
        # Commas inside the cells outnumber the semicolons of the first line.
        text = "name, first, last;close\nsmith, jo, x;1\na, b, c;2\n"
        code, _, err = run(["super-smoother"], text)
        self.assertEqual(code, 2)
        self.assertIn("no header row, so choose the column", err)
        code, out, err = run(["super-smoother", "--delimiter", ";"], text)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out.splitlines(), ["name, first, last;close;super-smoother",
                                            "smith, jo, x;1;1", "a, b, c;2;2"])
        code, out, _ = run(["super-smoother", "--delimiter", "tab"], "close\tx\n3\t4\n")
        self.assertEqual(out.splitlines(), ["close\tx\tsuper-smoother", "3\t4\t3"])

    def test_header_detection_and_its_overrides(self):
        headerless = self.ROWS[1:]
        reference = self.reference()
        # Rows of a price file without the header (tail -n +2): all data.
        for args in (["--no-header", "-c", "2"], ["-c", "2"]):
            with self.subTest(args=args):
                code, out, err = run(["super-smoother", "--period", "3"] + args,
                                     "\n".join(headerless) + "\n")
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out.splitlines(), reference[1:])
        # A numeric first row taken as a header on request, and a text one
        # taken as data on request (where its text is then an error).
        code, out, _ = run(["super-smoother", "--header", "-c", "1"], "5\n1\n2\n")
        self.assertEqual(out.splitlines(), ["5,super-smoother", "1,1", "2,2"])
        code, _, err = run(["super-smoother", "--no-header"], "close\n1\n")
        self.assertEqual(code, 1)
        self.assertIn("<stdin>:1: 'close' in column 1 is not a number", err)
        code, _, err = run(["super-smoother", "--header", "--no-header"], "1\n")
        self.assertEqual(code, 2)

    def test_the_shipped_price_file(self):
        rows = price_rows()
        self.assertGreater(len(rows), 2800)
        self.assertEqual(rows[0], "Date,Open,High,Low,Close,Adj Close,Volume")
        self.assertLess(os.path.getsize(PRICES), 200000)
        closes = [row.split(",")[4] for row in rows[1:]]
        self.assertIn("NA", closes)
        self.assertGreaterEqual(closes.count(""), 2)
        code, out, err = run(["dominant-cycle", PRICES, "--missing", "previous"])
        self.assertEqual((code, err), (0, ""))
        cycle = [float(c) for c in result_column(out)[1:]]
        # The generator's period: 25 - 10 cos(2 pi i / 1450), 15 to 35 days.
        near = sum(abs(c - (25 - 10 * math.cos(2 * math.pi * i / 1450))) <= 5
                   for i, c in enumerate(cycle) if i >= 100)
        self.assertGreater(near / (len(cycle) - 100), 0.75)


class Missing(ToolTestCase):
    """Empty cells, NA and the rest under each --missing choice."""

    TEXT = "when,close\nt1,1\nt2,2\nt3,\nt4,NA\nt5,5\nt6,n/a\nt7,Null\nt8,8\nt9,nan\nt10,10\n"
    FILLED = [1, 2, 2, 2, 5, 5, 5, 8, 8, 10]

    def test_raise_names_file_and_line(self):
        self.write("gaps.csv", self.TEXT)
        code, out, err = self.run_in_dir(["highpass", "gaps.csv"])
        self.assertEqual((code, out), (1, ""))
        self.assertIn("gaps.csv:4: column 2 ('close') is empty, a missing value", err)
        for word in ("NA", "n/a", "Null", "nan", "N/A", "NULL", "NaN"):
            with self.subTest(word=word):
                code, _, err = run(["highpass"], "close\n1\n" + word + "\n")
                self.assertEqual(code, 1)
                self.assertIn("<stdin>:3: '%s' in column 1 ('close') is a missing value" % word, err)

    def test_previous_carries_the_last_value_forward(self):
        filled = "when,close\n" + "".join("t%d,%d\n" % (i + 1, v) for i, v in enumerate(self.FILLED))
        for name in ("highpass", "dominant-cycle", "griffiths-predictor"):
            with self.subTest(name=name):
                code, out, err = run([name, "--missing", "previous"], self.TEXT)
                self.assertEqual((code, err), (0, ""))
                _, reference, _ = run([name], filled)
                self.assertEqual(result_column(out), result_column(reference))
                # The rows themselves are kept as they came.
                self.assertEqual([line.rsplit(",", 1)[0] for line in out.splitlines()],
                                 self.TEXT.splitlines())
        code, _, err = run(["highpass", "--missing", "previous"], "close\n\n \nNA\n1\n")
        self.assertEqual(code, 1)
        self.assertIn("<stdin>:4: 'NA' in column 1 ('close') is a missing value, before any value", err)

    def test_propagate_passes_nan_to_the_library(self):
        code, out, err = run(["super-smoother", "--period", "3", "--missing", "propagate"], self.TEXT)
        self.assertEqual((code, err), (0, ""))
        # The smoother copies its first two inputs and is NaN from the gap on.
        self.assertEqual(result_column(out), ["super-smoother", "1", "2"] + ["nan"] * 8)
        code, out, _ = run(["super-smoother", "--missing", "propagate"], "close\n1\ninf\n2\n3\n")
        self.assertEqual(result_column(out)[1:3], ["1", "inf"])


def case_arguments(options):
    """The tool's options for a case of the shared CSV table."""
    args = []
    for key, value in options.items():
        option = "--" + key.replace("_", "-")
        if key == "header":
            args.append("--header" if value else "--no-header")
        elif key == "no_time":
            args.append("--no-time")
        elif key == "column":
            for column in value:
                args += ["--column", column]
        else:
            args += [option, value]
    return args


class CsvCases(ToolTestCase):
    """The CSV rules as the shared table of cases states them, for the tool and the page.

    The values a case expects are checked through the computation: each
    series (a symbol's rows, in time order) is run on its own as a plain
    column, and its results must be the ones the case's file gives, bit for
    bit, in the file's row order. The smoother copies its first two inputs,
    and every later output depends on every value before it."""

    FUNCTION = ["super-smoother", "--period", "3"]

    def reference(self, values):
        text = "".join("NaN\n" if v == "NaN" else repr(float(v)) + "\n" for v in values)
        code, out, err = run(self.FUNCTION + ["--missing", "propagate", "--no-time"], text)
        self.assertEqual((code, err), (0, ""))
        return [line.rsplit(",", 1)[1] for line in out.splitlines()]

    def check_success(self, case, out, err):
        expect = case["expect"]
        for warning in expect.get("warnings", []):
            self.assertIn(warning, err)
        if not expect.get("warnings"):
            self.assertEqual(err, "")
        self.assertEqual("newest first" in err, expect["order"] == "newest-first")
        text = case["text"].lstrip("\ufeff")
        rows = [line for line in text.replace("\r\n", "\n").split("\n") if line.strip()]
        lines = out.splitlines()
        columns = expect["columns"]
        names = (["super-smoother"] if len(columns) == 1 else
                 ["super-smoother_" + column for column in columns])
        if expect["header"]:
            header = lines.pop(0)
            self.assertTrue(header.startswith(rows[0]), header)
            self.assertEqual(re_split(header[len(rows[0]):]), names)
            rows.pop(0)
        self.assertEqual(len(lines), len(rows))
        count = len(rows)
        symbols = expect.get("symbols", [""] * count)
        self.assertEqual(len(symbols), count)
        results = []
        for row, line in zip(rows, lines):
            self.assertTrue(line.startswith(row), line)
            results.append(re_split(line[len(row):]))
        compared = 0
        for k, column in enumerate(columns):
            values = expect["values"][column]
            self.assertEqual(len(values), count)
            for symbol in dict.fromkeys(symbols):
                indices = [i for i in range(count) if symbols[i] == symbol]
                if expect["order"] == "newest-first":
                    indices.reverse()
                expected = self.reference([values[i] for i in indices])
                for i, cell in zip(indices, expected):
                    self.assertEqual(float_bits(results[i][k]), float_bits(cell),
                                     "row %d, column %s" % (i + 1, column))
                    compared += 1
        return compared

    def test_every_case_of_the_shared_table(self):
        with open(CSV_CASES, encoding="utf-8") as f:
            cases = json.load(f)
        self.assertGreater(len(cases), 50)
        errors = compared = 0
        for case in cases:
            with self.subTest(case=case["name"]):
                with open(os.path.join(self.dir, "data.csv"), "wb") as f:
                    f.write(case["text"].encode("utf-8"))
                code, out, err = self.run_in_dir(
                    self.FUNCTION + ["data.csv"] + case_arguments(case["options"]))
                error = case["expect"].get("error")
                if error is None:
                    self.assertEqual(code, 0, err)
                    compared += self.check_success(case, out, err)
                    continue
                self.assertIn(code, (1, 2))
                self.assertEqual(out, "")
                if error["line"] is not None:
                    self.assertIn("data.csv:%d: " % error["line"], err)
                for mention in error["mentions"]:
                    self.assertIn(mention, err)
                errors += 1
        self.assertGreater(errors, 20)
        self.assertGreater(compared, 100)


def re_split(cells):
    """The cells appended to a row: its delimiter first, then the cells."""
    return cells[1:].split(cells[0]) if cells else []


class Naming(ToolTestCase):
    def test_name_option(self):
        code, out, _ = run(["highpass", "--name", "trend removed"], "close\n1\n2\n")
        self.assertEqual(code, 0)
        self.assertEqual(out.splitlines()[0], "close,trend removed")
        code, out, _ = run(["highpass", "--name", "a,b"], "close\n1\n2\n")
        self.assertEqual(out.splitlines()[0], 'close,"a,b"')
        code, _, err = run(["highpass", "--name", "close"], "close\n1\n2\n")
        self.assertEqual(code, 2)
        self.assertIn("--name close: the input already has a column of that name", err)

    def test_chained_runs_of_one_subcommand_get_distinct_names(self):
        # The gaps stay in the rows, so every run carries them over.
        first = subprocess.Popen([TOOL, "highpass", PRICES, "--missing", "previous"],
                                 stdout=subprocess.PIPE)
        second = subprocess.Popen([TOOL, "highpass", "--period", "20", "--missing", "previous"],
                                  stdin=first.stdout, stdout=subprocess.PIPE)
        third = subprocess.Popen([TOOL, "highpass", "--period", "10", "--missing", "previous"],
                                 stdin=second.stdout, stdout=subprocess.PIPE)
        first.stdout.close()
        second.stdout.close()
        out = third.communicate(timeout=60)[0].decode()
        self.assertEqual([first.wait(), second.wait(), third.returncode], [0, 0, 0])
        lines = out.splitlines()
        self.assertEqual(lines[0], "Date,Open,High,Low,Close,Adj Close,Volume,"
                                   "highpass,highpass-2,highpass-3")
        self.assertEqual(len(lines), len(price_rows()))
        # Each run read Close, not the previous run's column.
        _, alone, _ = run(["highpass", "--period", "10", PRICES, "--missing", "previous"])
        self.assertEqual(result_column(out)[1:], result_column(alone)[1:])


class Parameters(ToolTestCase):
    """Every bound of the table's ranges, sound and raw, through the binary."""

    def attempt(self, function, values, raw):
        args = [function["subcommand"]]
        for p, v in zip(function["parameters"], values):
            args += [p["option"], str(v)]
        return run(args + (["--raw"] if raw else []), "close\n1\n2\n3\n")

    def test_each_bound_of_the_table(self):
        checked = 0
        for function in table():
            defaults = [p["default_value"] for p in function["parameters"]]
            for i, p in enumerate(function["parameters"]):
                for raw, low, high in ((False, p["minimum"], p["maximum"]),
                                       (True, p["raw_minimum"], p["raw_maximum"])):
                    for value, accepted in ((low, True), (high, True), (low - 1, False),
                                            (high + 1, False)):
                        if not INT_MIN <= value <= INT_MAX:
                            continue
                        values = list(defaults)
                        values[i] = value
                        # A bound at its limit may cross the other one.
                        lo, hi = function["ordered_low"], function["ordered_high"]
                        if accepted and not raw and lo >= 0 and values[lo] > values[hi]:
                            continue
                        if value == INT_MAX and p["name"] == "steps_ahead":
                            continue  # accepted, but a run that long is a benchmark
                        with self.subTest(function=function["name"], parameter=p["name"],
                                          value=value, raw=raw):
                            code, out, err = self.attempt(function, values, raw)
                            if accepted:
                                self.assertEqual((code, err), (0, ""))
                                self.assertEqual(len(out.splitlines()), 4)
                            else:
                                self.assertEqual((code, out), (2, ""))
                                self.assertIn("%s %d is outside %s, the range %s" % (
                                    p["option"], value, range_text(low, high),
                                    "the library is built for, even with --raw" if raw
                                    else "that gives a sound result"), err)
                            checked += 1
        self.assertGreater(checked, 30)

    def test_reasons(self):
        cases = [
            (["highpass", "--period", "0"], "--period 0 is outside 1 or more, the range that "
             "gives a sound result (cut-off period in samples", True),
            (["super-smoother", "--period", "-4"], "--period -4 is outside 1 or more", True),
            (["dominant-cycle", "--lower", "30", "--upper", "20"],
             "--lower 30 is above --upper 20: nothing would be scanned and every output would "
             "be 0; --raw passes them to the library as they are", True),
            (["griffiths-predictor", "--steps-ahead", "0"], "--steps-ahead 0 is outside 1 to 1000",
             True),
            (["griffiths-predictor", "--length", "200"], "--length 200 is outside 2 to 199", False),
        ]
        for args, message, raw_accepts in cases:
            with self.subTest(args=args):
                code, out, err = run(args, "close\n1\n2\n3\n")
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)
                code, out, err = run(args + ["--raw"], "close\n1\n2\n3\n")
                self.assertEqual(code, 0 if raw_accepts else 2, err)


class List(unittest.TestCase):
    """vantrel list --json against the table read from the stream library."""

    class Parameter(ctypes.Structure):
        _fields_ = [("name", ctypes.c_char_p), ("description", ctypes.c_char_p),
                    ("default_value", ctypes.c_int), ("minimum", ctypes.c_int),
                    ("maximum", ctypes.c_int), ("raw_minimum", ctypes.c_int),
                    ("raw_maximum", ctypes.c_int)]

    class Function(ctypes.Structure):
        pass

    Function._fields_ = [("name", ctypes.c_char_p), ("class_name", ctypes.c_char_p),
                         ("batch_name", ctypes.c_char_p), ("summary", ctypes.c_char_p),
                         ("parameter_count", ctypes.c_int),
                         ("parameters", ctypes.POINTER(Parameter)),
                         ("warmup_fixed", ctypes.c_int), ("warmup_parameter", ctypes.c_int),
                         ("warmup_text", ctypes.c_char_p), ("ordered_low", ctypes.c_int),
                         ("ordered_high", ctypes.c_int), ("scale", ctypes.c_int),
                         ("scale_text", ctypes.c_char_p), ("output_width", ctypes.c_int),
                         ("output_span_low", ctypes.c_int), ("output_span_high", ctypes.c_int),
                         ("column_prefix", ctypes.c_char_p)]

    def library_table(self):
        path = os.environ.get("VANTREL_STREAM_LIBRARY")
        self.assertTrue(path, "VANTREL_STREAM_LIBRARY must name the stream library")
        lib = ctypes.CDLL(path)
        lib.vantrel_function_info.restype = ctypes.POINTER(self.Function)
        functions = []
        for i in range(lib.vantrel_function_count()):
            f = lib.vantrel_function_info(i).contents
            entry = {name: getattr(f, name) for name, _ in self.Function._fields_
                     if name != "parameters"}
            entry["parameters"] = [{name: getattr(f.parameters[k], name)
                                    for name, _ in self.Parameter._fields_}
                                   for k in range(f.parameter_count)]
            functions.append(json.loads(json.dumps(entry, default=bytes.decode)))
        return functions

    def test_json_holds_every_field_of_the_table(self):
        expected = self.library_table()
        listed = table()
        self.assertEqual(len(listed), 7)
        self.assertEqual(len(listed), len(expected))
        for index, (mine, theirs) in enumerate(zip(listed, expected)):
            with self.subTest(function=theirs["name"]):
                self.assertEqual(mine["index"], index)
                self.assertEqual(mine["subcommand"], theirs["name"].replace("_", "-"))
                for p in mine["parameters"]:
                    self.assertEqual(p.pop("option"), "--" + p["name"].replace("_", "-"))
                for extra in ("index", "subcommand", "scale_name"):
                    mine.pop(extra)
                self.assertEqual(mine, theirs)

    def test_readable_table(self):
        code, out, _ = run(["list"])
        self.assertEqual(code, 0)
        for function in table():
            self.assertIn("\n%s  (%s)\n" % (function["subcommand"],
                                             function["batch_name"] or "vantrel_run"), out)
            for p in function["parameters"]:
                self.assertRegex(out, r"\n  %s +%d  " % (p["option"], p["default_value"]))


class Follow(ToolTestCase):
    """--follow: each row out as soon as it is in, with the bits of a plain run."""

    TIMEOUT = 20

    def read_line(self, process, pending):
        """One output line, waiting at most TIMEOUT seconds for it."""
        while b"\n" not in pending[0]:
            ready, _, _ = select.select([process.stdout], [], [], self.TIMEOUT)
            self.assertTrue(ready, "no output row within %d s: not flushed" % self.TIMEOUT)
            chunk = os.read(process.stdout.fileno(), 65536)
            self.assertTrue(chunk, "the tool ended early")
            pending[0] += chunk
        line, pending[0] = pending[0].split(b"\n", 1)
        return line.decode()

    def test_each_row_comes_out_before_the_next_goes_in(self):
        rows = price_rows(150)
        for function in table():
            args = [function["subcommand"], "--missing", "previous"]
            with self.subTest(function=function["name"]):
                code, plain, _ = run(args, "\n".join(rows) + "\n")
                self.assertEqual(code, 0)
                process = subprocess.Popen([TOOL] + args + ["--follow"], stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE, bufsize=0)
                pending = [b""]
                try:
                    # Whether the first row is a header shows only with the
                    # second; from then on each row is answered on its own.
                    process.stdin.write((rows[0] + "\n" + rows[1] + "\n").encode())
                    followed = [self.read_line(process, pending), self.read_line(process, pending)]
                    for row in rows[2:]:
                        process.stdin.write(row.encode() + b"\n")
                        followed.append(self.read_line(process, pending))
                    process.stdin.close()
                    self.assertEqual(process.wait(timeout=self.TIMEOUT), 0)
                finally:
                    close(process)
                self.assertEqual(followed, plain.splitlines())
                self.assertEqual([float_bits(c) for c in result_column("\n".join(followed))[1:]],
                                 [float_bits(c) for c in result_column(plain)[1:]])

    def test_a_header_named_by_option_comes_out_at_once(self):
        process = subprocess.Popen([TOOL, "highpass", "--follow", "--header"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        pending = [b""]
        try:
            process.stdin.write(b"when,close\n")
            self.assertEqual(self.read_line(process, pending), "when,close,highpass")
            process.stdin.write(b"t1,5\n")
            self.assertEqual(self.read_line(process, pending), "t1,5,0")
            process.stdin.close()
            self.assertEqual(process.wait(timeout=self.TIMEOUT), 0)
        finally:
            close(process)

    def test_the_whole_price_file_as_a_plain_run(self):
        with open(PRICES, "rb") as f:
            prices = f.read()
        for args in (["dominant-cycle"], ["super-smoother", "--period", "7"]):
            with self.subTest(args=args):
                args = args + ["--missing", "previous"]
                _, plain, _ = run(args + [PRICES])
                code, followed, err = run(args + ["--follow"], prices)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(followed, plain)

    def test_missing_values_under_follow(self):
        text = "close\n1\n2\nNA\n4\ninf\n6\n"
        code, out, err = run(["highpass", "--follow"], text)
        self.assertEqual(code, 1)
        self.assertIn("<stdin>:4: 'NA' in column 1 ('close') is a missing value", err)
        self.assertEqual(out.splitlines(), ["close,highpass", "1,0", "2,0"])
        code, out, err = run(["highpass", "--follow", "--missing", "previous"], text)
        self.assertEqual((code, err), (0, ""))
        _, plain, _ = run(["highpass"], "close\n1\n2\n2\n4\n4\n6\n")
        self.assertEqual(result_column(out), result_column(plain))
        code, out, err = run(["highpass", "--follow", "--missing", "propagate"], text)
        self.assertEqual((code, out), (2, ""))
        self.assertIn("--missing propagate is not available with --follow", err)

    def test_a_followed_file_grows_rotates_and_stops_cleanly(self):
        path = os.path.join(self.dir, "live.csv")
        rows = price_rows(120)
        _, plain, _ = run(["highpass", "--missing", "previous"], "\n".join(rows) + "\n")
        expected = plain.splitlines()
        with open(path, "w") as f:
            f.write("\n".join(rows[:41]) + "\n")
        process = subprocess.Popen([TOOL, "highpass", "--missing", "previous", "--follow", path],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        pending = [b""]
        try:
            got = [self.read_line(process, pending) for _ in range(41)]
            # Appended rows, one cut in the middle: only whole rows come out.
            with open(path, "a") as f:
                f.write("\n".join(rows[41:60]) + "\n" + rows[60][:5])
            got += [self.read_line(process, pending) for _ in range(19)]
            with open(path, "a") as f:
                f.write(rows[60][5:] + "\n")
            got.append(self.read_line(process, pending))
            # Truncated and written again from its start, header first (as a
            # log is rotated in place): the series goes on.
            with open(path, "w") as f:
                f.write(rows[0] + "\n" + "\n".join(rows[61:90]) + "\n")
            got += [self.read_line(process, pending) for _ in range(29)]
            # Replaced by another file.
            with open(path + ".new", "w") as f:
                f.write(rows[0] + "\n" + "\n".join(rows[90:]) + "\n" + "2024-12-31,1,2")
            os.replace(path + ".new", path)
            got += [self.read_line(process, pending) for _ in range(len(rows) - 90)]
            self.assertEqual(got, expected)
            process.send_signal(signal.SIGTERM)
            self.assertEqual(process.wait(timeout=self.TIMEOUT), 0)
            rest = process.stdout.read()
            self.assertEqual(pending[0] + rest, b"")  # the cut last row is not a row
            self.assertEqual(process.stderr.read(), b"")
        finally:
            close(process)

    def test_rows_in_a_burst_come_out_in_few_writes(self):
        # The tool writes what it has once no further input waits: a burst
        # of rows given in one write costs far fewer write() calls than rows,
        # as the kernel's count of the process's write calls shows.
        if not os.path.exists("/proc/self/io"):
            self.skipTest("no /proc/PID/io to count write calls")
        rows = price_rows(2000)
        process = subprocess.Popen([TOOL, "highpass", "--missing", "previous", "--follow"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)

        def writes():
            with open("/proc/%d/io" % process.pid) as f:
                return int(dict(line.split(": ") for line in f.read().splitlines())["syscw"])
        try:
            pending = [b""]
            process.stdin.write((rows[0] + "\n" + rows[1] + "\n").encode())
            self.read_line(process, pending)
            self.read_line(process, pending)
            before = writes()
            process.stdin.write(("\n".join(rows[2:]) + "\n").encode())
            for _ in rows[2:]:
                self.read_line(process, pending)
            burst = writes() - before
            self.assertGreater(burst, 0)
            self.assertLess(burst, 100)
            # A lone row still comes out on its own.
            process.stdin.write(b"2030-01-02,1,1,1,1,1,1\n")
            self.assertTrue(self.read_line(process, pending).startswith("2030-01-02,"))
            process.stdin.close()
            self.assertEqual(process.wait(timeout=self.TIMEOUT), 0)
        finally:
            close(process)

    def test_time_order_under_follow(self):
        # (input, extra arguments, line of the error or None, text of the message)
        cases = [
            ("Date,Close\n2024-01-02,1\n2024-01-03,2\n2024-01-02,3\n", [], 4,
             "'2024-01-02' in column 1 ('Date') is earlier than line 3; --follow takes rows "
             "oldest first"),
            ("Date,Close\n2024-01-03,1\n2024-01-02,2\n", [], 3, "--follow takes rows oldest first"),
            ("S,Date,Close\nA,2024-01-03,1\nB,2024-01-02,2\nB,2024-01-03,3\n", ["--by", "S"],
             None, ""),
            ("Date,Close\n01/02/2020,1\n02/01/2020,2\n", [], 3, "--time-format day-first"),
            ("Date,Close\n01/02/2020,1\n02/01/2020,2\n", ["--time-format", "month-first"],
             None, ""),
        ]
        for text, extra, line, message in cases:
            with self.subTest(text=text, extra=extra):
                code, out, err = run(["super-smoother", "--follow"] + extra, text)
                rows = text.splitlines()
                if line is None:
                    self.assertEqual((code, err), (0, ""))
                    self.assertEqual(len(out.splitlines()), len(rows))
                    continue
                self.assertEqual(code, 1)
                self.assertIn("<stdin>:%d: " % line, err)
                self.assertIn(message, err)
                # The rows before the bad one are out, with their results.
                self.assertEqual([l.rsplit(",", 1)[0] for l in out.splitlines()], rows[:line - 1])

    def test_what_follow_cannot_do(self):
        for args, message in [
                (["highpass", "--period", "0", "--raw"], "the stream library refuses"),
                (["highpass", "-o", "out.csv"], "redirect standard output instead")]:
            with self.subTest(args=args):
                code, out, err = self.run_in_dir(args + ["--follow"], "close\n1\n")
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)
                self.assertEqual(os.listdir(self.dir), [])


def universe(rows=600, symbols=7, seed=3):
    """A file of interleaved symbols with two price columns, one symbol with
    fewer rows than a warm-up; oldest first."""
    import random
    rng = random.Random(seed)
    lines = ["Symbol,Date,Open,Close"]
    level = [50.0 + 10 * s for s in range(symbols)]
    for i in range(rows):
        s = rng.randrange(symbols)
        level[s] += rng.random() - 0.5
        lines.append("S%d,2024-01-01T00:%02d:%02d,%.3f,%.3f" % (
            s, i // 60, i % 60, level[s] - 0.25, level[s]))
    lines.append("LATE,2024-01-01T09:59:00,5,5")
    return "\n".join(lines) + "\n"


class Universe(ToolTestCase):
    """--by and several columns: each symbol on its own, whatever its neighbours."""

    def test_each_symbol_as_if_alone(self):
        text = universe()
        rows = text.splitlines()
        for args in (["highpass", "--period", "9"], ["dominant-cycle"]):
            with self.subTest(args=args):
                code, out, err = run(args + ["--by", "Symbol", "--column", "Open,Close"], text)
                self.assertEqual((code, err), (0, ""))
                lines = out.splitlines()
                name = args[0]
                self.assertEqual(lines[0], rows[0] + ",%s_Open,%s_Close" % (name, name))
                compared = 0
                for symbol in sorted({row.split(",")[0] for row in rows[1:]}):
                    mine = [i for i, row in enumerate(rows) if row.startswith(symbol + ",")]
                    alone = "\n".join([rows[0]] + [rows[i] for i in mine]) + "\n"
                    _, open_out, _ = run(args + ["--column", "Open"], alone)
                    _, close_out, _ = run(args + ["--column", "Close"], alone)
                    expected = [a.rsplit(",", 1)[1] + "," + b.rsplit(",", 1)[1]
                                for a, b in zip(open_out.splitlines()[1:],
                                                close_out.splitlines()[1:])]
                    got = [",".join(lines[i].split(",")[-2:]) for i in mine]
                    self.assertEqual(got, expected, symbol)
                    compared += len(mine)
                self.assertEqual(compared, len(rows) - 1)
                # The symbol with one row has only its warm-up value.
                self.assertEqual(lines[-1], rows[-1] + ",0,0")

    def test_follow_gives_the_plain_run(self):
        text = universe()
        for args in (["griffiths-predictor"], ["super-smoother", "--missing", "previous"]):
            with self.subTest(args=args):
                args = args + ["--by", "Symbol", "-c", "Open", "-c", "Close"]
                code, plain, err = run(args, text)
                self.assertEqual((code, err), (0, ""))
                code, followed, err = run(args + ["--follow"], text)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(followed, plain)

    def test_result_names(self):
        text = "Date,Open,Close\n2024-01-02,1,2\n"
        cases = [
            (["--column", "Open,Close"], "Date,Open,Close,highpass_Open,highpass_Close"),
            (["-c", "Open", "-c", "Close", "--name", "hp"], "Date,Open,Close,hp_Open,hp_Close"),
            (["-c", "Open", "-c", "Close", "--name", "a", "--name", "b"], "Date,Open,Close,a,b"),
            (["-c", "2", "-c", "3"], "Date,Open,Close,highpass_Open,highpass_Close"),
        ]
        for args, header in cases:
            with self.subTest(args=args):
                code, out, err = run(["highpass"] + args, text)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out.splitlines()[0], header)
        for args, message in [
                (["-c", "Open", "-c", "open"], "is chosen twice"),
                (["-c", "Open,Close", "--name", "a", "--name", "b", "--name", "c"],
                 "--name is given 3 times for 2 columns")]:
            with self.subTest(args=args):
                code, out, err = run(["highpass"] + args, text)
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)


class State(ToolTestCase):
    """--follow --state: a restart continues where the state stands."""

    ARGS = ["highpass", "--period", "9", "--by", "Symbol", "--column", "Open,Close",
            "--follow", "--state", "run.state", "--output", "out.csv"]

    def files(self):
        contents = {}
        for name in sorted(os.listdir(self.dir)):
            with open(os.path.join(self.dir, name), "rb") as f:
                contents[name] = f.read()
        return contents

    def test_a_restart_continues_byte_for_byte(self):
        text = universe()
        rows = text.splitlines(keepends=True)
        _, plain, _ = run(self.ARGS[:7], text)
        # Standard input in three runs, each given the whole input so far;
        # each skips the rows the state records as read.
        for end, every in ((150, "7"), (420, "1000"), (len(rows), "1s")):
            code, out, err = self.run_in_dir(self.ARGS + ["--checkpoint-every", every],
                                             "".join(rows[:end]))
            self.assertEqual((code, out, err), (0, "", ""))
        with open(os.path.join(self.dir, "out.csv")) as f:
            self.assertEqual(f.read(), plain)

    def test_one_stream_without_by(self):
        rows = price_rows(300)
        args = ["dominant-cycle", "--missing", "previous", "--follow", "--state", "s",
                "--output", "out.csv", "--checkpoint-every", "50"]
        _, plain, _ = run(args[:3], "\n".join(rows) + "\n")
        for end in (120, len(rows)):
            code, out, err = self.run_in_dir(args, "\n".join(rows[:end]) + "\n")
            self.assertEqual((code, out, err), (0, "", ""))
        with open(os.path.join(self.dir, "out.csv")) as f:
            self.assertEqual(f.read(), plain)

    def stop_follower(self, args, path, rows):
        """Follows path until its output holds `rows` lines, then SIGTERM."""
        process = subprocess.Popen([TOOL] + args + ["--follow", path], cwd=self.dir,
                                   stderr=subprocess.PIPE)
        output = os.path.join(self.dir, "out.csv")
        deadline = time.time() + 20
        try:
            while time.time() < deadline:
                if os.path.exists(output):
                    with open(output) as f:
                        if f.read().count("\n") >= rows:
                            break
                time.sleep(0.02)
            process.send_signal(signal.SIGTERM)
            self.assertEqual(process.wait(timeout=20), 0)
            return process.stderr.read().decode()
        finally:
            process.kill()
            process.wait()
            process.stderr.close()

    def test_a_file_replaced_while_stopped_is_read_from_its_start(self):
        rows = universe(rows=200).splitlines()
        args = self.ARGS[:7] + ["--state", "run.state", "--output", "out.csv"]
        _, plain, _ = run(self.ARGS[:7], "\n".join(rows) + "\n")
        live = os.path.join(self.dir, "live.csv")
        with open(live, "w") as f:
            f.write("\n".join(rows[:120]) + "\n")
        self.assertEqual(self.stop_follower(args, live, 120), "")
        # Rotated while no follower ran: the new file holds the later rows.
        with open(live + ".new", "w") as f:
            f.write("\n".join([rows[0]] + rows[120:]) + "\n")
        os.replace(live + ".new", live)
        self.assertIn("was replaced since the state was written; it is read from its start",
                      self.stop_follower(args, live, len(rows)))
        with open(os.path.join(self.dir, "out.csv")) as f:
            self.assertEqual(f.read(), plain)

    def test_a_checkpoint_by_time_while_the_input_is_quiet(self):
        rows = universe(rows=60).splitlines()
        _, plain, _ = run(self.ARGS[:7], "\n".join(rows) + "\n")
        process = subprocess.Popen([TOOL] + self.ARGS + ["--checkpoint-every", "1s"],
                                   stdin=subprocess.PIPE, cwd=self.dir)
        state = os.path.join(self.dir, "run.state")
        try:
            process.stdin.write(("\n".join(rows[:40]) + "\n").encode())
            process.stdin.flush()
            deadline = time.time() + 20
            while not os.path.exists(state) and time.time() < deadline:
                time.sleep(0.05)
            self.assertTrue(os.path.exists(state), "no checkpoint while the pipe was quiet")
            process.kill()
            process.wait()
        finally:
            close(process)
        code, out, err = self.run_in_dir(self.ARGS, "\n".join(rows) + "\n")
        self.assertEqual((code, out, err), (0, "", ""))
        with open(os.path.join(self.dir, "out.csv")) as f:
            self.assertEqual(f.read(), plain)

    def test_a_crash_before_the_rename_leaves_the_previous_state(self):
        preload = os.environ.get("VANTREL_KILL_AT_RENAME_LIBRARY")
        if not preload:
            self.skipTest("no rename interposer in a sanitized build")
        text = universe()
        _, plain, _ = run(self.ARGS[:7], text)
        env = dict(os.environ, LD_PRELOAD=preload, VANTREL_KILL_AT_RENAME="4")
        process = subprocess.run([TOOL] + self.ARGS + ["--checkpoint-every", "100"],
                                 input=text.encode(), capture_output=True, cwd=self.dir, env=env)
        self.assertEqual(process.returncode, -9)
        files = self.files()
        # The fourth state was written whole, but never put in place.
        self.assertIn("run.state.partial", files)
        self.assertNotEqual(files["run.state"], files["run.state.partial"])
        # Three checkpoints of 100 rows: the output holds more than the state
        # records, and the restart cuts it back and writes it again.
        self.assertGreater(len(files["out.csv"]), 0)
        code, out, err = self.run_in_dir(self.ARGS + ["--checkpoint-every", "100"], text)
        self.assertEqual((code, out, err), (0, "", ""))
        with open(os.path.join(self.dir, "out.csv")) as f:
            self.assertEqual(f.read(), plain)

    def test_other_options_are_named_and_change_nothing(self):
        text = universe(rows=50)
        code, _, err = self.run_in_dir(self.ARGS, text)
        self.assertEqual((code, err), (0, ""))
        before = self.files()
        for change, message in [
                (["--period", "10"], "written by a run with --period 9, and this run has --period 10"),
                (["--by", "Date"], "--by Symbol, and this run has --by Date"),
                (["--column", "Close"], "--column Open,Close, and this run has --column Close"),
                (["--decimal", ","], "--decimal ., and this run has --decimal ,")]:
            with self.subTest(change=change):
                args = list(self.ARGS)
                if change[0] in args and change[0] != "--decimal":
                    index = args.index(change[0])
                    args[index + 1] = change[1]
                else:
                    args += change
                code, out, err = self.run_in_dir(args, text)
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)
                self.assertEqual(self.files(), before)
        code, _, err = self.run_in_dir(["dominant-cycle"] + self.ARGS[3:], text)
        self.assertEqual(code, 2)
        self.assertIn("the subcommand highpass, and this run has the subcommand dominant-cycle", err)

    def test_a_damaged_state_is_refused_and_left_alone(self):
        text = universe(rows=50)
        code, _, err = self.run_in_dir(self.ARGS, text)
        self.assertEqual((code, err), (0, ""))
        path = os.path.join(self.dir, "run.state")
        with open(path, "rb") as f:
            good = f.read()
        damaged = [("truncated", good[:len(good) // 2], "is damaged"),
                   ("one bit flipped", good[:40] + bytes([good[40] ^ 4]) + good[41:], "is damaged"),
                   ("one byte more", good + b"\0", "is damaged"),
                   ("foreign", b"date,close\n2024-01-02,5\n", "is not a state file"),
                   ("empty", b"", "is not a state file"),
                   ("a later format", good[:8] + b"\x09" + good[9:], "format version 9")]
        for label, data, message in damaged:
            with self.subTest(state=label):
                with open(path, "wb") as f:
                    f.write(data)
                with open(os.path.join(self.dir, "out.csv"), "wb") as f:
                    f.write(b"earlier\n")
                before = self.files()
                code, out, err = self.run_in_dir(self.ARGS, text)
                self.assertEqual((code, out), (1, ""))
                self.assertIn(message, err)
                self.assertEqual(self.files(), before)

    def test_what_state_needs(self):
        for args, message in [
                (["highpass", "--state", "s"], "--state keeps a --follow run's place"),
                (["highpass", "--follow", "--checkpoint-every", "5"], "needs --state"),
                (["highpass", "--follow", "--state", "s", "--checkpoint-every", "5m"],
                 "--checkpoint-every 5m is neither"),
                (["highpass", "--follow", "--state", "s", "--checkpoint-every", "0"],
                 "--checkpoint-every 0 is neither")]:
            with self.subTest(args=args):
                code, out, err = self.run_in_dir(args, "close\n1\n")
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)
                self.assertEqual(os.listdir(self.dir), [])


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=1)
