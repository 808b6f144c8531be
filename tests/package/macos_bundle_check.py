#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The macOS bundle settings, checked on any machine: the Info.plist rendered the way the Apple
build renders it, and the bundle layout that the Apple branch of the build makes, applied to two
stand-in targets named like ours.

usage: macos_bundle_check.py CMAKE_COMMAND CMAKE_GENERATOR"""
import pathlib
import plistlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
MACOS = ROOT / "packaging" / "macos"
CMAKE = "cmake"
GENERATOR = "Ninja"


def run(*args):
    result = subprocess.run(args, capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"{args} failed:\n{result.stdout}\n{result.stderr}")


class RenderedInfoPlist(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as tmp:
            output = pathlib.Path(tmp) / "Info.plist"
            run(CMAKE, f"-DOUTPUT={output}", "-P", str(MACOS / "info_plist.cmake"))
            cls.text = output.read_bytes()
        cls.plist = plistlib.loads(cls.text, fmt=plistlib.FMT_XML)

    def test_every_placeholder_is_filled(self):
        self.assertNotIn(b"@", self.text)

    def test_keys_macos_reads(self):
        expected = {
            "CFBundleIdentifier": "io.quillomar.desktop",
            "CFBundleName": "Quillomar",
            "CFBundleDisplayName": "Quillomar",
            "CFBundleExecutable": "quillomar-desktop",
            "CFBundleShortVersionString": "0.1.0",
            "CFBundleVersion": "0.1.0",
            "CFBundleIconFile": "icon.icns",
            "CFBundlePackageType": "APPL",
            "CFBundleInfoDictionaryVersion": "6.0",
            "NSPrincipalClass": "NSApplication",
        }
        for key, value in expected.items():
            with self.subTest(key=key):
                self.assertEqual(self.plist.get(key), value)

    def test_device_usage_descriptions_name_the_application(self):
        # Without them macOS ends the process at its first microphone or camera request instead
        # of asking the user.
        for key in ("NSMicrophoneUsageDescription", "NSCameraUsageDescription"):
            with self.subTest(key=key):
                self.assertIsInstance(self.plist.get(key), str)
                self.assertTrue(self.plist[key].startswith("Quillomar uses the "), self.plist[key])

    def test_high_resolution_capable_is_a_boolean_true(self):
        # A string "true" would not count: the key must hold the boolean.
        self.assertIs(self.plist.get("NSHighResolutionCapable"), True)

    def test_dock_icon_is_shown(self):
        # The application has a Dock icon: it is not an agent-only (menu bar) application.
        self.assertNotIn("LSUIElement", self.plist)
        self.assertNotIn("LSBackgroundOnly", self.plist)


class BundleLayout(unittest.TestCase):
    """The Apple branch's bundle.cmake, built and installed here with stand-in targets."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        base = pathlib.Path(cls.tmp.name)
        source = base / "source"
        source.mkdir()
        (source / "main.cpp").write_text("int main() { return 0; }\n")
        (source / "module.cpp").write_text("int quillomar_stand_in() { return 0; }\n")
        (source / "CMakeLists.txt").write_text(textwrap.dedent(f"""\
            cmake_minimum_required(VERSION 3.25)
            project(bundle_layout LANGUAGES CXX)
            add_library(quillomar_shell_qt MODULE module.cpp)
            set_target_properties(quillomar_shell_qt PROPERTIES OUTPUT_NAME quillomar-shell-qt PREFIX lib)
            add_executable(quillomar-desktop main.cpp)
            include("{MACOS / 'bundle.cmake'}")
            """))
        build = base / "build"
        run(CMAKE, "-S", str(source), "-B", str(build), "-G", GENERATOR)
        run(CMAKE, "--build", str(build))
        run(CMAKE, "--install", str(build), "--prefix", str(base / "installed"))
        cls.built = build / "Quillomar.app"
        cls.installed = base / "installed" / "Quillomar.app"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_bundle_holds_the_executable_its_backend_the_plist_and_the_icon(self):
        expected = {
            "Contents/Info.plist",
            "Contents/MacOS/quillomar-desktop",
            # The executable loads its backend from beside itself.
            "Contents/MacOS/libquillomar-shell-qt.so",
            "Contents/Resources/icon.icns",
        }
        for bundle in (self.built, self.installed):
            with self.subTest(bundle=str(bundle)):
                files = {str(p.relative_to(bundle)) for p in bundle.rglob("*") if p.is_file()}
                self.assertEqual(files, expected)
                self.assertEqual((bundle / "Contents/Resources/icon.icns").read_bytes(),
                                 (ROOT / "icons" / "icon.icns").read_bytes())
                plist = plistlib.loads((bundle / "Contents/Info.plist").read_bytes())
                self.assertEqual(plist["CFBundleExecutable"], "quillomar-desktop")
                self.assertTrue((bundle / "Contents/MacOS/quillomar-desktop").stat().st_mode & 0o111)


if __name__ == "__main__":
    if len(sys.argv) > 2:
        GENERATOR = sys.argv.pop(2)
    if len(sys.argv) > 1:
        CMAKE = sys.argv.pop(1)
    unittest.main(verbosity=2)
