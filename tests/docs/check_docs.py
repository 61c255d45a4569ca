#!/usr/bin/env python3
"""Checks that the Markdown pages of the tree cannot rot unseen.

  links    every relative link and image in every Markdown file names a file
           that exists, and every #anchor a heading (or an explicit anchor)
           of the file it points into
  figures  every paragraph, list item or table that states a speed (ns, µs,
           ms, cycles, a rate per second) names the benchmark that measures
           it: `scripts/bench` (with a word the script knows) or a file under
           a bench/ folder, in backticks, in the same paragraph or, for a
           table, in the paragraph just before it
  lists    the status and scale names of include/vantrel_stream.h's enums,
           in order, in every status table of the pages and in the faces'
           own lists of them; the stage table against scripts/test.d
  paths    every path of the tree named in backticks in the prose, in any
           code block, or in a `tree` block (a layout), exists
  commands every `vantrel SUBCOMMAND --option` in a shell block (run or not)
           or in backticks in the prose is one the built tool's --help has;
           every `vantrel.NAME` of a Python block or of the Python page's
           prose is in the package, every `vantrel::NAME` in R's exports
  blocks   every fenced block whose info string carries the word `run` is
           run (see RUNNERS): a shell session (`$ ` lines, each followed by
           the output it prints; a trailing `# exit N` gives its status) or
           script, a C or C++ program, Python, JavaScript or R; a block whose
           info string carries `output`, right after a run block, is the
           standard output that block must print. A line `...` in an expected
           output stands for any number of lines.

The blocks of one page run in order in one scratch folder that holds links
to every top-level entry of the tree (so `examples/data/prices.csv` is there,
and what a block writes stays in the scratch folder), with the tool first on
PATH, Python finding the package and its libraries, `import 'vantrel'` finding
the npm package and R the installed package. A marked block whose language
has no runner, or whose runner is not configured, fails: nothing marked is
skipped.

  check_docs.py [--tool DIR] [--lib DIR] [--js DIR] [--r-lib DIR]
                [--only links,figures,lists,blocks] [--list] [FILE.md ...]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BLOCK_TIMEOUT = 300  # seconds; a block that hangs (a --follow on a pipe) fails


def rel(path):
    return os.path.relpath(path, ROOT)


def markdown_files():
    out = subprocess.run(
        ["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.md"],
        cwd=ROOT, capture_output=True, text=True, check=True).stdout.split()
    # A file with a merge conflict is listed once per side: once is enough.
    return sorted({os.path.join(ROOT, f) for f in out if os.path.exists(os.path.join(ROOT, f))})


# ---------------------------------------------------------------- parsing

FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})\s*([^`]*)$")


class Block:
    def __init__(self, path, line, info, text):
        self.path, self.line, self.info, self.text = path, line, info, text
        words = info.split()
        self.language = words[0].lower() if words else ""
        self.words = set(w.lower() for w in words[1:])

    def where(self):
        return f"{rel(self.path)}:{self.line}"


def parse(path):
    """The page's prose lines (code blocks blanked, so line numbers hold) and
    its fenced blocks."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    prose = []
    blocks = []
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            prose.append(lines[i])
            i += 1
            continue
        fence, info, start = m.group(2), m.group(3).strip(), i
        body = []
        i += 1
        while i < len(lines) and not (lines[i].strip().startswith(fence[0] * len(fence))
                                      and lines[i].strip().strip(fence[0]) == ""):
            body.append(lines[i])
            i += 1
        blocks.append(Block(path, start + 1, info, "\n".join(body) + "\n"))
        prose.extend([""] * (i - start + 1))
        i += 1
    return prose, blocks


def without_code_spans(line):
    return re.sub(r"(`+)(.+?)\1", lambda m: " " * len(m.group(0)), line)


