#!/usr/bin/env python3
"""What a module of ours takes from the program that opens it, as linker options for that program.

A module opened with dlopen (the Wayland display) leaves undefined the platform's functions and
data it shares with the program, which the program's archives define; the symbols the libraries
it links define are theirs. For each of the program's, the program is linked with
--undefined=SYMBOL (so that the archive member defining it is linked in, whether the program calls
it or not) and --export-dynamic-symbol=SYMBOL (so that the loader finds it there); nothing else of
the program is exported. The options are written as a response file for the linker (@FILE), and
only when they change, so that the programs are not linked again for nothing."""

import re
import subprocess
import sys


def dynamic_symbols(path, undefined):
    listing = subprocess.run(["nm", "-D", "--format=posix", "--undefined-only" if undefined else "--defined-only",
                              path], check=True, capture_output=True, text=True).stdout
    # "name U" or "name@VERSION U"; a versioned symbol is a system library's, as is a weak
    # undefined one (the runtime's optional hooks).
    return {line.split()[0] for line in listing.splitlines() if line.split()[1:2] != ["w"]}


def main():
    module, output = sys.argv[1:3]
    wanted = {s for s in dynamic_symbols(module, True) if "@" not in s}
    libraries = re.findall(r"=> (/\S+)", subprocess.run(["ldd", module], check=True, capture_output=True,
                                                         text=True).stdout)
    for library in libraries:
        wanted -= {s.split("@")[0] for s in dynamic_symbols(library, False)}
    options = "".join(f"--undefined={s}\n--export-dynamic-symbol={s}\n" for s in sorted(wanted))
    try:
        with open(output) as f:
            if f.read() == options:
                return
    except FileNotFoundError:
        pass
    with open(output, "w") as f:
        f.write(options)


if __name__ == "__main__":
    main()
