"""A display that lies about its setup block: it stands between the program and a real X server,
passes the program's opening to the server, hands the program the server's setup block with one
of its counts made larger than what the block holds, and from then on relays every byte both
ways. Everything but the one count is the real server's, so a program that trusts the count gets
as far as it would on the real display.

It claims a display number as X servers do (the /tmp/.X<n>-lock file, made exclusively) and
listens on the abstract socket "/tmp/.X11-unix/X<n>", where xcb looks first, so no file is left
in the shared socket folder."""

import os
import select
import socket
import struct
import threading

LIES = ("vendor", "formats", "screens", "depths", "visuals")


def _padded(n):
    return (n + 3) // 4 * 4


def told_larger(block, lie):
    """The setup block with the count `lie` (one of LIES) of its first list of that kind made
    larger than the block holds; None leaves it whole."""
    block = bytearray(block)
    if lie is None:
        return bytes(block)
    vendor_len = struct.unpack_from("<H", block, 24)[0]
    formats = block[29]
    screen = 40 + _padded(vendor_len) + 8 * formats
    if lie == "vendor":
        struct.pack_into("<H", block, 24, 65535)
    elif lie == "formats":
        block[29] = 255
    elif lie == "screens":
        block[28] = 255
    elif lie == "depths":
        block[screen + 39] = 255
    elif lie == "visuals":
        depth = screen + 40
        struct.pack_into("<H", block, depth + 2, 65535)
    return bytes(block)


def _read(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise OSError("hung up")
        data += chunk
    return data


class LyingDisplay:
    """Relays the clients of its own display to `real` (":N"), lying about the setup block as
    `lie` says. Use as a context manager; `display` is the name to connect to."""

    def __init__(self, real, lie, numbers=range(300, 400), record=None):
        self.real = int(real.lstrip(":"))
        self.lie = lie
        self.record = record  # a file that gets every byte the server sends, the block as told
        self.sock = None
        for n in numbers:
            lock = f"/tmp/.X{n}-lock"
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(fd, f"{os.getpid():10d}\n".encode())
            os.close(fd)
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                sock.bind(f"\0/tmp/.X11-unix/X{n}")
            except OSError:
                sock.close()
                os.unlink(lock)
                continue
            self.sock, self.lock, self.display = sock, lock, f":{n}"
            break
        if self.sock is None:
            raise RuntimeError("no free display number for the lying display")
        self.sock.listen(4)
        self.relays = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while True:
            try:
                client, _ = self.sock.accept()
            except OSError:
                return
            relay = threading.Thread(target=self._relay, args=(client,), daemon=True)
            relay.start()
            self.relays.append(relay)

    def _relay(self, client):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        with client, server:
            try:
                server.connect(f"/tmp/.X11-unix/X{self.real}")
                # The opening: byte order, version, and the authorisation's name and data.
                opening = _read(client, 12)
                name_len, data_len = struct.unpack("<HH", opening[6:10])
                server.sendall(opening + _read(client, _padded(name_len) + _padded(data_len)))
                header = _read(server, 8)
                block = header + _read(server, 4 * struct.unpack_from("<H", header, 6)[0])
                told = told_larger(block, self.lie) if block[0] == 1 else block
                client.sendall(told)
                self._note(told)
                ends = [client, server]
                while True:
                    ready = select.select(ends, [], [], 30)[0]
                    if not ready:
                        return
                    for end in ready:
                        data = end.recv(65536)
                        if not data:
                            return
                        (server if end is client else client).sendall(data)
                        if end is server:
                            self._note(data)
            except OSError:
                return

    def _note(self, data):
        if self.record is not None:
            self.record.write(data)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.sock.shutdown(socket.SHUT_RDWR)
        self.sock.close()
        self.thread.join(5)
        for relay in self.relays:
            relay.join(5)
        os.unlink(self.lock)
