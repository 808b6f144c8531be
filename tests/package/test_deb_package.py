# SPDX-License-Identifier: MIT
"""The Debian package: made with CPack, its control fields and contents checked, its desktop entry
and metadata validated, installed with apt, started from the PATH on the test desktop inside the
test's network namespace, and removed without leaving anything of ours in /usr.

Installing and removing need root. Environment: QUILLOMAR_BUILD_DIR (the configured build folder),
QUILLOMAR_CMAKE and QUILLOMAR_CPACK (the cmake and cpack programs)."""
import configparser
import os
import pathlib
import re
import shutil
import struct
import subprocess
import xml.etree.ElementTree as ElementTree

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
BUILD_DIR = pathlib.Path(os.environ.get("QUILLOMAR_BUILD_DIR") or ROOT / "build")
CMAKE = os.environ.get("QUILLOMAR_CMAKE") or "cmake"
CPACK = os.environ.get("QUILLOMAR_CPACK") or "cpack"

PACKAGE = "quillomar-desktop"
DEB_NAME = "quillomar-desktop_0.1.0_amd64.deb"
IDENTIFIER = "io.quillomar.desktop"
EXECUTABLE = "/usr/bin/quillomar-desktop"
BACKEND = "/usr/lib/quillomar-desktop/libquillomar-shell-qt.so"
DESKTOP_ENTRY = f"/usr/share/applications/{IDENTIFIER}.desktop"
METAINFO = f"/usr/share/metainfo/{IDENTIFIER}.metainfo.xml"
ICON_SIZES = (32, 48, 64, 128, 256, 512)
# Qt's Wayland platform plugin, which the package brings so that it starts natively on Wayland.
WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"
ICONS = {size: f"/usr/share/icons/hicolor/{size}x{size}/apps/{IDENTIFIER}.png" for size in ICON_SIZES}
# The US English spelling dictionary, converted at build time.
DICTIONARY = "/usr/share/quillomar-desktop/dictionaries/en-US.bdic"
# Every file of the package, with its mode.
FILES = {
    EXECUTABLE: "-rwxr-xr-x",
    BACKEND: "-rw-r--r--",
    DESKTOP_ENTRY: "-rw-r--r--",
    METAINFO: "-rw-r--r--",
    **{path: "-rw-r--r--" for path in ICONS.values()},
    DICTIONARY: "-rw-r--r--",
}
# Folders that belong to the package alone.
OWN_DIRS = ["/usr/lib/quillomar-desktop", "/usr/share/quillomar-desktop/dictionaries"]


def run(*args, timeout=300, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    assert result.returncode == 0, f"{args} failed ({result.returncode}):\n{result.stdout}\n{result.stderr}"
    return result


def control_fields(text):
    """The fields of a Debian control paragraph; continuation lines are joined with newlines."""
    fields, key = {}, None
    for line in text.splitlines():
        if line[:1] in (" ", "\t") and key:
            fields[key] += "\n" + line.strip()
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key.strip()] = value.strip()
    return fields


def package_status():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else "not known"


def ours_in_usr():
    """Every path under /usr whose name carries the product's name."""
    out = run("find", "/usr", "-xdev", "-iname", "*quillomar*").stdout
    return sorted(out.split())


@pytest.fixture(scope="module")
def deb(tmp_path_factory):
    """The package, made by CPack from the build folder into a folder of the test's own."""
    out = tmp_path_factory.mktemp("cpack")
    # CPack packs what the build folder holds: bring it up to date first, as the install command
    # (docs/platforms.md) does.
    run(CMAKE, "--build", str(BUILD_DIR), timeout=1200)
    run(CPACK, "-G", "DEB", "--config", str(BUILD_DIR / "CPackConfig.cmake"), "-B", str(out), timeout=900)
    path = out / DEB_NAME
    assert path.is_file(), f"cpack made {sorted(p.name for p in out.iterdir())}, not {DEB_NAME}"
    return path


@pytest.fixture(scope="module")
def unpacked(deb, tmp_path_factory):
    """The package's files, unpacked under a folder of the test's own."""
    root = tmp_path_factory.mktemp("unpacked")
    run("dpkg-deb", "-x", str(deb), str(root))
    return root


def inside(root, path):
    return root / path.lstrip("/")


def test_control_fields_come_from_the_package_information(deb):
    fields = control_fields(run("dpkg-deb", "--info", str(deb), "control").stdout)
    assert fields["Package"] == PACKAGE
    assert fields["Version"] == "0.1.0"
    assert fields["Architecture"] == "amd64"
    assert fields["Maintainer"] == "Quillomar Team <team@quillomar.ai>"
    summary, _, extended = fields["Description"].partition("\n")
    assert summary == "Quillomar Desktop App (built with the Quillomar window shell 2)"
    assert extended.strip(), "the description has no extended text"
    assert fields["Section"] == "net"


def test_dependencies_are_computed_from_the_binaries(deb):
    depends = control_fields(run("dpkg-deb", "--info", str(deb), "control").stdout)["Depends"]
    entries = [entry.strip() for entry in depends.split(",")]
    names = [re.match(r"[a-z0-9.+-]+", entry).group(0) for entry in entries]
    assert len(names) == len(set(names)), f"a package is named twice: {depends}"
    # A library whose interface carries time_t has a "t64" suffix on 64-bit time_t releases
    # (libqt6core6t64 from Debian 13 on); it is the same library.
    versioned = {re.sub(r"t64$", "", name) for name, entry in zip(names, entries) if "(>=" in entry}
    # What the binaries link, with the versions dpkg-shlibdeps found in the libraries' symbols.
    linked = {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
              "libqt6webenginecore6", "libqt6webenginewidgets6"}
    assert linked <= versioned, f"missing computed dependencies: {sorted(linked - versioned)}"
    # The web engine's helper process comes with Debian's entry for the web engine library; the
    # display platform plugins, which nothing links, are named by the package.
    assert {"libqt6webenginecore6-bin", "qt6-qpa-plugins", "qt6-wayland"} <= set(names)