def slug(heading):
    """The anchor a Markdown renderer gives a heading: lower case, markup and
    punctuation dropped (hyphens and underscores kept), spaces to hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"<[^>]+>", "", text)
    text = text.strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


_anchor_cache = {}


def anchors(path):
    if path not in _anchor_cache:
        prose, _ = parse(path)
        seen = {}
        found = set()
        for line in prose:
            m = re.match(r"^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$", line)
            if m:
                base = slug(m.group(1))
                n = seen.get(base, 0)
                seen[base] = n + 1
                found.add(base if n == 0 else f"{base}-{n}")
            for m in re.finditer(r"<a\s+(?:name|id)=\"([^\"]+)\"", line):
                found.add(m.group(1))
        _anchor_cache[path] = found
    return _anchor_cache[path]


# ---------------------------------------------------------------- links

LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+\"[^\"]*\")?\s*$")
HTML_LINK = re.compile(r"<(?:a|img)\s[^>]*(?:href|src)=\"([^\"]+)\"")


def check_links(path, problems):
    prose, _ = parse(path)
    count = 0
    for number, line in enumerate(prose, 1):
        text = without_code_spans(line)
        targets = [m.group(1) for m in LINK.finditer(text)]
        targets += [m.group(1) for m in HTML_LINK.finditer(text)]
        m = REFERENCE.match(text)
        if m:
            targets.append(m.group(1))
        for target in targets:
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # http:, https:, mailto:: not ours to check offline
            count += 1
            file_part, _, anchor = target.partition("#")
            where = f"{rel(path)}:{number}"
            dest = path if file_part == "" else os.path.normpath(
                os.path.join(os.path.dirname(path), file_part))
            if not dest.startswith(ROOT + os.sep) and dest != ROOT:
                problems.append(f"{where}: link {target} leaves the tree")
                continue
            if not os.path.exists(dest):
                problems.append(f"{where}: link {target}: no {rel(dest)}")
                continue
            if anchor:
                if not dest.endswith(".md"):
                    problems.append(f"{where}: link {target}: an anchor into a file that is not Markdown")
                elif anchor not in anchors(dest):
                    problems.append(f"{where}: link {target}: {rel(dest)} has no heading #{anchor}")
    return count


# ---------------------------------------------------------------- figures

FIGURE = re.compile(
    r"(?<![\w.])\d[\d,.]*\s*(?:ns|µs|us|ms|cycles?)\b"
    r"|(?<![\w.])\d[\d,.]*\s*(?:[kKMG]?B|rows|samples|series)(?:/s|\s+per\s+second|\s+a\s+second)\b")
BACKTICKED = re.compile(r"`([^`]+)`")


def names_benchmark(text):
    """Whether the text names, in backticks, a benchmark that exists."""
    for m in BACKTICKED.finditer(text):
        words = m.group(1).split()
        if not words:
            continue
        if words[0] == "scripts/bench":
            script = open(os.path.join(ROOT, "scripts", "bench"), encoding="utf-8").read()
            code = "\n".join(l for l in script.split("\n") if not l.lstrip().startswith("#"))
            arg = words[1] if len(words) > 1 else ""
            if arg == "" or arg.startswith("-") or re.search(r"\b%s\b" % re.escape(arg), code):
                return True
            continue
        path = words[-1] if words[0] in ("node", "python3", "Rscript") else words[0]
        path = path.split("::")[0]
        folders = path.split("/")[:-1]
        if ("bench" in folders or folders[:1] == ["examples"]) and os.path.exists(os.path.join(ROOT, path)):
            return True
    return False


def units(prose):
    """Paragraphs, list items and tables, each with the line it starts on; a
    table or a list item carries the paragraph that introduces it."""
    out = []
    current, start, kind = [], 0, None
    previous_paragraph = ""

    def flush():
        nonlocal current, kind, previous_paragraph
        if current:
            text = " ".join(current)
            context = previous_paragraph if kind in ("table", "item") else ""
            out.append((start, text, context))
            if kind == "text":
                previous_paragraph = text
        current, kind = [], None

    for number, line in enumerate(prose, 1):
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            flush()
            if stripped.startswith("#"):
                previous_paragraph = ""
            continue
        line_kind = "table" if stripped.startswith("|") else (
            "item" if re.match(r"^([-*+]|\d+\.)\s", stripped) else "text")
        if line_kind == "item" or (kind is not None and (line_kind == "table") != (kind == "table")):
            flush()
        if not current:
            start, kind = number, line_kind
        current.append(stripped)
    flush()
    return out


def check_figures(path, problems):
    prose, _ = parse(path)
    count = 0
    for number, text, context in units(prose):
        plain = re.sub(r"`[^`]*`", " ", text)
        figures = FIGURE.findall(plain)
        if not figures:
            continue
        count += 1
        if not (names_benchmark(text) or names_benchmark(context)):
            problems.append(f"{rel(path)}:{number}: {figures[0]!r} names no benchmark that measures it "
                            "(`scripts/bench ...` or a file under a bench/ folder, in backticks)")
    return count


# ---------------------------------------------------------------- enums

def header_enum(type_name):
    text = open(os.path.join(ROOT, "include", "vantrel_stream.h"), encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    m = re.search(r"typedef\s+enum\s*\{([^}]*)\}\s*%s\s*;" % type_name, text)
    if not m:
        raise SystemExit(f"include/vantrel_stream.h: no enum {type_name}")
    names = []
    for item in m.group(1).split(","):
        item = item.strip()
        if not item:
            continue
        name, _, value = item.partition("=")
        if value.strip() and int(value.strip(), 0) != len(names):
            raise SystemExit(f"include/vantrel_stream.h: {type_name} is not numbered from 0 in order")
        names.append(name.strip())
    return names


def face_lists(problems):
    """The faces' own copies of the enums, each against the header: a table
    of (file, pattern, what the pattern's first group holds, the header's
    list)."""
    statuses = header_enum("VantrelStatus")
    scales = [n[len("VANTREL_SCALE_"):].lower() for n in header_enum("VantrelScale")]
    quoted = lambda text: re.findall(r"[\"'](\w+)[\"']", text)
    copies = [
        ("python/vantrel/_table.py", r"^SCALES\s*=\s*\(([^)]*)\)", quoted, scales),
        ("js/vantrel.js", r"^const SCALES\s*=\s*\[([^\]]*)\]", quoted, scales),
        ("js/vantrel.d.ts", r"readonly scale:([^;]*);", quoted, scales),
        ("tools/vantrel/list.cpp", r"ScaleName\(VantrelScale scale\)\s*\{(.*?)\n\}",
         lambda text: re.findall(r"case VANTREL_SCALE_\w+:\s*return \"(\w+)\";", text), scales),
        ("tools/vantrel/list.cpp", r"ScaleName\(VantrelScale scale\)\s*\{(.*?)\n\}",
         lambda text: [n.lower() for n in re.findall(r"case VANTREL_SCALE_(\w+):", text)], scales),
    ]
    checked = 0
    for path, pattern, names, want in copies:
        full = os.path.join(ROOT, path)
        m = re.search(pattern, open(full, encoding="utf-8").read(), re.M | re.S) if os.path.exists(full) else None
        checked += 1
        if not m:
            problems.append(f"{path}: no list matching {pattern}")
        elif names(m.group(1)) != want:
            problems.append(f"{path}: {names(m.group(1))} is not the header's {want}")
    # Every constant a face gives a status, wherever it is written:
    # `OK, BAD_ARGUMENT = range(2)` or `= 0, 1` in Python, `const OK = 0;` in
    # JavaScript. Each face must have some, or the pattern has gone stale.
    names = "|".join(n[len("VANTREL_"):] for n in statuses)
    for folder, pattern in (
            ("python/vantrel", r"^((?:(?:%s),\s*)*(?:%s))\s*=\s*(range\(\d+\)|\d+(?:,\s*\d+)*)\s*$" % (names, names)),
            ("js", r"^const ((?:%s)) = (\d+);" % names)):
        found = 0
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            if not name.endswith((".py", ".js", ".mjs")):
                continue
            text = open(os.path.join(ROOT, folder, name), encoding="utf-8").read()
            for constants, values in re.findall(pattern, text, re.M):
                constants = [c.strip() for c in constants.split(",")]
                m = re.fullmatch(r"range\((\d+)\)", values)
                values = list(range(int(m.group(1)))) if m else [int(v) for v in values.split(",")]
                found += 1
                checked += 1
                want = [statuses.index("VANTREL_" + c) for c in constants]
                if values != want:
                    problems.append(f"{folder}/{name}: {', '.join(constants)} = {values}, the header's are {want}")
        if not found:
            problems.append(f"{folder}: no status constants found (has their form changed?)")
    return checked


def cmake_options():
    """The build's own options: option() and cache variables named VANTREL_*."""
    found = set()
    for folder, _, names in os.walk(ROOT):
        if any(part in (".git", "build", "node_modules") for part in rel(folder).split(os.sep)):
            continue
        for name in names:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                text = open(os.path.join(folder, name), encoding="utf-8").read()
                found.update(re.findall(r"\boption\(\s*(VANTREL_\w+)", text))
                found.update(re.findall(r"\bset\(\s*(VANTREL_\w+)\s[^)]*\bCACHE\b", text))
    return found


