"""Finding and loading the two shared libraries, and declaring their functions.

The batch library (libvantrel, Vantrel.dll) holds the five whole-series
functions; the stream library (libvantrel_stream, VantrelStream.dll) holds
the streams and the function table that the package reads at import.
"""

import ctypes
import ctypes.util
import functools
import os
import sys
from pathlib import Path

BATCH, STREAM = "batch", "stream"

# The variable that names each library's file. Without VANTREL_STREAM_LIBRARY
# the stream library is looked for beside the file VANTREL_LIBRARY names, so
# one variable pointing into a build tree is enough for both.
ENVIRONMENT_VARIABLE = "VANTREL_LIBRARY"
ENVIRONMENT_VARIABLES = {BATCH: ENVIRONMENT_VARIABLE, STREAM: "VANTREL_STREAM_LIBRARY"}

# ctypes.util.find_library's name for each ("vantrel" finds libvantrel.so.1).
LINK_NAMES = {BATCH: "vantrel", STREAM: "vantrel_stream"}


def file_names(kind, platform=sys.platform):
    """The file names of a library on a platform, preferred first."""
    if platform == "win32":
        return {BATCH: ("Vantrel.dll",), STREAM: ("VantrelStream.dll",)}[kind]
    stem = {BATCH: "libvantrel", STREAM: "libvantrel_stream"}[kind]
    if platform == "darwin":
        return (f"{stem}.1.dylib", f"{stem}.dylib")
    return (f"{stem}.so.1", f"{stem}.so")


FILE_NAMES = file_names(BATCH)
STREAM_FILE_NAMES = file_names(STREAM)

PACKAGE_DIRECTORY = Path(__file__).resolve().parent

# A library linked against a sanitizer runtime aborts the interpreter when it
# is loaded without that runtime preloaded, so the build-tree search skips it.
SANITIZER_RUNTIMES = (b"libasan.so", b"libtsan.so", b"libubsan.so", b"liblsan.so")

# Where CMake puts the libraries in a build tree: build/<name>/src for a
# build by hand, build/ci/<stage>/src for the stages of scripts/test.
BUILD_TREE_PATTERNS = ("build/*/src", "build/*/src/*", "build/*/*/src", "build/*/*/src/*")


class LibraryNotFoundError(OSError):
    """No loadable vantrel library was found; the message lists every place tried."""


def work_tree_root(package_directory=PACKAGE_DIRECTORY):
    """The work tree the package sits in (python/vantrel/ of a clone), or None.

    An installed package must never pick up a stray build two directories
    above site-packages, so anything under site-packages or dist-packages is
    not a work tree, and neither is a directory without the repository's
    CMakeLists.txt and python/pyproject.toml.
    """
    package_directory = Path(package_directory)
    if {"site-packages", "dist-packages"} & set(package_directory.parts):
        return None
    python = package_directory.parent
    root = python.parent
    if (python.name == "python" and (python / "pyproject.toml").is_file()
            and (root / "CMakeLists.txt").is_file()):
        return root
    return None


def _declare_batch(library):
    """Give the batch exports their C argument lists, built from the function table.

    Every export takes (input, the parameters in the table's order, count,
    output): float pointers and ints. The pointers are passed as addresses
    (c_void_p) made by the callers, so that a call converts nothing else.
    A table entry without an export of its name (a function that only the
    stream library's vantrel_run computes) is left out.
    """
    # Imported here: the table is read from the stream library, found apart.
    from ._table import functions

    address, integer = ctypes.c_void_p, ctypes.c_int
    declared = 0
    for function in functions():
        try:
            export = getattr(library, function.batch_name)
        except AttributeError:
            continue
        export.argtypes = (address,) + (integer,) * len(function.parameters) + (integer, address)
        export.restype = None
        declared += 1
    if not declared:
        raise AttributeError(f"{library._name} has none of the function table's exports")
    return library


def _declare_stream(library):
    """Declare the stream library's functions (see include/vantrel_stream.h).

    A stream is passed as a c_void_p, samples as float pointers; every call
    that can fail returns a VantrelStatus, an int.
    """
    # Imported here: the table module needs this one for loading.
    from ._table import FunctionInfo

    handle, status, integer = ctypes.c_void_p, ctypes.c_int, ctypes.c_int
    floats = ctypes.POINTER(ctypes.c_float)
    out_handle = ctypes.POINTER(ctypes.c_void_p)
    signatures = {
        "vantrel_function_count": ((), integer),
        "vantrel_function_info": ((integer,), ctypes.POINTER(FunctionInfo)),
        "vantrel_open": ((integer, ctypes.POINTER(ctypes.c_int), out_handle), status),
        "vantrel_update": ((handle, floats, integer, floats), status),
        "vantrel_peek": ((handle, ctypes.c_float, floats), status),
        "vantrel_clone": ((handle, out_handle), status),
        "vantrel_save": ((handle, ctypes.c_void_p, ctypes.c_size_t,
                          ctypes.POINTER(ctypes.c_size_t)), status),
        "vantrel_load": ((ctypes.c_void_p, ctypes.c_size_t, out_handle), status),
        "vantrel_samples": ((handle,), ctypes.c_longlong),
        "vantrel_warmup": ((handle,), integer),
        "vantrel_function": ((handle,), integer),
        "vantrel_parameters": ((handle, ctypes.POINTER(ctypes.c_int)), integer),
        "vantrel_close": ((handle,), None),
        "vantrel_status_text": ((status,), ctypes.c_char_p),
    }
    address = ctypes.c_void_p
    # Declared when the library has them: a library of an older build runs
    # without (the package then takes the batch exports and single updates).
    optional = {
        "vantrel_width": ((handle,), integer),
        "vantrel_output_width": ((integer, address), integer),
        "vantrel_run": ((integer, address, address, integer, address), status),
        "vantrel_update_each": ((address, address, integer, address, address), status),
        "vantrel_peek_each": ((address, address, integer, address, address), status),
    }
    for name, (arguments, result) in signatures.items():
        function = getattr(library, name)
        function.argtypes = arguments
        function.restype = result
    for name, (arguments, result) in optional.items():
        function = getattr(library, name, None)
        if function is not None:
            function.argtypes = arguments
            function.restype = result
    return library


