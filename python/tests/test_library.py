"""Finding the shared library, and failing with a message that lists every place tried."""

import ctypes.util
import os
import shutil
import subprocess
import sys

import pytest

from vantrel import LibraryNotFoundError, find_library
from vantrel._library import FILE_NAMES, library
from conftest import PYTHON_DIRECTORY

MISSING_SYSTEM_NAME = "libvantrel-not-installed.so.1"


@pytest.fixture
def real_library():
    return library()._name


@pytest.fixture
def no_system_library(monkeypatch):
    monkeypatch.setattr(ctypes.util, "find_library", lambda name: None)


def search(tmp_path, environ=None):
    return find_library(environ=environ or {}, package_directory=tmp_path / "package",
                        repository_root=tmp_path / "repository",
                        system_names=(MISSING_SYSTEM_NAME,))


def test_failure_lists_every_place_tried(tmp_path, no_system_library):
    build = tmp_path / "repository" / "build"
    (build / "broken" / "src").mkdir(parents=True)
    (build / "broken" / "src" / FILE_NAMES[0]).write_bytes(b"not a library")
    (build / "asan" / "src").mkdir(parents=True)
    (build / "asan" / "src" / FILE_NAMES[0]).write_bytes(b"\x7fELF needs libasan.so.8")
    with pytest.raises(LibraryNotFoundError) as failure:
        search(tmp_path)
    message = str(failure.value)
    for place in ["VANTREL_LIBRARY: not set",
                  f"{tmp_path / 'package' / FILE_NAMES[0]}: no such file",
                  f"{build / 'broken' / 'src' / FILE_NAMES[0]}: ",
                  f"{build / 'asan' / 'src' / FILE_NAMES[0]}: skipped, linked against a sanitizer",
                  "ctypes.util.find_library('vantrel'): nothing found",
                  MISSING_SYSTEM_NAME,
                  "Set VANTREL_LIBRARY"]:
        assert place in message


def test_an_empty_build_tree_is_named_too(tmp_path, no_system_library):
    with pytest.raises(LibraryNotFoundError, match=r"build/\*/src: no "):
        search(tmp_path)


def test_the_environment_variable_is_the_only_place_when_set(tmp_path, real_library):
    missing = tmp_path / "missing" / FILE_NAMES[0]
    (tmp_path / "package").mkdir()
    shutil.copy(real_library, tmp_path / "package" / FILE_NAMES[0])
    with pytest.raises(LibraryNotFoundError) as failure:
        search(tmp_path, {"VANTREL_LIBRARY": str(missing)})
    assert f"VANTREL_LIBRARY={missing}" in str(failure.value)
    assert str(tmp_path / "package") not in str(failure.value)
    assert search(tmp_path, {"VANTREL_LIBRARY": real_library})._name == real_library


@pytest.mark.parametrize("place", ["package", "repository/build/release/src"])
def test_a_copy_beside_the_package_or_in_the_build_tree_is_found(tmp_path, real_library,
                                                                  place):
    directory = tmp_path / place
    directory.mkdir(parents=True)
    shutil.copy(real_library, directory / FILE_NAMES[0])
    found = search(tmp_path)
    assert found._name == str(directory / FILE_NAMES[0])
    assert hasattr(found, "GriffithsDominantCycle")


def test_the_newest_build_is_preferred(tmp_path, real_library):
    for age, name in [(100, "old"), (0, "new")]:
        directory = tmp_path / "repository" / "build" / name / "src"
        directory.mkdir(parents=True)
        copy = shutil.copy(real_library, directory / FILE_NAMES[0])
        stamp = os.stat(copy).st_mtime - age
        os.utime(copy, (stamp, stamp))
    assert "/new/" in search(tmp_path)._name


def test_pandas_is_not_needed(real_library):
    # None in sys.modules makes every "import pandas" fail.
    script = ("import sys; sys.modules['pandas'] = None\n"
              "import vantrel\n"
              "for f in (vantrel.highpass, vantrel.super_smoother, vantrel.simple_predictor,\n"
              "          vantrel.griffiths_predictor, vantrel.dominant_cycle):\n"
              "    assert f([1.0, 2.0, 4.0] * 30).shape == (90,)\n")
    environment = dict(os.environ, VANTREL_LIBRARY=real_library, PYTHONPATH=str(PYTHON_DIRECTORY))
    subprocess.run([sys.executable, "-c", script], env=environment, check=True)