def check_options(paths, problems):
    """Every -DVANTREL_... a page gives is an option of the build, and every
    option of the build is on some page: a renamed or new option cannot
    slip past the pages."""
    options = cmake_options()
    named = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for option in re.findall(r"-D(VANTREL_\w+)=", line):
                    named.add(option)
                    if option not in options:
                        problems.append(f"{rel(path)}:{number}: -D{option} is no option of the build")
    for option in sorted(options - named):
        problems.append(f"the build's option {option} is on no page (as -D{option}=...)")
    return len(options)


_code_names = None


def check_code_names(path, problems):
    """Every VANTREL_ name a page gives (a constant, a status, an
    environment variable, an option) is written somewhere in the tree's
    code: a renamed one leaves the page naming nothing."""
    global _code_names
    if _code_names is None:
        files = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                               cwd=ROOT, capture_output=True, text=True, check=True).stdout.split()
        _code_names = set()
        for name in files:
            full = os.path.join(ROOT, name)
            # The pages, and this test's own cases, do not count as code.
            if name.endswith(".md") or name.startswith("tests/docs/") or not os.path.isfile(full):
                continue
            try:
                _code_names.update(re.findall(r"\bVANTREL_\w+", open(full, encoding="utf-8").read()))
            except UnicodeDecodeError:
                continue
    checked = 0
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            for name in re.findall(r"\b(VANTREL_[A-Z0-9_]*[A-Z0-9])\b", line):
                checked += 1
                if name not in _code_names:
                    problems.append(f"{rel(path)}:{number}: {name} is nowhere in the tree's code")
    return checked


