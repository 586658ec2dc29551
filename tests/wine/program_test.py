#!/usr/bin/env python3
"""The Windows programs as a Windows user's system sees them before running them: an application
manifest (no elevation, the supported versions, DPI awareness), version information, headers that
claim the oldest Windows the imports allow, and no symbols or debug information."""

import argparse
import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from pe_resources import read_header, read_imports, read_resources  # noqa: E402

ARGS = None
RT_VERSION, RT_MANIFEST = 16, 24
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
VISTA, WINDOWS_10 = "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
# Functions that appeared with a later Windows than NT 4, and the version that brought them.
INTRODUCED = {"GetTickCount64": (6, 0), "InitOnceExecuteOnce": (6, 0), "GetDpiForWindow": (10, 0),
              "SetProcessDpiAwarenessContext": (10, 0), "GetSystemTimePreciseAsFileTime": (6, 2)}


def version_strings(block):
    """The fixed file version and the string table of a VS_VERSIONINFO resource."""
    def node(offset):
        length, value_length, is_text = struct.unpack_from("<HHH", block, offset)
        end = block.index(b"\0\0", offset + 6)
        end += (end - offset) % 2  # the key is UTF-16: its terminator starts on an even offset
        key = block[offset + 6:end].decode("utf-16-le")
        value = (end + 2 + 3) & ~3
        children = (value + value_length * (2 if is_text else 1) + 3) & ~3
        return key, length, value, value_length, is_text, children

    key, length, value, _, _, children = node(0)
    assert key == "VS_VERSION_INFO", key
    signature, _, ms, ls = struct.unpack_from("<IIII", block, value)
    assert signature == 0xFEEF04BD, hex(signature)
    fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}

    def walk(offset, end):
        while offset < end:
            key, length, value, value_length, is_text, children = node(offset)
            if is_text and value_length:
                strings[key] = block[value:value + 2 * value_length].decode("utf-16-le").rstrip("\0")
            elif length > children - offset:
                walk(children, offset + length)
            offset = (offset + length + 3) & ~3
    walk(children, length)
    return fixed, strings


class WindowsProgram(unittest.TestCase):
    def each_program(self, check):
        for exe in ARGS.exe:
            with self.subTest(program=os.path.basename(exe)):
                check(exe)

    def test_the_manifest_asks_no_elevation_names_the_versions_and_declares_dpi_awareness(self):
        def check(exe):
            resources = read_resources(exe)
            manifests = [data for (kind, ident, _), data in resources.items() if kind == RT_MANIFEST and ident == 1]
            self.assertEqual(len(manifests), 1, "no application manifest")
            root = ET.fromstring(manifests[0])
            levels = [e.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
            self.assertEqual(levels, ["asInvoker"])
            systems = {e.get("Id") for e in root.iter(COMPATIBILITY + "supportedOS")}
            self.assertTrue({VISTA, WINDOWS_10} <= systems, systems)
            self.assertEqual([e.text for e in root.iter(WINDOWS_SETTINGS + "dpiAware")], ["true"])
        self.each_program(check)

    def test_the_version_information_names_the_program_and_its_version(self):
        def check(exe):
            blocks = [data for (kind, _, _), data in read_resources(exe).items() if kind == RT_VERSION]
            self.assertEqual(len(blocks), 1, "no version information")
            fixed, strings = version_strings(blocks[0])
            self.assertEqual(fixed, tuple(map(int, ARGS.version.split("."))) + (0,))
            self.assertEqual(strings.get("OriginalFilename"), os.path.basename(exe))
            self.assertEqual(strings.get("FileVersion"), ARGS.version)
            self.assertTrue(strings.get("FileDescription"))
        self.each_program(check)

    def test_the_headers_claim_the_oldest_windows_the_imports_allow(self):
        def check(exe):
            header = read_header(exe)
            imported = set().union(*read_imports(exe).values())
            needed = max([INTRODUCED[f] for f in imported & INTRODUCED.keys()], default=(4, 0))
            self.assertEqual(header["subsystem_version"], needed, sorted(imported & INTRODUCED.keys()))
            self.assertEqual(header["os_version"], needed)
        self.each_program(check)

    def test_release_programs_carry_no_symbols_or_debug_information(self):
        def check(exe):
            header = read_header(exe)
            self.assertEqual((header["symbols"], header["symbol_table"]), (0, 0))
            self.assertEqual([s for s in header["sections"] if s.startswith(".debug")], [])
        self.each_program(check)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", action="append", required=True, help="a program of the Windows build")
    parser.add_argument("--version", required=True, help="the project's version, as x.y.z")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
