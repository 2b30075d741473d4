#!/usr/bin/env python3
"""Reads and writes the shared block by its byte layout alone, as a companion
program built elsewhere would, and checks that `veridon-scan state` and it
understand each other.

Layout: an unsigned 32-bit entry count, then entries of 1,548 bytes: lock word,
changed flag, type name and value name (a length byte and up to 255 single-byte
characters in 256 bytes each), a signed 32-bit data length, 1,024 data bytes.
Everything little-endian; at most 99 entries are created.

usage: shared_block_layout.py VERIDON_SCAN
"""

import mmap
import os
import struct
import subprocess
import sys
import threading
import time
import unittest

SIZE = 154804
ENTRY = 1548
TYPE_AT, NAME_AT, LENGTH_AT, DATA_AT = 8, 264, 520, 524

SCAN = None


def entry_offset(index):
    return 4 + ENTRY * index


def short_string(raw):
    return bytes(raw[1 : 1 + raw[0]])


class Block:
    """The block as another program maps it."""

    def __init__(self, name, create=False, mode=0o600):
        self.path = "/dev/shm/" + name.lstrip("/")
        flags = os.O_RDWR | (os.O_CREAT | os.O_EXCL if create else 0)
        fd = os.open(self.path, flags, mode)
        try:
            if create:
                os.fchmod(fd, mode)
                os.ftruncate(fd, SIZE)
            self.map = mmap.mmap(fd, SIZE)
        finally:
            os.close(fd)

    def close(self):
        self.map.close()

    def count(self):
        return struct.unpack_from("<I", self.map, 0)[0]

    def entries(self):
        found = []
        for i in range(min(self.count(), 100)):
            at = entry_offset(i)
            lock, changed = struct.unpack_from("<Ii", self.map, at)
            type_name = short_string(self.map[at + TYPE_AT : at + NAME_AT])
            value_name = short_string(self.map[at + NAME_AT : at + LENGTH_AT])
            length = struct.unpack_from("<i", self.map, at + LENGTH_AT)[0]
            data = bytes(self.map[at + DATA_AT : at + DATA_AT + 1024])
            found.append((i, lock, changed, type_name, value_name, length, data))
        return found

    def find(self, type_name, value_name):
        for e in self.entries():
            if e[3] == type_name and e[4] == value_name:
                return e
        return None

    def value(self, type_name, value_name):
        e = self.find(type_name, value_name)
        if e is None:
            return None
        data = e[6]
        if type_name == b"string":
            text = data.decode("utf-16-le", errors="replace")
            return text.split("\0", 1)[0]
        if type_name == b"integer":
            return struct.unpack_from("<i", data, 0)[0]
        return data[0] != 0

    def write(self, type_name, value_name, payload):
        e = self.find(type_name, value_name)
        if e is None:
            index = self.count()
            assert index < 99
            at = entry_offset(index)
            self.map[at + TYPE_AT : at + TYPE_AT + 1 + len(type_name)] = (
                bytes([len(type_name)]) + type_name
            )
            self.map[at + NAME_AT : at + NAME_AT + 1 + len(value_name)] = (
                bytes([len(value_name)]) + value_name
            )
            struct.pack_into("<I", self.map, 0, index + 1)
        else:
            index = e[0]
        at = entry_offset(index)
        payload = payload[:1024]
        struct.pack_into("<i", self.map, at + LENGTH_AT, len(payload))
        self.map[at + DATA_AT : at + DATA_AT + len(payload)] = payload
        struct.pack_into("<i", self.map, at + 4, 1)

    def set_lock(self, index, value):
        struct.pack_into("<I", self.map, entry_offset(index), value)


def encode_string(text):
    return (text + "\0").encode("utf-16-le")


def scan(name, *words, **kw):
    return subprocess.run(
        [SCAN, "state", "--object", name, *words],
        capture_output=True,
        text=True,
        encoding="utf-8",
        timeout=30,
        **kw,
    )


