# SPDX-License-Identifier: MIT
"""The session's accessibility bus (at-spi2-core) as a screen reader drives it."""
import subprocess


def set_assistive_technology(desktop, on):
    """Sets the bus's org.a11y.Status flags IsEnabled and ScreenReaderEnabled as a screen reader does when
    it starts (on) or ends; the first call starts the bus, which then stays."""
    for flag in ("IsEnabled", "ScreenReaderEnabled"):
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", f"string:{flag}",
                        f"variant:boolean:{'true' if on else 'false'}"],
                       env=desktop.env, check=True, capture_output=True, timeout=30)


def publish_bus_address(desktop):
    """Asks the bus for its address, as a desktop's applications do when they start: the bus then also
    publishes it on the X display (AT_SPI_BUS), where toolkits find it whether or not a screen reader is on."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.a11y.Bus.GetAddress"], env=desktop.env, check=True, capture_output=True, timeout=30)
