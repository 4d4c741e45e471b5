#!/usr/bin/env bash
# Builds the Debian package dist/tlkedit_VERSION_ARCH.deb: the editor and tlktool built for
# release with Debian's hardening flags, with their manual pages, menu entry, icons, file
# type and software-centre description; its dependencies come from the shared libraries
# the programs link. tools/check-deb.sh checks, installs, runs and removes it.
# Usage: tools/package-deb.sh [BUILD-FOLDER]      (default build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
build=${1:-build-deb}

# What the programs need to build, and what CPack's Debian generator runs (dpkg-shlibdeps
# from dpkg-dev; file tells it which files are programs).
install_missing g++ make cmake pkg-config libicu-dev libpcre2-dev libdtl-dev rapidjson-dev \
    libxxhash-dev libhunspell-dev libxml2-dev qt6-base-dev dpkg-dev file gzip

# The commit's time is the release date in the changelog and the metainfo, so that two
# builds of one commit give the same package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

# Debian's flags for packages: optimised, with every hardening measure the toolchain has.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTLK_BUILD_GUI=ON -DTLK_BUILD_TESTS=OFF -DTLK_BUILD_BENCH=OFF -DTLK_BUILD_FUZZ=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$(nproc)"

mkdir -p dist
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
rm -f "dist/tlkedit_${version}_${arch}.deb"
(cd "$build" && cpack -G DEB >/dev/null)
deb=dist/tlkedit_${version}_${arch}.deb
[ -f "$deb" ] || { echo "CPack made no $deb" >&2; exit 1; }
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
echo "$deb: $(du -k "$deb" | cut -f1) KiB"
