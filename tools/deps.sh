#!/usr/bin/env bash
# Installs what the build and the tests need when the machine lacks it.
set -euo pipefail
need=()
# clang and its runtime libraries (libFuzzer, sanitizers) serve tools/fuzz.sh;
# SQLite (library and shell) holds the IDE's device database; ninja and the
# compiler cache make builds after the first one short, and lld links the
# sanitized programs in a fraction of the default linker's time; Qt 6 (Core,
# Gui, Widgets, PrintSupport, Test) draws the IDE `nwb`; its toolbar icons come
# from the freely licensed breeze theme, whose SVG files Qt draws through the
# SVG plugins of libqt6svg6. Qt's private Gui headers let the tests switch its
# accessibility on offscreen, where no screen reader's bridge does. The
# virtual X server times the start-up under X as well (nwb_startup_bench). The
# screen-reader test reads the dialogs over the desktop's accessibility bus on
# that server: a private session bus (dbus-daemon's dbus-run-session and its
# session configuration), the accessibility bus and registry (at-spi2-core),
# its client library (libatspi2.0-dev) with GLib's headers and pkg-config,
# which find it for the screen-reader tests and their benchmark, and xauth,
# which xvfb-run needs (the start-up benchmark's runs under X). The real-mount writer tests make ext2 images
# (e2fsprogs' mke2fs) and attach them to loop devices (mount's losetup).
for pkg in cmake g++ make ninja-build ccache lld libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev libsqlite3-dev sqlite3 qt6-base-dev breeze-icon-theme libqt6svg6 qt6-base-private-dev xvfb xauth dbus-daemon dbus-session-bus-common at-spi2-core libatspi2.0-dev libglib2.0-dev pkgconf e2fsprogs mount; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
