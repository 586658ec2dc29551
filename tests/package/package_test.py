#!/usr/bin/env python3
"""The Debian package of a build: CPack makes it from the install rules, and this checks what a
person installing it gets. The package holds the programs, the manual page and the face's
licence under /usr; it depends on a package for every shared library the programs load (read
off the programs, not listed by hand) and on no development package; its manual page reads
without warnings; and the notice it installs shows its window and ends, run from where the
package puts it."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None  # filled in by main()

PROGRAMS = ("notice", "notice-snapshot", "label-gallery")


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def package_of(path):
    """The installed package that ships a file, whether dpkg lists it under /lib or /usr/lib."""
    candidates = [path] + ([f"/usr{path}"] if not path.startswith("/usr/") else [path[len("/usr"):]])
    for candidate in candidates:
        found = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    raise AssertionError(f"no installed package ships {path}")


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="notice-package-")
        run("cpack", "-G", "DEB", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
            "-B", cls.scratch, cwd=ARGS.build)
        debs = [f for f in os.listdir(cls.scratch) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError(f"cpack made {debs}")
        cls.deb = os.path.join(cls.scratch, debs[0])
        cls.root = os.path.join(cls.scratch, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).strip()

    def depends(self):
        # "libc6 (>= 2.34), libxcb1 (>= 1.8), ..." -> {"libc6", "libxcb1", ...}
        return {re.match(r"[a-z0-9.+-]+", part.strip()).group(0)
                for alternatives in self.field("Depends").split(",") for part in alternatives.split("|")}

    def test_it_holds_the_programs_the_manual_and_the_licence(self):
        files = set()
        for line in run("dpkg-deb", "-c", self.deb).splitlines():
            path = line.split()[5].lstrip(".")
            if not path.endswith("/"):
                files.add(path)
        expected = {f"/usr/bin/{p}" for p in PROGRAMS} | {
            "/usr/share/man/man1/notice.1.gz", "/usr/share/doc/notice/LiberationSans-COPYRIGHT"}
        self.assertEqual(files, expected)
        self.assertEqual(self.field("Package"), "notice")
        self.assertEqual(self.field("Architecture"), run("dpkg", "--print-architecture").strip())
        for program in PROGRAMS:
            with self.subTest(program=program):
                self.assertTrue(os.access(os.path.join(self.root, "usr/bin", program), os.X_OK))

    def test_it_depends_on_the_package_of_every_library_the_programs_load(self):
        depends = self.depends()
        self.assertFalse({d for d in depends if d.endswith("-dev")}, "no development package")
        for program in PROGRAMS:
            path = os.path.join(self.root, "usr/bin", program)
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", run("readelf", "-d", path))
            # Where the loader finds each library on this system (the needed ones' own needs are
            # their packages' business).
            listing = run("ldd", path)
            loaded = dict(re.findall(r"^\s*(\S+) => (/\S+)", listing, re.MULTILINE))
            loaded.update((os.path.basename(p), p) for p in re.findall(r"^\s*(/\S+) \(", listing, re.MULTILINE))
            if program != "notice-snapshot":  # the snapshot tool draws without a display
                self.assertIn("libxcb.so.1", needed)
            for soname in needed:
                with self.subTest(program=program, library=soname):
                    self.assertIn(package_of(loaded[soname]), depends)

    def test_the_manual_page_reads_without_warnings(self):
        page = os.path.join(self.root, "usr/share/man/man1/notice.1.gz")
        text = subprocess.run(f"gzip -dc '{page}' | groff -man -ww -z -Tutf8", shell=True,
                              capture_output=True, text=True, check=True)
        self.assertEqual(text.stderr, "")
        rendered = run("sh", "-c", f"gzip -dc '{page}' | groff -man -Tutf8 -P-c")
        self.assertIn("notice - show a modal warning dialog", rendered.replace("\u2010", "-"))

    def test_the_installed_notice_shows_its_window_and_ends(self):
        program = os.path.join(self.root, "usr/bin/notice")
        tests = ["-k", "test_pixels_are_what_the_program_presented", "-k", "test_each_way_of_closing_ends_the_process"]
        result = subprocess.run([sys.executable, ARGS.e2e, "--program", program, "--probe", ARGS.probe] + tests,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr[-4000:])
        self.assertRegex(result.stderr, r"Ran 2 tests")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the CMake build folder to package")
    parser.add_argument("--probe", required=True, help="the x11-probe helper")
    parser.add_argument("--e2e", required=True, help="the end-to-end tests of tests/x11")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
