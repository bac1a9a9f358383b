# Shared by the Windows scripts (source it): packages, the two mingw builds (CMakePresets.json's
# i686 product and x86_64 twin), a Wine prefix for each inside its build tree and an X display
# for the dialog. Expects to run from the repository root.
source scripts/wine32_route.sh

WIN32_BUILD=$PWD/build-win32
WIN64_BUILD=$PWD/build-win64
WINE=/usr/lib/wine/wine64  # /usr/bin/wine may pick the 32-bit loader ($WINE32), which may be emulated
WINESERVER=/usr/lib/wine/wineserver64
export WINEPREFIX=$WIN64_BUILD/wineprefix WINEDEBUG=-all

# Installs the mingw compilers, Wine, Xvfb and fonts when missing, plus any extra packages given.
windows_packages() {
    scripts/install_packages.sh cmake ninja-build googletest g++-mingw-w64-i686-posix \
        g++-mingw-w64-x86-64-posix wine64 xvfb xauth fonts-ipafont "$@"
}

# Configures and builds one Windows preset (i686 or x86_64); further arguments go to the build.
windows_build() {
    local preset=$1
    shift
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" "$@"
}

# Boots $WINEPREFIX with the Wine loader given and a persistent server, before any test: Wine's
# first start inside ctest would leave its services holding ctest's output pipe. Managed=N
# shows dialogs at once. Fails when the prefix does not boot or run programs.
boot_prefix() {
    local loader=$1 fresh=
    [ -f "$WINEPREFIX/system.reg" ] || fresh=1
    mkdir -p "$WINEPREFIX"
    "$WINESERVER" -p </dev/null >/dev/null 2>&1  # it outlives the script: no pipes held
    "$loader" wineboot --init >/dev/null 2>&1 || return 1
    "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
        return 1
    if [ -n "$fresh" ]; then
        # Seen after creating a prefix: two sets of services and about 20 s per dialog test;
        # a second start on the finished prefix gives one set and dialogs in under a second.
        "$WINESERVER" -k && "$WINESERVER" -w
        "$WINESERVER" -p </dev/null >/dev/null 2>&1
        "$loader" wineboot >/dev/null 2>&1 || return 1
    fi
}

# The x86_64 twin's prefix.
wine_boot() {
    trap windows_cleanup EXIT
    boot_prefix "$WINE"
}

# The i686 product's: 32-bit Wine, made runnable first, natively or on qemu as the kernel allows
# (scripts/setup_wine32.sh).
wine32_boot() {
    trap windows_cleanup EXIT
    scripts/setup_wine32.sh "$WIN32_BUILD/wineprefix"
}

# Starts Xvfb on the first free display and exports DISPLAY.
xvfb_start() {
    local n=90
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    trap windows_cleanup EXIT
    export DISPLAY=":$n"
    local i
    for i in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && return 0
        sleep 0.1
    done
    echo "Xvfb did not start on :$n" >&2
    return 1
}

windows_cleanup() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
    local prefix
    for prefix in "$WIN64_BUILD/wineprefix" "$WIN32_BUILD/wineprefix"; do
        [ -d "$prefix" ] && WINEPREFIX=$prefix "$WINESERVER" -k 2>/dev/null || true
    done
}