class FakeLoader:
    """Stands in for ctypes.CDLL: records each path and 'loads' only the wanted files."""

    def __init__(self, loadable):
        self.loadable, self.paths = set(loadable), []

    def __call__(self, path):
        self.paths.append(path)
        if os.path.basename(path) not in self.loadable:
            raise OSError(f"{path}: not loadable")
        return FakeLibrary(path)


class FakeLibrary:
    def __init__(self, path):
        self._name = path

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        return FakeFunction()


class FakeFunction:
    argtypes = restype = None


@pytest.mark.parametrize("kind,name", [("batch", "Vantrel.dll"),
                                       ("stream", "VantrelStream.dll")])
def test_windows_loads_the_dll_beside_the_package(tmp_path, no_system_library, kind, name):
    package = tmp_path / "package"
    package.mkdir()
    (package / name).write_bytes(b"MZ")
    loader = FakeLoader({name})
    found = find_library(environ={}, package_directory=package, repository_root=None,
                         kind=kind, platform="win32", loader=loader)
    assert found._name == str(package / name)
    assert loader.paths == [str(package / name)]


def test_windows_failure_names_the_dlls(tmp_path, no_system_library):
    loader = FakeLoader(set())
    with pytest.raises(LibraryNotFoundError) as failure:
        find_library(environ={}, package_directory=tmp_path, repository_root=None,
                     kind="stream", platform="win32", loader=loader)
    message = str(failure.value)
    assert f"{tmp_path / 'VantrelStream.dll'}: no such file" in message
    assert "VANTREL_STREAM_LIBRARY: not set" in message
    assert loader.paths == ["VantrelStream.dll"]  # then only the loader's own search


def test_the_stream_library_is_looked_for_beside_vantrel_library(tmp_path, no_system_library):
    loader = FakeLoader({"libvantrel_stream.so.1"})
    chosen = tmp_path / "chosen" / "libvantrel.so.1"
    found = find_library(environ={"VANTREL_LIBRARY": str(chosen)}, kind="stream",
                         package_directory=tmp_path, repository_root=None,
                         platform="linux", loader=loader)
    assert found._name == str(tmp_path / "chosen" / "libvantrel_stream.so.1")
    found = find_library(environ={"VANTREL_LIBRARY": str(chosen),
                                  "VANTREL_STREAM_LIBRARY": "/elsewhere/libvantrel_stream.so.1"},
                         kind="stream", package_directory=tmp_path, repository_root=None,
                         platform="linux", loader=loader)
    assert found._name == "/elsewhere/libvantrel_stream.so.1"


@pytest.mark.parametrize("layout,is_work_tree", [
    ("clone/python/vantrel", True),
    ("venv/lib/python3.11/site-packages/vantrel", False),
    ("usr/lib/python3/dist-packages/vantrel", False),
    ("elsewhere/python/vantrel", False),  # no CMakeLists.txt above it
])
def test_the_build_tree_is_searched_only_from_a_work_tree(tmp_path, no_system_library, layout,
                                                           is_work_tree):
    package = tmp_path / layout
    package.mkdir(parents=True)
    (package.parent / "pyproject.toml").write_text("")
    if layout.startswith("clone") or "packages" in layout:
        (package.parent.parent / "CMakeLists.txt").write_text("")
    # A stray build two levels above the package, where a work tree keeps its builds.
    stray = package.parent.parent / "build" / "release" / "src"
    stray.mkdir(parents=True)
    (stray / "libvantrel.so.1").write_bytes(b"\x7fELF")
    loader = FakeLoader({"libvantrel.so.1"})
    if is_work_tree:
        found = find_library(environ={}, package_directory=package, platform="linux",
                             loader=loader, system_names=(MISSING_SYSTEM_NAME,))
        assert found._name == str(stray / "libvantrel.so.1")
    else:
        with pytest.raises(LibraryNotFoundError, match="not searched, the package is not in"):
            find_library(environ={}, package_directory=package, platform="linux",
                         loader=loader, system_names=(MISSING_SYSTEM_NAME,))
        assert str(stray) not in " ".join(loader.paths)
