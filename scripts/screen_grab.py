#!/usr/bin/env python3
"""Saves the screen of a program shown on Qt's VNC platform as PNGs, cropped to its windows.

    screen_grab.py PORT PID STEP...

Connects to 127.0.0.1:PORT (retrying while process PID starts the program) and takes the steps
in turn. A step "OUT.png" reads full frames until two in a row are the same and writes the
windows: the part that differs from the empty screen's black. A step "key:NAME" presses a key
(a keysym name such as Return, Escape, Down, Tab, or a letter; "alt+e" holds Alt) and waits for
the screen to change; a step "click:X,Y" clicks the left button at that point of the screen (not
of a cropped picture) and waits the same way.
"""
import os
import socket
import struct
import sys
import time
import zlib


def connect(port, pid):
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=30)
        except OSError:
            if not os.path.exists("/proc/%d" % pid):
                raise SystemExit("the program ended before it showed its window")
            time.sleep(0.2)


class Screen:
    def __init__(self, sock):
        self.sock = sock
        version = self.recv(12)
        if not version.startswith(b"RFB "):
            raise SystemExit("not a VNC server: %r" % version)
        if version >= b"RFB 003.008\n":
            sock.sendall(b"RFB 003.008\n")
            count = self.recv(1)[0]
            if count == 0 or 1 not in self.recv(count):
                raise SystemExit("VNC server wants a password")
            sock.sendall(b"\x01")  # no security
            if struct.unpack(">I", self.recv(4))[0] != 0:
                raise SystemExit("VNC security handshake failed")
        else:
            # Version 3.3 (Qt's server): the server names the security type.
            sock.sendall(b"RFB 003.003\n")
            if struct.unpack(">I", self.recv(4))[0] != 1:
                raise SystemExit("VNC server wants a password")
        sock.sendall(b"\x01")  # shared
        self.width, self.height = struct.unpack(">HH", self.recv(4))
        self.recv(16)  # the server's pixel format, replaced below
        self.recv(struct.unpack(">I", self.recv(4))[0])  # desktop name
        # 32 bits a pixel, little-endian, true colour, red in bits 16-23, blue in bits 0-7.
        sock.sendall(struct.pack(">BxxxBBBBHHHBBBxxx", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
        sock.sendall(struct.pack(">BxHi", 2, 1, 0))  # raw encoding only
        self.pixels = bytearray(self.width * self.height * 4)

    def recv(self, n):
        data = bytearray()
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise SystemExit("VNC server closed the connection")
            data += chunk
        return bytes(data)

    def frame(self):
        self.sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, self.width, self.height))
        while True:
            kind = self.recv(1)[0]
            if kind == 0:  # framebuffer update
                self.recv(1)
                (rects,) = struct.unpack(">H", self.recv(2))
                for _ in range(rects):
                    x, y, w, h, encoding = struct.unpack(">HHHHi", self.recv(12))
                    if encoding != 0:
                        raise SystemExit("unexpected VNC encoding %d" % encoding)
                    data = self.recv(w * h * 4)
                    for row in range(h):
                        start = ((y + row) * self.width + x) * 4
                        self.pixels[start:start + w * 4] = data[row * w * 4:(row + 1) * w * 4]
                return bytes(self.pixels)
            if kind == 1:  # colour map entries
                self.recv(3)
                (n,) = struct.unpack(">H", self.recv(2))
                self.recv(6 * n)
            elif kind == 2:  # bell
                pass
            elif kind == 3:  # cut text
                self.recv(3)
                self.recv(struct.unpack(">I", self.recv(4))[0])
            else:
                raise SystemExit("unexpected VNC message %d" % kind)


def write_png(path, width, height, rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\x00" + row for row in rgb_rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


EMPTY = bytes(3)  # the VNC screen is black where no window is

KEYSYMS = {"Return": 0xff0d, "Escape": 0xff1b, "Tab": 0xff09, "Down": 0xff54, "Up": 0xff52,
           "Left": 0xff51, "Right": 0xff53, "space": 0x20, "alt": 0xffe9, "ctrl": 0xffe3,
           "shift": 0xffe1}


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1:
        return ord(name)
    raise SystemExit("unknown key %r" % name)


def settled(screen, different_from=None):
    """The frame once two in a row are the same (and, when given, not `different_from`)."""
    previous = None
    deadline = time.monotonic() + 120
    while True:
        time.sleep(1)
        frame = screen.frame()
        shown = any(frame[i:i + 3] != EMPTY for i in range(0, len(frame), 4 * 997))
        if frame == previous and shown and frame != different_from:
            return frame
        if time.monotonic() > deadline:
            raise SystemExit("the screen did not settle")
        previous = frame


def press(screen, chord):
    """Presses the keys of a chord ("alt+e") together, then lets them go."""
    keys = [keysym(k) for k in chord.split("+")]
    for k in keys:
        screen.sock.sendall(struct.pack(">BBxxI", 4, 1, k))
    for k in reversed(keys):
        screen.sock.sendall(struct.pack(">BBxxI", 4, 0, k))


def click(screen, x, y):
    """Moves the pointer to the point, presses the left button there and lets it go."""
    for mask in (0, 1, 0):
        screen.sock.sendall(struct.pack(">BBHH", 5, mask, x, y))


def main():
    port, pid, steps = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    screen = Screen(connect(port, pid))
    frame = None
    for step in steps:
        if step.startswith("key:"):
            before = frame if frame is not None else settled(screen)
            press(screen, step[4:])
            frame = settled(screen, different_from=before)
        elif step.startswith("click:"):
            # No wait for a still screen first: a click may have to land while a count runs.
            before = frame if frame is not None else screen.frame()
            x, y = (int(v) for v in step[6:].split(","))
            click(screen, x, y)
            frame = settled(screen, different_from=before)
        else:
            frame = settled(screen) if frame is None else frame
            save(screen, frame, step)
            frame = None


def save(screen, frame, out):
    width, height = screen.width, screen.height
    empty = EMPTY

    def pixel(x, y):
        i = (y * width + x) * 4
        return frame[i:i + 3]  # blue, green, red; the fourth byte is padding

    # The window's columns and rows are those with more than one lit pixel: the screen may
    # draw a one-pixel line along its own top edge.
    xs = [x for x in range(width) if sum(pixel(x, y) != empty for y in range(height)) > 1]
    ys = [y for y in range(height) if sum(pixel(x, y) != empty for x in xs) > 1]
    left, right, top, bottom = xs[0], xs[-1] + 1, ys[0], ys[-1] + 1
    rows = []
    for y in range(top, bottom):
        row = bytearray()
        for x in range(left, right):
            b, g, r = pixel(x, y)
            row += bytes((r, g, b))
        rows.append(bytes(row))
    write_png(out, right - left, bottom - top, rows)
    print("%s: %dx%d" % (out, right - left, bottom - top))


if __name__ == "__main__":
    main()
