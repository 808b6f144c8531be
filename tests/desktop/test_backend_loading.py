# SPDX-License-Identifier: MIT
"""The executable carries no toolkit: it loads the desktop shell from beside itself, or stops."""
import pathlib
import re
import shutil
import subprocess

import pytest

from conftest import BINARY

LIBRARY = "libquillomar-shell-qt.so"


def linked_libraries():
    return subprocess.run(["ldd", BINARY], capture_output=True, text=True, check=True, timeout=30).stdout


def test_the_executable_links_no_qt_library():
    listing = linked_libraries()
    assert "libquillomar" not in listing
    assert not [line for line in listing.splitlines() if "Qt" in line]


def missing(folder):
    pass


def not_a_library(folder):
    (folder / LIBRARY).write_text("not a shared object\n")


def without_the_factory(folder):
    # A real shared object that lacks the backend's factory function: the C maths library.
    libm = next(line.split("=>")[1].split()[0] for line in linked_libraries().splitlines()
                if line.strip().startswith("libm.so"))
    shutil.copy(libm, folder / LIBRARY)


@pytest.mark.parametrize("prepare, reason", [
    (missing, "No such file or directory"),
    (not_a_library, "file too short|invalid ELF header"),
    (without_the_factory, "undefined symbol: quillomar_create_shell_backend"),
], ids=["missing", "not-a-library", "without-the-factory"])
def test_a_backend_that_cannot_be_loaded_stops_start_up_with_one_line(netns, tmp_path, prepare, reason):
    folder = tmp_path / "bin"
    folder.mkdir()
    copy = folder / "quillomar-desktop"
    shutil.copy(BINARY, copy)
    prepare(folder)
    # The real backend, on the library search path and in the current folder, is not picked up.
    env = {"PATH": "/usr/bin:/bin", "HOME": str(tmp_path), "LD_LIBRARY_PATH": str(pathlib.Path(BINARY).parent)}
    result = netns.run([str(copy)], env=env, cwd=pathlib.Path(BINARY).parent, capture_output=True, text=True,
                       timeout=30)
    assert result.returncode == 101
    assert result.stdout == ""
    lines = result.stderr.splitlines(keepends=True)
    assert len(lines) == 1 and lines[0].endswith("\n"), result.stderr
    assert re.fullmatch(rf"unable to load the desktop shell {re.escape(str(folder / LIBRARY))}: .*({reason}).*\n",
                        lines[0]), lines[0]