class SharedBlockLayout(unittest.TestCase):
    def setUp(self):
        self.name = "/veridonLayoutTest-%d-%s" % (os.getpid(), self.id().rsplit(".", 1)[-1])
        self.addCleanup(self.remove)

    def remove(self):
        try:
            os.unlink("/dev/shm/" + self.name.lstrip("/"))
        except FileNotFoundError:
            pass

    def set(self, *words):
        done = scan(self.name, "set", *words)
        self.assertEqual(done.returncode, 0, done.stderr)

    def get(self, *words):
        return scan(self.name, "get", *words)

    def test_what_the_program_writes_reads_back_by_layout(self):
        self.set("string", "maintotray_inform", "setting_changed")
        self.set("integer", "counter", "-123456")
        self.set("boolean", "orvel_running", "true")
        self.set("boolean", "orvel_scanning", "0")
        self.set("string", "accents", "h\u00e9llo \u20ac \u4e2d")
        block = Block(self.name)
        self.addCleanup(block.close)
        self.assertEqual(os.stat(block.path).st_size, SIZE)
        self.assertEqual(os.stat(block.path).st_mode & 0o777, 0o600)
        self.assertEqual(block.count(), 5)
        e = block.entries()
        self.assertEqual(
            [(x[3], x[4]) for x in e],
            [
                (b"string", b"maintotray_inform"),
                (b"integer", b"counter"),
                (b"boolean", b"orvel_running"),
                (b"boolean", b"orvel_scanning"),
                (b"string", b"accents"),
            ],
        )
        for x in e:
            self.assertEqual(x[1], 0, "lock left held")
            self.assertEqual(x[2], 1, "changed flag not set")
        self.assertEqual(e[0][5], 2 * len("setting_changed") + 2)
        self.assertEqual(e[0][6][: e[0][5]], encode_string("setting_changed"))
        self.assertEqual((e[1][5], e[1][6][:4]), (4, struct.pack("<i", -123456)))
        self.assertEqual((e[2][5], e[2][6][:4]), (4, b"\x01\0\0\0"))
        self.assertEqual((e[3][5], e[3][6][:4]), (4, b"\0\0\0\0"))
        self.assertEqual(block.value(b"string", b"accents"), "h\u00e9llo \u20ac \u4e2d")
        # Nothing beyond the last entry was touched.
        self.assertEqual(bytes(block.map[entry_offset(5) :]), bytes(SIZE - entry_offset(5)))

    def test_what_another_program_writes_is_read(self):
        self.set("string", "maintotray_inform", "main_run")  # the program makes the block
        block = Block(self.name)
        self.addCleanup(block.close)
        block.write(b"string", b"traytomain_inform", encode_string("scan_computer \u00fc"))
        block.write(b"integer", b"number", struct.pack("<i", -7))
        # Any non-zero first byte is true; the padding is not looked at.
        block.write(b"boolean", b"updater_finish", b"\x05\xff\xff\xff")
        # Names are single-byte text: 0x80 is the euro sign.
        block.write(b"string", b"caf\xe9\x80", encode_string("x"))
        self.assertEqual(self.get("string", "traytomain_inform").stdout, "scan_computer \u00fc\n")
        self.assertEqual(self.get("integer", "number").stdout, "-7\n")
        self.assertEqual(self.get("boolean", "updater_finish").stdout, "true\n")
        self.assertEqual(self.get("string", "caf\u00e9\u20ac").stdout, "x\n")
        # The type belongs to the name: an integer of that name does not exist.
        self.assertEqual(self.get("integer", "traytomain_inform").returncode, 1)
        # The program rewrites the entry another program made, in place.
        self.set("string", "traytomain_inform", "show_setting")
        self.assertEqual(block.count(), 5)
        self.assertEqual(block.value(b"string", b"traytomain_inform"), "show_setting")

    def test_a_block_another_program_created_first(self):
        block = Block(self.name, create=True)
        self.addCleanup(block.close)
        block.write(b"boolean", b"orvel_running", b"\x01\0\0\0")
        self.set("integer", "later", "42")
        self.assertEqual(self.get("boolean", "orvel_running").stdout, "true\n")
        self.assertEqual(block.count(), 2)
        self.assertEqual(block.value(b"integer", b"later"), 42)

    def test_texts_at_the_edge_of_the_data_area(self):
        self.set("string", "s511", "a" * 510 + "Z")
        self.set("string", "s600", "b" * 600)
        block = Block(self.name)
        self.addCleanup(block.close)
        e511 = block.find(b"string", b"s511")
        self.assertEqual(e511[5], 1024)
        self.assertEqual(e511[6][-4:], b"Z\0\0\0")
        e600 = block.find(b"string", b"s600")
        self.assertEqual(e600[5], 1024)
        self.assertEqual(e600[6], ("b" * 512).encode("utf-16-le"))
        self.assertEqual(self.get("string", "s511").stdout, "a" * 510 + "Z\n")
        # Another program's text without a zero in the area ends with the area.
        block.write(b"string", b"unended", ("c" * 600).encode("utf-16-le"))
        self.assertEqual(self.get("string", "unended").stdout, "c" * 512 + "\n")
        # A stored length beyond the area is not followed.
        at = entry_offset(block.find(b"string", b"unended")[0])
        struct.pack_into("<i", block.map, at + LENGTH_AT, 0x7FFFFFFF)
        self.assertEqual(self.get("string", "unended").stdout, "c" * 512 + "\n")

    def test_long_names_are_cut_to_255_bytes(self):
        self.set("integer", "n" * 300, "5")
        block = Block(self.name)
        self.addCleanup(block.close)
        e = block.entries()[0]
        self.assertEqual(e[4], b"n" * 255)
        self.assertEqual(block.map[entry_offset(0) + NAME_AT], 255)

    def test_the_99th_entry_is_the_last(self):
        self.set("integer", "first", "0")
        block = Block(self.name)
        self.addCleanup(block.close)
        for i in range(1, 99):
            block.write(b"integer", b"fill%d" % i, struct.pack("<i", i))
        self.assertEqual(block.count(), 99)
        refused = scan(self.name, "set", "integer", "one-more", "1")
        self.assertEqual(refused.returncode, 2)
        self.assertEqual(block.count(), 99)
        self.assertEqual(bytes(block.map[entry_offset(99) : SIZE]), bytes(SIZE - entry_offset(99)))
        self.set("integer", "fill98", "-1")  # an existing name is still written
        self.assertEqual(block.value(b"integer", b"fill98"), -1)

    def test_a_held_lock_holds_the_writer(self):
        self.set("string", "value", "before")
        block = Block(self.name)
        self.addCleanup(block.close)
        block.set_lock(0, 1)
        writer = subprocess.Popen(
            [SCAN, "state", "--object", self.name, "set", "string", "value", "after"]
        )
        time.sleep(0.5)
        self.assertIsNone(writer.poll(), "wrote through a held lock")
        self.assertEqual(block.value(b"string", b"value"), "before")
        block.set_lock(0, 0)
        self.assertEqual(writer.wait(timeout=10), 0)
        self.assertEqual(block.value(b"string", b"value"), "after")
        self.assertEqual(block.entries()[0][1], 0)

    def test_a_watcher_sees_another_programs_writes_and_clears_the_flag(self):
        self.set("string", "traytomain_inform", "Nothing but clear the data")
        block = Block(self.name)
        self.addCleanup(block.close)
        watcher = subprocess.Popen(
            [SCAN, "state", "--object", self.name, "watch", "string", "traytomain_inform"],
            stdout=subprocess.PIPE,
            text=True,
        )
        self.addCleanup(watcher.stdout.close)
        self.addCleanup(watcher.kill)
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(watcher.stdout), daemon=True)
        reader.start()
        # The flag set by the write before the watch began is taken first.
        deadline = time.time() + 10
        while block.entries()[0][2] != 0 and time.time() < deadline:
            time.sleep(0.01)
        for text in ("scan_computer", "show_main_window"):
            block.write(b"string", b"traytomain_inform", encode_string(text))
            deadline = time.time() + 10
            while block.entries()[0][2] != 0 and time.time() < deadline:
                time.sleep(0.01)
            self.assertEqual(block.entries()[0][2], 0, "watcher left the changed flag set")
        watcher.terminate()
        watcher.wait(timeout=10)
        reader.join(timeout=10)
        self.assertEqual(lines[-2:], ["scan_computer\n", "show_main_window\n"])

    def test_a_block_open_to_others_is_refused(self):
        block = Block(self.name, create=True, mode=0o666)
        self.addCleanup(block.close)
        done = self.get("string", "anything")
        self.assertEqual(done.returncode, 2)
        self.assertIn("Open fail!status:=13", done.stderr)
        self.assertEqual(block.count(), 0)


if __name__ == "__main__":
    SCAN = sys.argv.pop(1)
    unittest.main(verbosity=1)