DECLARE = {BATCH: _declare_batch, STREAM: _declare_stream}


def _links_a_sanitizer(path):
    try:
        content = Path(path).read_bytes()
    except OSError:
        return False
    return any(runtime in content for runtime in SANITIZER_RUNTIMES)


def _build_tree_candidates(repository_root, names):
    """Libraries in the work tree's build trees, newest first (the last built is the one wanted)."""
    found = {
        path
        for pattern in BUILD_TREE_PATTERNS
        for name in names
        for path in Path(repository_root).glob(f"{pattern}/{name}")
    }
    return sorted(found, key=lambda path: path.stat().st_mtime, reverse=True)


_WORK_TREE = object()  # the default: the work tree this package sits in, if any


def find_library(environ=None, package_directory=PACKAGE_DIRECTORY,
                 repository_root=_WORK_TREE, system_names=None, kind=BATCH,
                 platform=sys.platform, loader=ctypes.CDLL):
    """Load a library from the first place that has a loadable one.

    ``kind`` is ``"batch"`` (libvantrel, Vantrel.dll) or ``"stream"``
    (libvantrel_stream, VantrelStream.dll). The places, in order:

    1. the file named by the environment variable: ``VANTREL_LIBRARY`` for
       the batch library; ``VANTREL_STREAM_LIBRARY`` for the stream library,
       or when only ``VANTREL_LIBRARY`` is set, the stream library's file in
       that file's directory. When a variable is set, that is the only place
       tried: an explicit choice must not be replaced silently by another
       build;
    2. the package directory (the copy an installed package carries);
    3. only when the package runs from a work tree (never from
       site-packages): the work tree's CMake builds, ``build/*/src`` and
       ``build/ci/*/src``, newest first;
    4. the system: ``ctypes.util.find_library``, then the plain file names
       (``libvantrel.so.1``) through the dynamic loader's search.

    Returns the loaded ``ctypes.CDLL`` with its functions declared. Raises
    LibraryNotFoundError naming every place tried and why each failed.
    ``platform`` and ``loader`` exist so that the search for another
    platform's file names can be tested.
    """
    environ = os.environ if environ is None else environ
    names = file_names(kind, platform)
    system_names = names if system_names is None else system_names
    if repository_root is _WORK_TREE:
        repository_root = work_tree_root(package_directory)
    tried = []

    def attempt(target, label):
        try:
            return DECLARE[kind](loader(str(target)))
        except (OSError, AttributeError) as error:
            tried.append(f"{label}: {error}")
            return None

    def explicit_only(target, label):
        library = attempt(target, label)
        if library is not None:
            return library
        raise LibraryNotFoundError(_message(kind, names, tried))

    variable = ENVIRONMENT_VARIABLES[kind]
    explicit = environ.get(variable)
    if explicit:
        return explicit_only(explicit, f"{variable}={explicit}")
    tried.append(f"{variable}: not set")
    batch_explicit = environ.get(ENVIRONMENT_VARIABLE)
    if kind == STREAM and batch_explicit:
        beside = Path(batch_explicit).parent / names[0]
        return explicit_only(beside, f"beside {ENVIRONMENT_VARIABLE}={batch_explicit}: {beside}")

    for name in names:
        path = Path(package_directory) / name
        if path.is_file():
            library = attempt(path, str(path))
            if library is not None:
                return library
        else:
            tried.append(f"{path}: no such file")

    if repository_root is None:
        tried.append("build trees: not searched, the package is not in a work tree")
    else:
        candidates = _build_tree_candidates(repository_root, names)
        if not candidates:
            tried.append(f"{Path(repository_root) / 'build' / '*' / 'src'}: "
                         f"no {' or '.join(names)}")
        for path in candidates:
            if _links_a_sanitizer(path):
                tried.append(f"{path}: skipped, linked against a sanitizer runtime")
                continue
            library = attempt(path, str(path))
            if library is not None:
                return library

    link_name = LINK_NAMES[kind]
    system_path = ctypes.util.find_library(link_name)
    if system_path:
        library = attempt(system_path,
                          f"ctypes.util.find_library('{link_name}') -> {system_path}")
        if library is not None:
            return library
    else:
        tried.append(f"ctypes.util.find_library('{link_name}'): nothing found")
    for name in system_names:
        library = attempt(name, f"dynamic loader search for {name}")
        if library is not None:
            return library

    raise LibraryNotFoundError(_message(kind, names, tried))


def _message(kind, names, tried):
    places = "\n".join(f"  - {entry}" for entry in tried)
    variable = ENVIRONMENT_VARIABLES[kind]
    return (f"cannot load the vantrel {kind} library ({names[0]}); tried:\n{places}\n"
            f"Set {variable} to the path of the library file "
            f"(for example build/<dir>/src/{names[0]}), or install the package "
            f"with pip, which carries both libraries.")


@functools.lru_cache(maxsize=None)
def library():
    """The loaded batch library, found on first use and kept for the process."""
    return find_library()


@functools.lru_cache(maxsize=None)
def stream_library():
    """The loaded stream library, found on first use and kept for the process."""
    return find_library(kind=STREAM)
