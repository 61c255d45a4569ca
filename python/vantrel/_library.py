"""Finding and loading the shared library, and declaring its five functions."""

import ctypes
import ctypes.util
import functools
import os
import sys
from pathlib import Path

import numpy as np

ENVIRONMENT_VARIABLE = "VANTREL_LIBRARY"

if sys.platform == "win32":
    FILE_NAMES = ("Vantrel.dll",)
elif sys.platform == "darwin":
    FILE_NAMES = ("libvantrel.1.dylib", "libvantrel.dylib")
else:
    FILE_NAMES = ("libvantrel.so.1", "libvantrel.so")

PACKAGE_DIRECTORY = Path(__file__).resolve().parent
# python/vantrel/ inside a work tree whose CMake builds live in build/<name>/.
REPOSITORY_ROOT = PACKAGE_DIRECTORY.parent.parent

# A library linked against a sanitizer runtime aborts the interpreter when it
# is loaded without that runtime preloaded, so the build-tree search skips it.
SANITIZER_RUNTIMES = (b"libasan.so", b"libtsan.so", b"libubsan.so", b"liblsan.so")


class LibraryNotFoundError(OSError):
    """No loadable vantrel library was found; the message lists every place tried."""


def _series_pointer():
    return np.ctypeslib.ndpointer(dtype=np.float32, ndim=1, flags="C_CONTIGUOUS")


def _declare(library):
    """Give the five exports their C argument lists: series are float*, the rest int."""
    series, integer = _series_pointer(), ctypes.c_int
    signatures = {
        "Highpass": (series, integer, integer, series),
        "SuperSmoother": (series, integer, integer, series),
        "SimplePredictor": (series, integer, series),
        "GriffithsPredictor": (series, integer, integer, integer, integer, integer, series),
        "GriffithsDominantCycle": (series, integer, integer, integer, integer, series),
    }
    for name, arguments in signatures.items():
        function = getattr(library, name)
        function.argtypes = arguments
        function.restype = None
    return library


def _links_a_sanitizer(path):
    try:
        content = Path(path).read_bytes()
    except OSError:
        return False
    return any(runtime in content for runtime in SANITIZER_RUNTIMES)


def _build_tree_candidates(repository_root):
    """Libraries under build/*/src, newest first (the last one built is the one wanted)."""
    found = [
        path
        for name in FILE_NAMES
        for path in Path(repository_root).glob(f"build/*/src/{name}")
    ]
    return sorted(found, key=lambda path: path.stat().st_mtime, reverse=True)


def find_library(environ=None, package_directory=PACKAGE_DIRECTORY,
                 repository_root=REPOSITORY_ROOT, system_names=FILE_NAMES):
    """Load the library from the first place that has a loadable one.

    The places, in order:

    1. the file named by the environment variable ``VANTREL_LIBRARY`` (when it
       is set, it is the only place tried: an explicit choice must not be
       replaced silently by another build);
    2. the package directory (a copy installed beside these modules);
    3. the build tree of the work tree the package sits in, ``build/*/src``,
       newest first;
    4. the system: ``ctypes.util.find_library("vantrel")``, then the plain
       file names (``libvantrel.so.1``) through the dynamic loader's search.

    Returns the loaded ``ctypes.CDLL`` with its functions declared. Raises
    LibraryNotFoundError naming every place tried and why each failed.
    """
    environ = os.environ if environ is None else environ
    tried = []

    def attempt(target, label):
        try:
            return _declare(ctypes.CDLL(str(target)))
        except (OSError, AttributeError) as error:
            tried.append(f"{label}: {error}")
            return None

    explicit = environ.get(ENVIRONMENT_VARIABLE)
    if explicit:
        library = attempt(explicit, f"{ENVIRONMENT_VARIABLE}={explicit}")
        if library is not None:
            return library
        raise LibraryNotFoundError(_message(tried))
    tried.append(f"{ENVIRONMENT_VARIABLE}: not set")

    for name in FILE_NAMES:
        path = Path(package_directory) / name
        if path.is_file():
            library = attempt(path, str(path))
            if library is not None:
                return library
        else:
            tried.append(f"{path}: no such file")

    candidates = _build_tree_candidates(repository_root)
    if not candidates:
        tried.append(f"{Path(repository_root) / 'build' / '*' / 'src'}: no {' or '.join(FILE_NAMES)}")
    for path in candidates:
        if _links_a_sanitizer(path):
            tried.append(f"{path}: skipped, linked against a sanitizer runtime")
            continue
        library = attempt(path, str(path))
        if library is not None:
            return library

    system_path = ctypes.util.find_library("vantrel")
    if system_path:
        library = attempt(system_path, f"ctypes.util.find_library('vantrel') -> {system_path}")
        if library is not None:
            return library
    else:
        tried.append("ctypes.util.find_library('vantrel'): nothing found")
    for name in system_names:
        library = attempt(name, f"dynamic loader search for {name}")
        if library is not None:
            return library

    raise LibraryNotFoundError(_message(tried))


def _message(tried):
    places = "\n".join(f"  - {entry}" for entry in tried)
    return (f"cannot load the vantrel shared library; tried:\n{places}\n"
            f"Set {ENVIRONMENT_VARIABLE} to the path of the library file "
            f"(for example build/<dir>/src/{FILE_NAMES[0]}).")


@functools.lru_cache(maxsize=None)
def library():
    """The loaded library, found on first use and kept for the process."""
    return find_library()