def check_tables(path, problems):
    """A table whose first column names statuses lists every status, in the
    header's order; one whose first column names stages lists every stage
    of scripts/test.d, in order."""
    statuses = header_enum("VantrelStatus")
    prose, _ = parse(path)
    checked = 0
    table, start = [], 0
    for number, line in enumerate(prose + [""], 1):
        if line.strip().startswith("|"):
            if not table:
                start = number
            table.append(line)
            continue
        if table:
            first = [re.sub(r"[`\s]", "", row.strip().strip("|").split("|")[0]) for row in table]
            named = [c for c in first if re.fullmatch(r"VANTREL_[A-Z_]+", c)]
            if named and all(c in statuses for c in named):
                checked += 1
                if named != statuses:
                    problems.append(f"{rel(path)}:{start}: status table lists {named}, "
                                    f"include/vantrel_stream.h has {statuses}")
            listed = [c for c in first if re.fullmatch(r"\d\d-[\w-]+", c)]
            if listed:
                checked += 1
                stages = sorted(f[:-3] for f in os.listdir(os.path.join(ROOT, "scripts", "test.d"))
                                if f.endswith(".sh"))
                if listed != stages:
                    problems.append(f"{rel(path)}:{start}: stage table lists {listed}, "
                                    f"scripts/test.d has {stages}")
            table = []
    return checked


