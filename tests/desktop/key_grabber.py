# SPDX-License-Identifier: MIT
"""Another program that holds Ctrl+Alt+Q: grabs it on the root window of $DISPLAY, prints "ready" once
the X server has granted the grab, then "pressed" for each press, until it is killed. When another
client holds the key already it prints "refused" and ends with status 1."""
import os
import sys

from Xlib import X, XK, display, error


def main():
    conn = display.Display(os.environ["DISPLAY"])
    root = conn.screen().root
    keycode = conn.keysym_to_keycode(XK.string_to_keysym("q"))
    refusal = error.CatchError(error.BadAccess)
    root.grab_key(keycode, X.ControlMask | X.Mod1Mask, True, X.GrabModeAsync, X.GrabModeAsync, onerror=refusal)
    conn.sync()  # the X server has answered the grab by now
    if refusal.get_error():
        print("refused", flush=True)
        return 1
    print("ready", flush=True)
    while True:
        event = conn.next_event()
        if event.type == X.KeyPress:
            print("pressed", flush=True)


if __name__ == "__main__":
    sys.exit(main())