def test_contents_are_the_program_and_its_desktop_files(deb):
    files, dirs = {}, set()
    for line in run("dpkg-deb", "--contents", str(deb)).stdout.splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        assert owner == "root/root", line
        path = path[1:].rstrip("/") if path.startswith("./") else path
        assert path == "/usr" or path.startswith("/usr/"), line
        (dirs.add(path) if mode.startswith("d") else files.__setitem__(path, mode))
    assert files == FILES
    assert set(OWN_DIRS) <= dirs


def test_binaries_are_stripped(unpacked):
    for path in (EXECUTABLE, BACKEND):
        sections = run("readelf", "-S", "-W", str(inside(unpacked, path))).stdout
        assert ".debug_info" not in sections, f"{path} carries debug information"


def test_icons_have_the_size_of_their_folder(unpacked):
    for size, path in ICONS.items():
        header = inside(unpacked, path).read_bytes()[:24]
        assert header[:8] == b"\x89PNG\r\n\x1a\n", path
        assert struct.unpack(">II", header[16:24]) == (size, size), path


def test_desktop_entry_is_valid_and_names_the_application(unpacked):
    entry_file = inside(unpacked, DESKTOP_ENTRY)
    result = run("desktop-file-validate", str(entry_file))
    assert not (result.stdout + result.stderr).strip(), result.stdout + result.stderr
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry_file)
    entry = parser["Desktop Entry"]
    assert entry["Type"] == "Application"
    assert entry["Name"] == "Quillomar"
    assert entry["Exec"] == "quillomar-desktop"
    assert entry["Icon"] == IDENTIFIER
    assert {"Network", "Chat", "InstantMessaging"} <= set(filter(None, entry["Categories"].split(";")))
    assert entry["StartupWMClass"] == "Quillomar"


def test_metadata_is_valid_and_shows_the_readme_screenshot(unpacked):
    run("appstreamcli", "validate", "--no-net", str(inside(unpacked, METAINFO)))
    # The whole tree: the metadata together with the desktop entry and the icons it refers to.
    run("appstreamcli", "validate-tree", "--no-net", str(unpacked))
    component = ElementTree.parse(inside(unpacked, METAINFO)).getroot()
    assert component.get("type") == "desktop-application"
    assert component.findtext("id") == IDENTIFIER
    assert component.findtext("name") == "Quillomar"
    assert component.findtext("launchable") == pathlib.Path(DESKTOP_ENTRY).name
    assert [r.get("version") for r in component.iter("release")] == ["0.1.0"]
    images = [image.text for image in component.iter("image")]
    assert len(images) == 1 and images[0].startswith("https://")
    screenshot = re.search(r"docs/[\w.-]+\.png$", images[0]).group(0)
    assert (ROOT / screenshot).is_file()
    assert f"]({screenshot})" in (ROOT / "README.md").read_text(), "the README does not show the screenshot"


def test_installs_starts_from_the_path_and_removes_without_a_trace(deb, launch, desktop):
    if os.geteuid() != 0:
        pytest.fail("installing the package needs root")
    if package_status() != "not known" and "not-installed" not in package_status():
        pytest.fail(f"{PACKAGE} is already on this machine ({package_status()}); remove it first")
    assert ours_in_usr() == [], "files of ours are already in /usr"

    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    apt = ["apt-get", "-y", "-o", "DPkg::Lock::Timeout=600"]
    try:
        run(*apt, "install", f"./{deb.name}", cwd=deb.parent, env=env, timeout=900)
        assert package_status() == "install ok installed"
        assert shutil.which("quillomar-desktop") == EXECUTABLE
        for path in FILES:
            assert os.path.isfile(path), path
        assert os.path.isfile(WAYLAND_PLUGIN), "the package did not bring Qt's Wayland platform plugin"

        # By its bare name, as a launcher runs it: the namespace's command finds it on the PATH.
        app = launch(binary="quillomar-desktop")
        wid = app.window()
        # The same file, not the same path: a process in a mount namespace of its own under a
        # chrooted test sees the program's path from outside its root.
        assert os.path.samefile(f"/proc/{app.pid}/exe", EXECUTABLE), os.readlink(f"/proc/{app.pid}/exe")
        assert BACKEND in pathlib.Path(f"/proc/{app.pid}/maps").read_text(), "the installed backend is not loaded"
        # The desktop entry's window class is the one the window really has.
        wm_class = re.findall(r'"([^"]*)"', desktop.x("xprop", "-id", str(wid), "WM_CLASS"))
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(DESKTOP_ENTRY)
        assert wm_class[-1] == parser["Desktop Entry"]["StartupWMClass"], wm_class
        app.stop()
    finally:
        removed = subprocess.run([*apt, "purge", PACKAGE], env=env, capture_output=True, text=True,
                                 timeout=900)
    assert removed.returncode == 0, removed.stdout + removed.stderr
    assert "not-installed" in package_status() or package_status() == "not known"
    for path in [*FILES, *OWN_DIRS]:
        assert not os.path.lexists(path), f"{path} is left behind"
    assert ours_in_usr() == []