def check_trees(path, problems):
    """A block of language `tree` lists paths of the tree, one a line in its
    first column (continuation lines are indented): each must exist."""
    import glob
    checked = 0
    for block in parse(path)[1]:
        if block.language != "tree":
            continue
        for offset, line in enumerate(block.text.split("\n"), 1):
            if not line or line[0].isspace():
                continue
            name = line.split()[0]
            checked += 1
            if not glob.glob(os.path.join(ROOT, name)):
                problems.append(f"{rel(path)}:{block.line + offset}: {name} is not in the tree")
    return checked


TOP = ("bench", "cmake", "docs", "examples", "exports", "fuzz", "include", "js", "python", "r",
       "scripts", "src", "tests", "tools", "web")
TREE_PATH = re.compile(r"(?:^|(?<=[\s`'\"=(]))((?:%s)/[\w./*-]*)" % "|".join(TOP))


def check_paths(path, problems):
    """A path of the tree named in backticks in the prose, or anywhere in a
    code block, exists (a glob may stand for several): a renamed folder or
    file shows up on every page that names it, run or not."""
    import glob
    prose, blocks = parse(path)
    places = []
    for number, line in enumerate(prose, 1):
        for span in re.findall(r"`([^`]+)`", line):
            places += [(number, m.group(1)) for m in TREE_PATH.finditer(span)]
    for block in blocks:
        if block.language == "tree":
            continue
        for offset, line in enumerate(block.text.split("\n"), 1):
            places += [(block.line + offset, m.group(1)) for m in TREE_PATH.finditer(line)]
    checked = 0
    for number, name in places:
        name = name.rstrip(".,;:")
        if "<" in name or "{" in name:
            continue
        checked += 1
        if not glob.glob(os.path.join(ROOT, name)):
            problems.append(f"{rel(path)}:{number}: {name} is not in the tree")
    return checked


# ---------------------------------------------------------------- blocks

def session(text):
    """The commands of a shell session: (command, expected lines, exit status)."""
    steps = []
    command = None
    for line in text.rstrip("\n").split("\n"):
        if line.startswith("$ ") or line == "$":
            if command is not None:
                steps.append(command)
            command = [line[2:], [], 0]
        elif command is not None and not command[1] and re.search(r"(\\|\||&&)\s*$", command[0]):
            command[0] += "\n" + line
        elif command is not None:
            command[1].append(line)
        else:
            raise ValueError("a session must start with a `$ ` line")
    if command is not None:
        steps.append(command)
    for step in steps:
        m = re.search(r"\s+#\s*exit\s+(\d+)\s*$", step[0])
        if m:
            step[2] = int(m.group(1))
    return steps


def matches(expected, actual):
    """Line by line, trailing blanks ignored; `...` matches any run of lines."""
    expected = [l.rstrip() for l in expected]
    actual = [l.rstrip() for l in actual]
    while expected and expected[-1] == "":
        expected.pop()
    while actual and actual[-1] == "":
        actual.pop()

    def go(i, j):
        if i == len(expected):
            return j == len(actual)
        if expected[i] == "...":
            return any(go(i + 1, k) for k in range(j, len(actual) + 1))
        return j < len(actual) and expected[i] == actual[j] and go(i + 1, j + 1)
    return go(0, 0)


