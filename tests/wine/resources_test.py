#!/usr/bin/env python3
"""The notice's resources are the same bytes on both platforms: the dialog template and the banner
that Windows' resource compiler put into notice.exe are those the Linux build carries (compiled
from the same script by tools/resource_compiler.py), language ids included."""

import argparse
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
from pe_resources import read_resources  # noqa: E402
import resource_compiler  # noqa: E402

ARGS = None
RT_BITMAP, RT_DIALOG = 2, 5


class SameResources(unittest.TestCase):
    def test_template_and_banner_match_the_linux_build(self):
        in_exe = read_resources(ARGS.exe)
        script = os.path.join(ROOT, "resources", "notice.rc")
        files = resource_compiler.Files(script, [ARGS.banner_dir, ROOT])
        linux = {(kind, ident, language): bytes(data)
                 for kind, ident, language, data in resource_compiler.compile_script(script, files)}
        self.assertEqual(sorted(linux), [(RT_BITMAP, 139, 0), (RT_DIALOG, 102, 1033)])
        for key, data in linux.items():
            with self.subTest(resource=key):
                self.assertIn(key, in_exe)
                self.assertEqual(in_exe[key].hex(), data.hex())


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="the Windows build's notice.exe")
    parser.add_argument("--banner-dir", required=True, help="where the build drew banner.bmp")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
