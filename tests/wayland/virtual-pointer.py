#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
"""A mouse for a headless wlroots compositor (sway), which has none: a
virtual pointer (wlr-virtual-pointer-unstable-v1), made over the Wayland
socket with nothing but the standard library and held for SECONDS. While
it is held, the seat has a pointer, the programs bind theirs, and sway's
own "seat - cursor" commands move and click it.

  virtual-pointer.py SECONDS"""

import os
import socket
import struct
import sys
import time

class Connection:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload)

    def events(self):
        """Reads what the compositor has sent until a wl_callback is done."""
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        while True:
            while len(self.buffer) < 8:
                chunk = self.sock.recv(4096)
                if not chunk:
                    raise SystemExit("virtual-pointer: the compositor closed the connection")
                self.buffer += chunk
            obj, word = struct.unpack("<II", self.buffer[:8])
            size = word >> 16
            while len(self.buffer) < size:
                self.buffer += self.sock.recv(4096)
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if obj == 1 and word & 0xFFFF == 0:  # wl_display.error
                raise SystemExit("virtual-pointer: protocol error " + repr(body))
            if obj == callback:
                return
            yield obj, word & 0xFFFF, body


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def main(argv):
    seconds = float(argv[1])
    wl = Connection()
    registry = wl.new_id()
    wl.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    manager = None
    for obj, opcode, body in wl.events():
        if obj == registry and opcode == 0:  # wl_registry.global
            name, length = struct.unpack("<II", body[:8])
            interface = body[8:8 + length - 1].decode()
            if interface == "zwlr_virtual_pointer_manager_v1":
                manager = wl.new_id()
                wl.send(registry, 0, struct.pack("<I", name) + string(interface) + struct.pack("<II", 1, manager))
    if manager is None:
        raise SystemExit("virtual-pointer: the compositor offers no virtual pointer")
    pointer = wl.new_id()
    wl.send(manager, 0, struct.pack("<II", 0, pointer))  # create_virtual_pointer(default seat)
    list(wl.events())
    time.sleep(seconds)


if __name__ == "__main__":
    main(sys.argv)
