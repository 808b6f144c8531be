# SPDX-License-Identifier: MIT
"""A pointer device for a wlroots compositor (sway), through its virtual-pointer protocol
(zwlr_virtual_pointer_manager_v1): the compositor adds it to its seat as it would a mouse, and its
moves and clicks reach the clients as any mouse's do. Speaks the Wayland wire protocol itself."""
import socket
import struct
import time

BTN_LEFT = 0x110
BTN_RIGHT = 0x111
BTN_MIDDLE = 0x112


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class VirtualPointer:
    DISPLAY = 1

    def __init__(self, socket_path, width, height):
        self.width, self.height = width, height
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(str(socket_path))
        self.sock.settimeout(10)
        self.next_id = 2
        self.buffer = b""
        self.globals = {}
        self.registry = self._new_id()
        self._send(self.DISPLAY, 1, struct.pack("<I", self.registry))  # wl_display.get_registry
        self._roundtrip()
        manager = next((name for name, (interface, _) in self.globals.items()
                        if interface == "zwlr_virtual_pointer_manager_v1"), None)
        assert manager is not None, "the compositor offers no virtual pointer"
        self.manager = self._new_id()
        self._send(self.registry, 0, struct.pack("<I", manager) + _string("zwlr_virtual_pointer_manager_v1") +
                   struct.pack("<II", 1, self.manager))  # wl_registry.bind
        self.pointer = self._new_id()
        self._send(self.manager, 0, struct.pack("<II", 0, self.pointer))  # create_virtual_pointer(seat: none)
        self._roundtrip()

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(args)) << 16 | opcode) + args)

    def _roundtrip(self):
        callback = self._new_id()
        self._send(self.DISPLAY, 0, struct.pack("<I", callback))  # wl_display.sync
        while True:
            obj, opcode, args = self._event()
            if obj == self.registry and opcode == 0:  # global
                name, = struct.unpack_from("<I", args)
                length, = struct.unpack_from("<I", args, 4)
                interface = args[8:8 + length - 1].decode()
                version, = struct.unpack_from("<I", args, 8 + length + (-length % 4))
                self.globals[name] = (interface, version)
            elif obj == self.DISPLAY and opcode == 0:  # error
                raise RuntimeError(f"Wayland error: {args!r}")
            elif obj == callback and opcode == 0:  # done
                return

    def _event(self):
        while len(self.buffer) < 8 or len(self.buffer) < struct.unpack_from("<I", self.buffer, 4)[0] >> 16:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += chunk
        obj, word = struct.unpack_from("<II", self.buffer)
        size = word >> 16
        args, self.buffer = self.buffer[8:size], self.buffer[size:]
        return obj, word & 0xffff, args

    @staticmethod
    def _now():
        return int(time.monotonic() * 1000) & 0xffffffff

    def move_to(self, x, y):
        self._send(self.pointer, 1, struct.pack("<IIIII", self._now(), x, y, self.width, self.height))
        self._send(self.pointer, 4)  # frame
        self._roundtrip()

    def click(self, x, y, button=BTN_LEFT):
        """A press and a release of button at (x, y) in the compositor's layout."""
        self.move_to(x, y)
        time.sleep(0.1)
        for state in (1, 0):
            self._send(self.pointer, 2, struct.pack("<III", self._now(), button, state))
            self._send(self.pointer, 4)
            self._roundtrip()
            time.sleep(0.05)

    def close(self):
        self._send(self.pointer, 8)  # destroy
        self._roundtrip()
        self.sock.close()
