# What the Windows cross build needs, shared by the scripts that make one. Sourced:
#   install_windows_tools      the cross compiler and Wine
#   build_windows_prefix DIR   static GoogleTest, PCRE2, Hunspell and libxml2 for Windows, and the
#                              header-only libraries, in DIR (what is there already is kept)
#   start_wine DIR / stop_wine a Wine prefix in DIR, started once for all the programs run
# A build then takes: -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" -DTLK_WINDOWS_PREFIX=DIR
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

WINDOWS_TOOLCHAIN="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/mingw-w64-x86_64.cmake"
WINE_LOADER=/usr/lib/wine/wine64
WINE_SERVER=/usr/lib/wine/wineserver64

install_windows_tools() {
    # The posix flavour of the compiler: std::thread needs it.
    install_missing g++-mingw-w64-x86-64-posix wine64 googletest cmake make \
        libdtl-dev rapidjson-dev hunspell-en-us libxxhash-dev
}

# Builds one CMake project from SRC with the cross compiler and installs it into PREFIX.
windows_cmake_install() {
    local src=$1 work=$2 prefix=$3
    shift 3
    cmake -S "$src" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$work" -j "$(nproc)" >/dev/null
    cmake --install "$work" >/dev/null
}

build_windows_prefix() {
    local prefix
    prefix=$(mkdir -p "$1" && cd "$1" && pwd)
    local work="$prefix/../windows-deps"
    if [ ! -f "$prefix/lib/libgtest.a" ]; then
        echo "Building GoogleTest for Windows"
        windows_cmake_install /usr/src/googletest "$work/googletest" "$prefix" -DBUILD_GMOCK=OFF
    fi
    if [ ! -f "$prefix/lib/libpcre2-8.a" ]; then
        # Debian ships no Windows PCRE2: built from its own source package, the same
        # version as the Linux one, with its JIT.
        echo "Building PCRE2 for Windows"
        rm -rf "$work/pcre2-src"
        fetch_source_package pcre2 "$work/pcre2-src"
        windows_cmake_install "$(find "$work/pcre2-src" -mindepth 1 -maxdepth 1 -type d -name 'pcre2-*')" \
            "$work/pcre2" "$prefix" -DBUILD_SHARED_LIBS=OFF -DPCRE2_SUPPORT_JIT=ON \
            -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
    fi
    if [ ! -f "$prefix/lib/pkgconfig/hunspell.pc" ]; then
        # Nor a Windows Hunspell: the same version from Debian's source package, static,
        # without its command-line programs' readline and translations.
        echo "Building Hunspell for Windows"
        rm -rf "$work/hunspell-src"
        fetch_source_package hunspell "$work/hunspell-src"
        local src
        src=$(find "$work/hunspell-src" -mindepth 1 -maxdepth 1 -type d -name 'hunspell-*')
        (cd "$src" && ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
            CXX=x86_64-w64-mingw32-g++-posix --prefix="$prefix" --disable-shared --enable-static \
            --disable-nls --without-ui --without-readline >/dev/null &&
            make -C src/hunspell -j "$(nproc)" >/dev/null && make -C src/hunspell install >/dev/null &&
            make install-pkgconfDATA >/dev/null)
    fi
    if [ ! -f "$prefix/lib/pkgconfig/libxml-2.0.pc" ]; then
        # Nor a Windows libxml2: the same version from Debian's source package, static,
        # with none of its optional parts that reach outside a document (HTTP, FTP,
        # catalogs, modules) or need other libraries (zlib, lzma, iconv, ICU, Python).
        echo "Building libxml2 for Windows"
        rm -rf "$work/libxml2-src"
        fetch_source_package libxml2 "$work/libxml2-src"
        local xmlsrc
        xmlsrc=$(find "$work/libxml2-src" -mindepth 1 -maxdepth 1 -type d -name 'libxml2-*')
        (cd "$xmlsrc" && ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
            --prefix="$prefix" --disable-shared --enable-static --without-python \
            --without-zlib --without-lzma --without-iconv --without-icu --without-http \
            --without-ftp --without-catalog --without-modules --without-debug >/dev/null &&
            make -j "$(nproc)" libxml2.la >/dev/null &&
            make install-libLTLIBRARIES install-pkgconfigDATA >/dev/null &&
            make -C include install >/dev/null)
    fi
    # Header-only: the Linux copies serve, placed where the confined search finds them.
    mkdir -p "$prefix/include"
    cp -r /usr/include/dtl /usr/include/rapidjson /usr/include/xxhash.h "$prefix/include/"
}

start_wine() {
    export WINEPREFIX
    WINEPREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
    export WINEDEBUG=-all
    # No crash debugger (a crash fails instead of waiting), no .NET or browser set-up.
    export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
    # Started once with nothing attached, or the first program run keeps the caller
    # waiting on Wine's background processes.
    "$WINE_LOADER" wineboot -i </dev/null >/dev/null 2>&1
}

stop_wine() {
    [ -n "${WINEPREFIX:-}" ] && "$WINE_SERVER" -k >/dev/null 2>&1 || true
}