class Runner:
    def __init__(self, args):
        self.args = args
        self.env = dict(os.environ)
        self.env["LC_ALL"] = "C.UTF-8"
        self.env["PYTHONDONTWRITEBYTECODE"] = "1"
        self.env["MPLBACKEND"] = "Agg"
        if args.tool:
            self.env["PATH"] = os.path.abspath(args.tool) + os.pathsep + self.env.get("PATH", "")
        if args.lib:
            lib = os.path.abspath(args.lib)
            self.env["VANTREL_LIBRARY"] = os.path.join(lib, "libvantrel.so.1")
            self.env["VANTREL_STREAM_LIBRARY"] = os.path.join(lib, "libvantrel_stream.so.1")
            self.env["PYTHONPATH"] = os.path.join(ROOT, "python") + os.pathsep + self.env.get("PYTHONPATH", "")
        if args.r_lib:
            self.env["R_LIBS"] = os.path.abspath(args.r_lib)

    def scratch(self):
        folder = tempfile.mkdtemp(prefix="vantrel-docs-")
        for entry in os.listdir(ROOT):
            if entry in (".git", "build", "node_modules"):
                continue
            os.symlink(os.path.join(ROOT, entry), os.path.join(folder, entry))
        if self.args.js:
            os.makedirs(os.path.join(folder, "node_modules"))
            os.symlink(os.path.abspath(self.args.js), os.path.join(folder, "node_modules", "vantrel"))
        return folder

    def shell(self, command, cwd):
        done = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=cwd, env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=BLOCK_TIMEOUT)
        return done.returncode, done.stdout

    def program(self, block, cwd):
        """Runs one block; returns (exit status, output) or raises ValueError
        for a block this runner cannot take."""
        language = block.language
        if language in ("sh", "bash", "shell", "console"):
            return self.shell("set -e\n" + block.text, cwd)
        source = os.path.join(cwd, "block")
        if language == "python":
            if not self.args.lib:
                raise ValueError("no --lib for Python blocks")
            with open(source + ".py", "w") as f:
                f.write(block.text)
            return self.shell(f"{sys.executable} block.py", cwd)
        if language in ("js", "javascript", "mjs"):
            if not self.args.js:
                raise ValueError("no --js for JavaScript blocks")
            with open(source + ".mjs", "w") as f:
                f.write(block.text)
            return self.shell("node block.mjs", cwd)
        if language == "r":
            if not self.args.r_lib:
                raise ValueError("no --r-lib for R blocks")
            with open(source + ".R", "w") as f:
                f.write(block.text)
            return self.shell("Rscript block.R", cwd)
        if language in ("c", "cpp", "c++"):
            if not self.args.lib:
                raise ValueError("no --lib for C and C++ blocks")
            lib = os.path.abspath(self.args.lib)
            c = language == "c"
            with open(source + (".c" if c else ".cpp"), "w") as f:
                f.write(block.text)
            compiler = "cc -std=c11 block.c" if c else "c++ -std=c++17 block.cpp"
            status, output = self.shell(
                f"{compiler} -Wall -Werror -ffp-contract=off -I'{ROOT}/include' -o block "
                f"-L'{lib}' -Wl,-rpath,'{lib}' -lvantrel_stream -lvantrel -lm", cwd)
            if status != 0:
                return status, "does not compile:\n" + output
            return self.shell("./block", cwd)
        raise ValueError(f"no runner for a `{language}` block")

    def tool_words(self):
        """The tool's subcommands and each one's long options, from its own
        --help."""
        if not hasattr(self, "_tool_words"):
            top = subprocess.run(["vantrel", "--help"], env=self.env, capture_output=True, text=True).stdout
            listed = top.split("Subcommands:", 1)[1] if "Subcommands:" in top else ""
            words = {}
            for sub in re.findall(r"^  ([a-z][a-z-]*)\s", listed, re.M):
                text = subprocess.run(["vantrel", sub, "--help"], env=self.env, capture_output=True,
                                      text=True).stdout
                words[sub] = set(re.findall(r"--[a-z][a-z-]*", text))
            self._tool_words = words
        return self._tool_words

    def check_command_lines(self, path, problems):
        """In every shell block, run or not, each `vantrel SUBCOMMAND` is one
        the tool has and each `--option` after it one that subcommand takes:
        a renamed option shows up even in the lines no test can run (a feed
        that never ends, a file of the reader's own)."""
        if not self.args.tool:
            return 0
        words = self.tool_words()
        checked = 0
        prose, blocks = parse(path)
        # Each shell block's lines, and each span in backticks of the prose.
        places = [(block.where(), line)
                  for block in blocks if block.language in ("sh", "bash", "shell", "console")
                  for line in re.sub(r"\\\n\s*", " ", block.text).split("\n")]
        places += [(f"{rel(path)}:{number}", span)
                   for number, line in enumerate(prose, 1) for span in re.findall(r"`([^`]+)`", line)]
        for where, line in places:
            line = re.sub(r"\s#.*$", "", line)
            for command in re.split(r"\||&&|;|\$\(", line):
                # The tool as the command itself (`vantrel`, a path to it), not
                # a word of another command's arguments (a CMake target).
                m = re.match(r"^\s*(?:\$\s+)?(?:\S*/)?vantrel\s+([a-z][a-z-]*)(?=\s|$)(.*)$", command)
                if not m:
                    continue
                sub, rest = m.group(1), m.group(2)
                checked += 1
                if sub not in words:
                    problems.append(f"{where}: `vantrel {sub}`: the tool has no such subcommand")
                    continue
                for option in re.findall(r"(?:^|\s)(--[a-z][a-z-]*)", rest):
                    if option not in words[sub]:
                        problems.append(f"{where}: `vantrel {sub} ... {option}`: "
                                        f"{sub} has no option {option}")
        return checked

    def python_names(self):
        """What the Python package and its stream module hold, as imported."""
        if not hasattr(self, "_python_names"):
            done = subprocess.run(
                [sys.executable, "-c", "import json, vantrel, vantrel.stream; "
                 "print(json.dumps({'vantrel': dir(vantrel), 'vantrel.stream': dir(vantrel.stream)}))"],
                env=self.env, capture_output=True, text=True)
            if done.returncode != 0:
                raise SystemExit(f"docs: the Python package does not import:\n{done.stderr}")
            import json
            self._python_names = {k: set(v) for k, v in json.loads(done.stdout).items()}
        return self._python_names

    def check_python_names(self, path, problems):
        """Every `vantrel.NAME` and `vantrel.stream.NAME` in a Python block,
        run or not, and in backticks in the Python page's prose, is in the
        package: a renamed function or class shows up on every page."""
        if not self.args.lib:
            return 0
        prose, blocks = parse(path)
        places = [(block.where(), block.text) for block in blocks if block.language == "python"]
        if rel(path) == os.path.join("python", "README.md"):
            places += [(f"{rel(path)}:{number}", span)
                       for number, line in enumerate(prose, 1) for span in re.findall(r"`([^`]+)`", line)]
        names = self.python_names()
        checked = 0
        for where, text in places:
            for module, name in re.findall(r"\b(vantrel(?:\.stream)?)\.([A-Za-z_]\w*)", text):
                if module == "vantrel" and name == "stream":
                    continue
                checked += 1
                if name not in names[module]:
                    problems.append(f"{where}: {module}.{name} is not in the package")
        return checked

    def check_r_names(self, path, problems):
        """Every `vantrel::NAME` of an R block, run or not, or of the R page's
        prose is exported by the installed package."""
        if not self.args.r_lib:
            return 0
        if not hasattr(self, "_r_names"):
            done = subprocess.run(["Rscript", "-e", 'cat(getNamespaceExports("vantrel"), sep="\\n")'],
                                  env=self.env, capture_output=True, text=True)
            if done.returncode != 0:
                raise SystemExit(f"docs: the R package does not load:\n{done.stderr}")
            self._r_names = set(done.stdout.split())
        prose, blocks = parse(path)
        places = [(block.where(), block.text) for block in blocks if block.language == "r"]
        # Elsewhere `vantrel::` in the prose is as likely the C++ namespace.
        if rel(path) == os.path.join("r", "README.md"):
            places += [(f"{rel(path)}:{number}", span)
                       for number, line in enumerate(prose, 1) for span in re.findall(r"`([^`]+)`", line)]
        checked = 0
        for where, text in places:
            for name in re.findall(r"\bvantrel::([A-Za-z_.][\w.]*)", text):
                checked += 1
                if name not in self._r_names:
                    problems.append(f"{where}: vantrel::{name} is not exported by the R package")
        return checked

    def run(self, blocks, problems):
        ran = 0
        cwd = None
        for index, block in enumerate(blocks):
            if "run" not in block.words:
                continue
            cwd = cwd or self.scratch()
            ran += 1
            try:
                if block.language in ("sh", "bash", "shell", "console") and re.search(r"^\$ ", block.text, re.M):
                    for command, expected, status_wanted in session(block.text):
                        status, output = self.shell(command, cwd)
                        if status != status_wanted or not matches(expected, output.split("\n")):
                            problems.append(
                                f"{block.where()}: `$ {command}` exited {status} (wanted {status_wanted}) "
                                f"and printed:\n{output}--- instead of:\n" + "\n".join(expected))
                    continue
                status, output = self.program(block, cwd)
                following = blocks[index + 1] if index + 1 < len(blocks) else None
                if status != 0:
                    problems.append(f"{block.where()}: exited {status}:\n{output}")
                elif following is not None and "output" in (following.words | {following.language}):
                    if not matches(following.text.split("\n"), output.split("\n")):
                        problems.append(f"{block.where()}: printed\n{output}--- instead of the output at "
                                        f"{following.where()}:\n{following.text}")
            except (ValueError, subprocess.TimeoutExpired) as error:
                problems.append(f"{block.where()}: {error}")
        if cwd:
            shutil.rmtree(cwd, ignore_errors=True)
        return ran


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", help="folder of the built vantrel tool")
    parser.add_argument("--lib", help="folder of libvantrel.so.1 and libvantrel_stream.so.1")
    parser.add_argument("--js", help="the npm package's folder, its module built (dist/vantrel.wasm)")
    parser.add_argument("--r-lib", help="an R library folder the R package is installed in")
    parser.add_argument("--only", default="links,figures,lists,blocks")
    parser.add_argument("--list", action="store_true", help="list the blocks that would run")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    files = [os.path.abspath(f) for f in args.files] or markdown_files()
    checks = set(args.only.split(","))

    if args.list:
        for path in files:
            for block in parse(path)[1]:
                if "run" in block.words:
                    print(f"{block.where()}: {block.language}")
        return 0

    problems = []
    counts = {"links": 0, "figures": 0, "tables": 0, "face lists": 0, "options": 0, "paths": 0, "names": 0,
              "blocks": 0, "command lines": 0, "Python names": 0, "R names": 0}
    runner = Runner(args)
    if "lists" in checks:
        counts["face lists"] = face_lists(problems)
        if not args.files:
            counts["options"] = check_options(files, problems)
    for path in files:
        if "links" in checks:
            counts["links"] += check_links(path, problems)
        if "figures" in checks:
            counts["figures"] += check_figures(path, problems)
        if "lists" in checks:
            counts["tables"] += check_tables(path, problems)
            counts["paths"] += check_trees(path, problems) + check_paths(path, problems)
            counts["names"] += check_code_names(path, problems)
        if "blocks" in checks:
            counts["blocks"] += runner.run(parse(path)[1], problems)
            counts["command lines"] += runner.check_command_lines(path, problems)
            counts["Python names"] += runner.check_python_names(path, problems)
            counts["R names"] += runner.check_r_names(path, problems)
    for problem in problems:
        print(problem)
    print(f"docs: {len(files)} Markdown files; " + ", ".join(f"{v} {k}" for k, v in counts.items()) +
          f" checked; {len(problems)} problems")
    # A check that finds nothing to check is broken, not green (on the whole
    # tree; one page given by name may well have no figures).
    owner = {"links": "links", "figures": "figures", "tables": "lists", "paths": "lists", "options": "lists",
             "names": "lists",
             "face lists": "lists", "blocks": "blocks", "command lines": "blocks",
             "Python names": "blocks", "R names": "blocks"}
    empty = [k for k, v in counts.items() if v == 0 and owner[k] in checks and not args.files]
    if empty:
        print("docs: nothing was checked for: " + ", ".join(empty))
    return 1 if problems or empty else 0


if __name__ == "__main__":
    sys.exit(main())
