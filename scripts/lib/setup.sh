# Shared by scripts/run and scripts/test: install the Debian packages the build needs, then
# configure and build one CMake preset. Sourced, not run.

# What building and running the programs needs.
notice_packages=(
    cmake ninja-build g++ pkg-config python3
    libfreetype-dev libfontconfig-dev libpng-dev fonts-liberation2
    # The X11 display backend and its key maps.
    libxcb1-dev libxcb-shm0-dev libxcb-cursor-dev libxcb-randr0-dev
    libxcb-xkb-dev libxkbcommon-x11-dev libxkbcommon-dev xkb-data
    # The Wayland display backend: the client and cursor libraries, and the protocol descriptions
    # its glue is generated from at build time.
    libwayland-dev libwayland-bin wayland-protocols
    # ShellExecute hands links and documents to the desktop's opener.
    xdg-utils
    # The accessibility bridge speaks D-Bus through libdbus (opened after the first frame).
    libdbus-1-dev
)

# Only the test command needs these.
notice_test_packages=(
    # The unit tests and the benchmarks.
    libgtest-dev libgmock-dev libbenchmark-dev
    # The end-to-end tests and the startup benchmark: a headless X server, window managers, input
    # and inspection tools, the probe's libraries, and the benchmark's peers.
    xvfb openbox fluxbox icewm x11-utils x11-xserver-utils xdotool zenity libxcb-xtest0-dev libxcb-damage0-dev libxcb-keysyms1-dev
    # The layout check of every C++ source (scripts/check-format).
    clang-format
    # The Debian packages' test: dpkg-buildpackage with debhelper, lintian's checks, the manual
    # pages' renderer, the desktop entry's validator.
    dpkg-dev debhelper lintian file groff-base desktop-file-utils
    # The Windows builds, and the real platform they run on under Wine (32-bit Wine too).
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 fonts-wine
    # The fuzz targets: clang, with its sanitizer runtimes and libFuzzer, which come in packages
    # of their own of the same version (14 on Debian 12).
    clang libclang-rt-14-dev libfuzzer-14-dev
    # The accessibility end-to-end tests: a private session bus, the desktop's accessibility bus
    # and registry, and a screen reader's client library for Debian's own Python.
    dbus-daemon at-spi2-core python3-pyatspi python3-dbus
    # The screen reader itself, end to end: Orca and the speech service it speaks through (into
    # ALSA's null device).
    orca speech-dispatcher speech-dispatcher-audio-plugins
    # The Wayland end-to-end tests: a headless compositor, its control and screenshot tools, and
    # setpriv (util-linux) to run it as an unprivileged user.
    sway grim util-linux
    # The same under GNOME's mutter: its session's PipeWire and WirePlumber for the screen cast the
    # screenshots are taken from, GStreamer to take one frame of it as a PNG, and GLib's main loop
    # for dbus-python, through which the test drives mutter's remote desktop.
    mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
    gstreamer1.0-plugins-good python3-gi
    # KDE's compositor, headless, with its default window decoration (Breeze), for the notice
    # under KWin and at a fractional scale.
    kwin-wayland kwin-style-breeze
)

# 32-bit Wine comes from the i386 architecture's packages; apt learns of them at its next update,
# which notice_install runs whenever anything is missing.
notice_enable_i386() {
    dpkg --print-foreign-architectures | grep -qx i386 && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture i386
}

# Installs whatever of the given packages is missing; does nothing (and needs no network) when all are there.
notice_install() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds one preset; arguments after the preset go to CMake.
notice_build() {
    local preset=$1
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset" -- -j"${NOTICE_JOBS:-$(nproc)}"
}
