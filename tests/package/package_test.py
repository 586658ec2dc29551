#!/usr/bin/env python3
"""The Debian packages, built from the source tree as a distribution builds them
(dpkg-buildpackage, source and binaries) and checked as a person installing them would: lintian
finds no error and no warning on the .changes, the .dsc and the .debs; each package holds its
programs, their manual pages, its copyright and changelog, and the notice's its desktop entry
(valid, and starting the program installed); it depends on the package of every library its
programs link or open later, and on no development package; the notice links none of the
libraries its first frame does not need, nor the X11 or the Wayland libraries, which only the
display modules it ships link; the manual pages read without warnings; and the notice it installs
shows its window and ends, run from where the package puts it."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import unittest

ARGS = None  # filled in by main()

PACKAGES = {
    "notice": {"programs": ("notice",), "manuals": ("notice",), "desktop": ("notice",),
               "modules": ("notice-wayland.so", "notice-x11.so")},
    "notice-tools": {"programs": ("notice-snapshot", "label-gallery"), "manuals": ("notice-snapshot", "label-gallery"),
                     "desktop": (), "modules": ()},
}
# What the notice opens only when it first calls into it, after its first frame or never; and the
# image library, which only the programs that write PNG files link.
NOT_AT_START = ("libfontconfig.so.1", "libxkbcommon.so.0", "libxkbcommon-x11.so.0", "libxcb-xkb.so.1",
                "libxcb-cursor.so.0", "libdbus-1.so.3", "libpng16.so.16")
# What only the display modules link, which the programs open on a desktop of their kind alone.
WAYLAND_ONLY = ("libwayland-client.so.0", "libwayland-cursor.so.0")
X11_ONLY = ("libxcb.so.1", "libxcb-shm.so.0", "libxcb-randr.so.0")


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


def source_files(tree):
    """The files of the source tree as git knows them (tracked, or new and not ignored)."""
    listing = run("git", "-C", tree, "ls-files", "-z", "--cached", "--others", "--exclude-standard")
    return [f for f in listing.split("\0") if f and os.path.isfile(os.path.join(tree, f))]


def needed(path):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", run("readelf", "-d", path))


class DebianPackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A fixed folder in the build tree, so that a compiler cache finds the same paths again.
        cls.scratch = os.path.join(ARGS.build, "debian-package")
        shutil.rmtree(cls.scratch, ignore_errors=True)
        version = re.match(r"\S+ \((\S+)\)", open(os.path.join(ARGS.source, "debian/changelog")).readline()).group(1)
        tree = os.path.join(cls.scratch, f"notice-{version}")
        for f in source_files(ARGS.source):
            os.makedirs(os.path.dirname(os.path.join(tree, f)), exist_ok=True)
            shutil.copy2(os.path.join(ARGS.source, f), os.path.join(tree, f))
        env = dict(os.environ, DEB_BUILD_OPTIONS=f"parallel={os.cpu_count() or 1}")
        if os.path.isdir("/usr/lib/ccache"):
            env["PATH"] = "/usr/lib/ccache:" + env["PATH"]
        built = subprocess.run(["dpkg-buildpackage", "-us", "-uc"], cwd=tree, env=env, capture_output=True, text=True)
        if built.returncode != 0:
            raise AssertionError("dpkg-buildpackage failed:\n" + (built.stdout + built.stderr)[-6000:])
        arch = run("dpkg", "--print-architecture").strip()
        cls.multiarch = run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").strip()
        cls.changes = os.path.join(cls.scratch, f"notice_{version}_{arch}.changes")
        cls.debs = {name: os.path.join(cls.scratch, f"{name}_{version}_{arch}.deb") for name in PACKAGES}
        # Both installed, as the end-to-end test finds notice-snapshot beside the notice.
        cls.root = os.path.join(cls.scratch, "root")
        for deb in cls.debs.values():
            run("dpkg-deb", "-x", deb, cls.root)

    def field(self, package, name):
        return run("dpkg-deb", "-f", self.debs[package], name).strip()

    def depends(self, package):
        # "libc6 (>= 2.34), libxcb1 (>= 1.8), ..." -> {"libc6", "libxcb1", ...}
        return {re.match(r"[a-z0-9.+-]+", part.strip()).group(0)
                for alternatives in self.field(package, "Depends").split(",") for part in alternatives.split("|")}

    def test_lintian_finds_no_error_and_no_warning(self):
        # The .changes names the .dsc and every .deb; lintian checks them all.
        result = subprocess.run(["lintian", "--tag-display-limit", "0", "--fail-on", "error,warning", self.changes],
                                capture_output=True, text=True)
        tags = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual(tags, [])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_package_holds_its_programs_manuals_copyright_and_changelog(self):
        for name, holds in PACKAGES.items():
            with self.subTest(package=name):
                files = set()
                for line in run("dpkg-deb", "-c", self.debs[name]).splitlines():
                    path = line.split()[5].lstrip(".")
                    if not path.endswith("/"):
                        files.add(path)
                expected = ({f"/usr/bin/{p}" for p in holds["programs"]} |
                            {f"/usr/lib/{self.multiarch}/notice/{m}" for m in holds["modules"]} |
                            {f"/usr/share/man/man1/{m}.1.gz" for m in holds["manuals"]} |
                            {f"/usr/share/applications/{d}.desktop" for d in holds["desktop"]} |
                            {f"/usr/share/doc/{name}/copyright", f"/usr/share/doc/{name}/changelog.gz"})
                self.assertEqual(files, expected)
                for program in holds["programs"]:
                    self.assertTrue(os.access(os.path.join(self.root, "usr/bin", program), os.X_OK))

    def test_it_depends_on_the_package_of_every_library_its_programs_link_or_open(self):
        late = [run("sh", "-c", f"ldconfig -p | awk '$1 == \"{soname}\" {{print $NF; exit}}'").strip()
                for soname in NOT_AT_START if soname != "libpng16.so.16"]
        for name, holds in PACKAGES.items():
            depends = self.depends(name)
            self.assertFalse({d for d in depends if d.endswith("-dev")}, "no development package")
            self.assertIn("fonts-liberation2", depends, "the dialog face is read from its files")
            objects = ([os.path.join(self.root, "usr/bin", p) for p in holds["programs"]] +
                       [os.path.join(self.root, "usr/lib", self.multiarch, "notice", m) for m in holds["modules"]])
            for path in objects:
                program = os.path.basename(path)
                listing = run("ldd", path)
                loaded = dict(re.findall(r"^\s*(\S+) => (/\S+)", listing, re.MULTILINE))
                loaded.update((os.path.basename(p), p) for p in re.findall(r"^\s*(/\S+) \(", listing, re.MULTILINE))
                for library in [loaded[soname] for soname in needed(path)] + late:
                    with self.subTest(package=name, program=program, library=library):
                        self.assertIn(package_of(library), depends)

    def test_the_notice_links_nothing_its_first_frame_does_not_need(self):
        linked = needed(os.path.join(self.root, "usr/bin/notice"))
        self.assertIn("libfreetype.so.6", linked)
        self.assertEqual([soname for soname in NOT_AT_START + WAYLAND_ONLY + X11_ONLY if soname in linked], [])
        # Nor does the label gallery link either display; the modules they open on each desktop
        # are in the notice's package, where they look for them, and link that display's libraries.
        gallery = needed(os.path.join(self.root, "usr/bin/label-gallery"))
        self.assertEqual([soname for soname in WAYLAND_ONLY + X11_ONLY if soname in gallery], [])
        for module, libraries in (("notice-wayland.so", WAYLAND_ONLY), ("notice-x11.so", X11_ONLY)):
            with self.subTest(module=module):
                linked = needed(os.path.join(self.root, "usr/lib", self.multiarch, "notice", module))
                self.assertEqual([soname for soname in libraries if soname not in linked], [])
        self.assertIn("notice", self.depends("notice-tools"), "the label gallery opens the notice's modules")

    def test_the_manual_pages_read_without_warnings(self):
        for holds in PACKAGES.values():
            for manual in holds["manuals"]:
                with self.subTest(manual=manual):
                    page = os.path.join(self.root, f"usr/share/man/man1/{manual}.1.gz")
                    checked = subprocess.run(f"gzip -dc '{page}' | groff -man -ww -z -Tutf8", shell=True,
                                             capture_output=True, text=True, check=True)
                    self.assertEqual(checked.stderr, "")
                    rendered = run("sh", "-c", f"gzip -dc '{page}' | groff -man -Tutf8 -P-c")
                    self.assertRegex(rendered.replace("\u2010", "-"), rf"{manual}\s+-\s+\w")

    def test_the_desktop_entry_is_valid_and_starts_the_installed_program(self):
        # Its name is the app id the window gives (the program's name), which is how a Wayland
        # desktop finds it; it is kept out of menus, and says so.
        entry = os.path.join(self.root, "usr/share/applications/notice.desktop")
        checked = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        with open(entry) as f:
            keys = dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))
        self.assertTrue(os.access(os.path.join(self.root, "usr/bin", keys["Exec"]), os.X_OK), keys["Exec"])
        self.assertEqual(keys["NoDisplay"].strip(), "true")

    def test_the_installed_notice_shows_its_window_and_ends(self):
        program = os.path.join(self.root, "usr/bin/notice")
        # And, from where the package puts it, with its display modules where the package puts
        # them: none of the Wayland libraries on X11, X11 when the Wayland module cannot be loaded,
        # and one line when the X11 one cannot.
        tests = ["-k", "test_pixels_are_what_the_program_presented", "-k", "test_each_way_of_closing_ends_the_process",
                 "-k", "test_on_x11_no_wayland_library_is_mapped",
                 "-k", "test_a_wayland_display_that_cannot_be_loaded_is_said_and_x11_taken",
                 "-k", "test_an_x11_display_that_cannot_be_loaded_is_said_in_one_line"]
        result = subprocess.run([sys.executable, ARGS.e2e, "--program", program, "--probe", ARGS.probe] + tests,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr[-4000:])
        self.assertRegex(result.stderr, r"Ran 5 tests")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree (a git work tree)")
    parser.add_argument("--build", required=True, help="a build folder to build the packages in")
    parser.add_argument("--probe", required=True, help="the x11-probe helper")
    parser.add_argument("--e2e", required=True, help="the end-to-end tests of tests/x11")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
