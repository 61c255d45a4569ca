"""The vantrel tool's command-line behaviour, through the real binary.

    cli_test.py PATH_TO_VANTREL [TestCaseName ...]

Standard library only. Bit-exact results are checked by round_trip_test.cpp;
this file checks messages, exit codes, files and streams, help and the demo.
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None

SUBCOMMANDS = {
    # name: options its --help must show, with their defaults
    "highpass": ["--period INT=48"],
    "super-smoother": ["--period INT=10"],
    "simple-predictor": [],
    "griffiths-predictor": ["--lower INT=10", "--upper INT=48", "--length INT=40",
                            "--steps-ahead INT=1"],
    "dominant-cycle": ["--lower INT=10", "--upper INT=48", "--length INT=40"],
}


def run(args, stdin="", cwd=None):
    result = subprocess.run([TOOL] + args, input=stdin.encode(), capture_output=True, cwd=cwd)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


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
        ("a,b\n1,2\n3\n", [], "data.csv:3: 1 cell, but line 1 has 2"),
        ("1,2\n3,4\n5,6,7\n", [], "data.csv:3: 3 cells, but line 1 has 2"),
        ("", [], "data.csv:1: no rows: the input is empty"),
        ("a,close\n\"x,1\n", [], "data.csv:2: a quoted cell is not closed"),
        ("a,b\nx,y\n", [], "data.csv:2: no cell of this row is a number"),
        ("date,close\n1,2\n", ["--column", "price"],
         "data.csv:1: no column named 'price' (the columns are date, close)"),
        ("date,close\n1,2\n", ["--column", "3"], "data.csv:1: no column 3: the rows have 2 columns"),
        ("1,2\n", ["--column", "0"], "data.csv:1: no column 0: the rows have 2 columns, numbered from 1"),
        ("1,2\n", ["--column", "close"], "data.csv:1: no column named 'close': the input has no header"),
    ]

    # (arguments, text the message must contain); exit status 2
    BAD_ARGUMENTS = [
        (["griffiths-predictor", "--length", "200"], "--length 200 is outside 0 to 199"),
        (["dominant-cycle", "--length", "-1"], "--length -1 is outside 0 to 199"),
        (["dominant-cycle", "--lower", "0", "--upper", "200"],
         "--lower 0 and --upper 200: the scanned periods must lie in 0 to 199"),
        (["dominant-cycle", "--lower", "-1", "--upper", "48"], "must lie in 0 to 199"),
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
        # Without close or value: the last column holding a number.
        text = "a,b,c\n3,1,x\n1,4,y\n4,1,z\n1,5,w\n"
        _, by_default, _ = run(["super-smoother", "--period", "2"], text)
        _, by_number, _ = run(["super-smoother", "--period", "2", "-c", "2"], text)
        self.assertEqual(self.result_column(by_default), self.result_column(by_number))
        self.assertEqual(self.result_column(by_default)[1:3], ["1", "4"])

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
        # A lower bound above the upper one scans nothing: zeros, not an error.
        code, out, _ = run(["dominant-cycle", "--lower", "300", "--upper", "-5", "--length", "2"],
                           "1\n2\n3\n4\n")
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
        for name in SUBCOMMANDS:
            with self.subTest(name=name):
                column = header.index(name)
                _, out, _ = run([name], series)
                self.assertEqual([line.rsplit(",", 1)[1] for line in out.splitlines()],
                                 [line.split(",")[column] for line in lines])


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=1)
