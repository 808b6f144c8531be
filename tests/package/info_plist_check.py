#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Renders the macOS bundle's Info.plist the way the Apple build does and checks what macOS reads
from it. Runs on any machine: usage: info_plist_check.py CMAKE_COMMAND"""
import pathlib
import plistlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
RENDER_SCRIPT = ROOT / "packaging" / "macos" / "info_plist.cmake"
CMAKE = "cmake"


class RenderedInfoPlist(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as tmp:
            output = pathlib.Path(tmp) / "Info.plist"
            subprocess.run([CMAKE, f"-DOUTPUT={output}", "-P", str(RENDER_SCRIPT)], check=True, timeout=60)
            cls.text = output.read_bytes()
        cls.plist = plistlib.loads(cls.text, fmt=plistlib.FMT_XML)

    def test_every_placeholder_is_filled(self):
        self.assertNotIn(b"@", self.text)

    def test_keys_macos_reads(self):
        expected = {
            "CFBundleIdentifier": "io.quillomar.desktop",
            "CFBundleName": "Quillomar",
            "CFBundleDisplayName": "Quillomar",
            # The bundle is Quillomar.app/Contents/MacOS/quillomar-desktop.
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

    def test_high_resolution_capable_is_a_boolean_true(self):
        # A string "true" would not count: the key must hold the boolean.
        self.assertIs(self.plist.get("NSHighResolutionCapable"), True)

    def test_dock_icon_is_shown(self):
        # The application has a Dock icon: it is not an agent-only (menu bar) application.
        self.assertNotIn("LSUIElement", self.plist)
        self.assertNotIn("LSBackgroundOnly", self.plist)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        CMAKE = sys.argv.pop(1)
    unittest.main(verbosity=2)
