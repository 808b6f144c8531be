# SPDX-License-Identifier: MIT
"""The login agent file on the real binary: written at every start under HOME, naming the binary."""
import os
import pathlib
import plistlib
import shutil

from conftest import BINARY, make_home, wait_for

RELATIVE = pathlib.Path("Library/LaunchAgents/io.quillomar.desktop.plist")


def agent(home):
    return pathlib.Path(home) / RELATIVE


def wait_written(path, run_at_load):
    def ready():
        try:
            return plistlib.loads(path.read_bytes())["RunAtLoad"] is run_at_load
        except (OSError, ValueError, KeyError, plistlib.InvalidFileException):
            return False
    wait_for(ready, 60, message=f"{path} with RunAtLoad {run_at_load}")
    return plistlib.loads(path.read_bytes())


def test_first_start_writes_the_file_with_its_own_path(launch):
    app = launch()
    data = wait_written(agent(app.home), True)
    assert data == {"Label": "io.quillomar.desktop", "ProgramArguments": [os.path.realpath(BINARY)],
                    "RunAtLoad": True}
    assert agent(app.home).read_text().startswith('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist')
    assert sorted(p.name for p in agent(app.home).parent.iterdir()) == ["io.quillomar.desktop.plist"]


def disabled_file(program):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n<key>Label</key>\n<string>io.quillomar.desktop</string>\n'
            '<key>ProgramArguments</key>\n<array>\n'
            f'<string>{program}</string>\n'
            '</array>\n<key>RunAtLoad</key>\n<false/>\n</dict>\n</plist>\n')


def test_off_stays_off_and_the_file_names_the_copy_that_started_last(launch, tmp_path, certs):
    home = make_home(tmp_path, certs)
    agent(home).parent.mkdir(parents=True)
    agent(home).write_text(disabled_file("/Applications/Old/quillomar-desktop"))
    launch(home=home)
    wait_for(lambda: "Old" not in agent(home).read_text(), 60, message="the file rewritten")
    assert agent(home).read_text() == disabled_file(os.path.realpath(BINARY))


def test_a_path_with_markup_characters_is_escaped_and_the_file_stays_xml(launch, tmp_path):
    folder = tmp_path / "Quill & <Co>"
    folder.mkdir()
    build = pathlib.Path(BINARY).resolve().parent
    for name in ("quillomar-desktop", "libquillomar-shell-qt.so"):
        shutil.copy2(build / name, folder / name)
    app = launch(binary=str(folder / "quillomar-desktop"))
    data = wait_written(agent(app.home), True)
    assert data["ProgramArguments"] == [str(folder / "quillomar-desktop")]
    assert "Quill &amp; &lt;Co&gt;" in agent(app.home).read_text()
