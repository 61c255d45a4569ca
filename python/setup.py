"""Build step of the wheel: CMake builds both libraries, which go inside the package.

The metadata is in pyproject.toml; this file adds what it cannot say: the
version (read from the top-level CMakeLists.txt, its only home), the CMake
build of libvantrel and libvantrel_stream from this repository, and a wheel
tagged for its platform (py3-none-<platform>: the package calls the
libraries through ctypes, so it needs no particular Python ABI).

    pip install --no-build-isolation ./python                # this machine's libraries
    python3 setup.py bdist_wheel --plat-name win32           # Vantrel.dll, VantrelStream.dll
    python3 setup.py bdist_wheel --plat-name win_amd64       # the 64-bit DLLs

The Windows wheels are cross-built with the mingw-w64 toolchain files of
cmake/. CMake's build trees go to the repository's build/python-<platform>.
"""

import os
import re
import shutil
import subprocess
import sysconfig
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py
from wheel.bdist_wheel import bdist_wheel

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CMAKE_LISTS = ROOT / "CMakeLists.txt"

# Wheel platform -> the toolchain file that cross-builds for it.
WINDOWS_TOOLCHAINS = {
    "win32": "toolchain-mingw-i686.cmake",
    "win_amd64": "toolchain-mingw-x86_64.cmake",
}
# The library files in a CMake build tree, and the names they get in the package.
WINDOWS_FILES = {"Vantrel.dll": "Vantrel.dll", "VantrelStream.dll": "VantrelStream.dll"}
LINUX_FILES = {"libvantrel.so.1": "libvantrel.so.1",
               "libvantrel_stream.so.1": "libvantrel_stream.so.1"}
LIBRARY_PATTERNS = ("libvantrel*.so*", "libvantrel*.dylib", "*.dll")


def repository_file(path):
    if not path.is_file():
        raise SystemExit(f"{path} not found: the package builds its libraries from the "
                         f"Vantrel repository, so build it from python/ of a clone")
    return path


def project_version():
    text = repository_file(CMAKE_LISTS).read_text()
    match = re.search(r"project\(\s*Vantrel\s+VERSION\s+([0-9][0-9.]*)", text)
    if not match:
        raise SystemExit(f"{CMAKE_LISTS}: no project(Vantrel VERSION ...)")
    return match.group(1)


def wheel_platform(distribution):
    """The --plat-name given to bdist_wheel, or None for this machine."""
    return distribution.get_command_obj("bdist_wheel").plat_name


class build_with_cmake(build_py):
    """build_py, then the two libraries built by CMake and copied beside the modules."""

    def run(self):
        super().run()
        platform = wheel_platform(self.distribution)
        package = Path(self.build_lib) / "vantrel"
        # A build directory reused for another platform must not keep the
        # other platform's libraries.
        for pattern in LIBRARY_PATTERNS:
            for stale in package.glob(pattern):
                stale.unlink()
        for source, name in self.build_libraries(platform).items():
            shutil.copyfile(source, package / name)  # follows the soname link
        (package / "_version.py").write_text(
            f'version = "{self.distribution.get_version()}"\n')

    def build_libraries(self, platform):
        arguments = ["-DCMAKE_BUILD_TYPE=Release", "-DVANTREL_BUILD_TESTS=OFF",
                     "-DVANTREL_BUILD_TOOLS=OFF"]
        if platform in WINDOWS_TOOLCHAINS:
            toolchain = repository_file(ROOT / "cmake" / WINDOWS_TOOLCHAINS[platform])
            arguments.append(f"-DCMAKE_TOOLCHAIN_FILE={toolchain}")
            files = WINDOWS_FILES
        elif platform is None or platform.startswith("linux"):
            files = LINUX_FILES
        else:
            raise SystemExit(f"no CMake build for the wheel platform {platform!r}; "
                             f"known: this machine's, {', '.join(WINDOWS_TOOLCHAINS)}")
        tag = platform or sysconfig.get_platform().replace("-", "_").replace(".", "_")
        build = ROOT / "build" / f"python-{tag}"
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        self.announce(f"building the libraries with CMake in {build}", level=2)
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), *arguments], check=True)
        subprocess.run(["cmake", "--build", str(build), "--parallel", jobs,
                        "--target", "vantrel", "vantrel_stream"], check=True)
        return {build / "src" / source: name for source, name in files.items()}


class binary_distribution(Distribution):
    """Carries platform files, so it installs to platlib and its wheel is not pure."""

    def has_ext_modules(self):
        return True


class platform_wheel(bdist_wheel):
    """A wheel for one platform, usable by any Python 3 there (py3-none-<platform>)."""

    @property
    def license_paths(self):
        # The licence is the repository's, one directory above this project,
        # where setuptools' license_files patterns do not reach.
        return [str(repository_file(ROOT / "LICENSE"))]

    def get_tag(self):
        _, _, platform = super().get_tag()
        return "py3", "none", platform


setup(
    version=project_version(),
    distclass=binary_distribution,
    cmdclass={"build_py": build_with_cmake, "bdist_wheel": platform_wheel},
)
