#!/usr/bin/env bash
# Builds the Windows packages in dist/:
#   tlktool-windows-x64.zip  the command-line tool (one static .exe), README and licence
#   tlkedit-windows-x64.zip  with --gui: the editor with the Qt DLLs and plugins it needs
# With --gui, Qt for Windows is cross-built once per machine from Debian's own Qt source
# (over an hour on two cores, kept under ~/.cache/tlkedit-windows), the GUI tests
# run under Wine, and the packaged editor is started under Wine on a table.
# Usage: tools/build-windows.sh [--gui]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/windows-common.sh

CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/tlkedit-windows
# The host's Qt, whose moc, rcc and uic the cross builds run.
HOST_QT=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

# Qt for Windows (shared: Core, Gui, Widgets, Test; the windows and offscreen platform
# plugins; no OpenGL) into $CACHE/qt-VERSION, which it sets QT_WINDOWS to. Built from the
# source of the same version as the host's Qt, whose moc, rcc and uic the cross build
# runs. A finished install is marked and kept; an interrupted build resumes.
build_windows_qt() {
    install_missing qt6-base-dev qt6-base-dev-tools ninja-build perl
    local version
    version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//')
    QT_WINDOWS=$CACHE/qt-$version
    [ -f "$QT_WINDOWS/.complete" ] && return 0

    local src=$CACHE/src dir
    dir=$(find "$src" -maxdepth 1 -type d -name "qt6-base-*" 2>/dev/null | head -n 1)
    if [ -z "$dir" ]; then
        fetch_source_package qt6-base "$src"
        dir=$(find "$src" -maxdepth 1 -type d -name "qt6-base-*" | head -n 1)
    fi
    case "$(basename "$dir")" in
    "qt6-base-$version" | "qt6-base-$version"[+~]*) ;;
    *)
        echo "Debian's Qt source ($(basename "$dir")) is not the host's Qt $version" >&2
        return 1
        ;;
    esac

    echo "Building Qt $version for Windows (once; over an hour on two cores)"
    local build=$CACHE/qt-build-$version
    # Everything Qt could take from the system is taken from its own copies instead:
    # the mingw sysroot's zlib would otherwise add a DLL. The offscreen platform draws
    # its text with FreeType on Windows. Tablet input is off: its header is not part
    # of Debian's source. DirectWrite 3's font database is only built with Direct2D,
    # which is off, yet the windows plugin would still ask for it.
    cmake -G Ninja -S "$dir" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$QT_WINDOWS" \
        "${HOST_QT[@]}" \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
        -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF \
        -DFEATURE_directwrite3=OFF \
        -DFEATURE_androiddeployqt=OFF -DFEATURE_pkg_config=OFF \
        -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_glib=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF \
        -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_system_zlib=OFF \
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
        -DFEATURE_system_textmarkdownreader=OFF
    nice -n 19 cmake --build "$build" -j 2
    cmake --install "$build" --strip
    # Qt's DLLs use the compiler's runtime as DLLs too; placed beside them, so that every
    # program linked against this Qt finds them, and packaged with the editor.
    local dll
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        cp "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")" "$QT_WINDOWS/bin/"
    done
    touch "$QT_WINDOWS/.complete"
    # Only the install is used from now on.
    rm -rf "$build" "$src"
}

# Puts FILE into DIR with every DLL it imports from SEARCH (Qt's bin folder), and what
# those import in turn; the system's own DLLs are not in SEARCH and stay out.
copy_with_dlls() {
    local file=$1 dir=$2 search=$3 dll
    cp "$file" "$dir/"
    for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\tDLL Name: //p'); do
        if [ -f "$search/$dll" ] && [ ! -f "$dir/$dll" ]; then
            copy_with_dlls "$search/$dll" "$dir" "$search"
        fi
    done
}

# Zips the folder DIR (kept as the archive's top folder) into dist/NAME.zip.
zip_package() {
    local dir=$1 name=$2
    rm -f "dist/$name.zip"
    (cd "$(dirname "$dir")" && zip -qr -9 "$ROOT/dist/$name.zip" "$(basename "$dir")")
    echo "dist/$name.zip: $(du -k "dist/$name.zip" | cut -f1) KiB"
}

# Runs a Windows program under Wine with nothing on its standard input.
wine_run() {
    "$WINE_LOADER" "$@" </dev/null
}

# The English dictionary in a `dictionaries` folder beside the program, with its licence;
# the programs find any others put there.
copy_dictionaries() {
    local stage=$1
    install_missing hunspell-en-us
    mkdir -p "$stage/dictionaries"
    cp /usr/share/hunspell/en_US.aff /usr/share/hunspell/en_US.dic "$stage/dictionaries/"
    cp /usr/share/doc/hunspell-en-us/copyright "$stage/dictionaries/en_US-copyright.txt"
}

build_cli_package() {
    echo "Building tlktool for Windows"
    cmake -S . -B build-windows-package -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
        -DTLK_WINDOWS_PREFIX="$DEPS" -DCMAKE_BUILD_TYPE=Release \
        -DTLK_BUILD_GUI=OFF -DTLK_BUILD_TESTS=OFF -DTLK_BUILD_BENCH=OFF >/dev/null
    nice cmake --build build-windows-package --target tlktool -j 2
    local stage=build-windows-package/package/tlktool-windows-x64
    rm -rf "$stage" && mkdir -p "$stage"
    cp build-windows-package/cli/tlktool.exe README.md LICENSE "$stage/"
    x86_64-w64-mingw32-strip "$stage/tlktool.exe"
    copy_dictionaries "$stage"

    # The packaged program on its own: a table written and read back.
    (cd "$stage/.." && rm -f sample.tlk &&
        wine_run tlktool-windows-x64/tlktool.exe sample sample.tlk >/dev/null &&
        wine_run tlktool-windows-x64/tlktool.exe info sample.tlk | tr -d '\r' |
        grep -q '^entries: *[1-9]') ||
        { echo "The packaged tlktool.exe did not write and read a table under Wine" >&2; return 1; }
    # And spells it with the dictionary it carries (exit 1: unknown words found).
    local spelled=0
    (cd "$stage/.." && wine_run tlktool-windows-x64/tlktool.exe spell --list | tr -d '\r' |
        grep -q '^en_US') ||
        { echo "The packaged tlktool.exe did not find its English dictionary" >&2; return 1; }
    (cd "$stage/.." && wine_run tlktool-windows-x64/tlktool.exe spell sample.tlk --dict en_US \
        >/dev/null) || spelled=$?
    if [ "$spelled" -gt 1 ]; then
        echo "The packaged tlktool.exe could not spell a table (exit $spelled)" >&2
        return 1
    fi
    zip_package "$stage" tlktool-windows-x64
}

build_gui_package() {
    echo "Qt for Windows in $CACHE (the first run builds it: over an hour; log: $CACHE/qt-build.log)"
    mkdir -p "$CACHE"
    # Appended to: a later run, which finds Qt built, keeps the build's log.
    build_windows_qt >>"$CACHE/qt-build.log" 2>&1 ||
        { tail -n 30 "$CACHE/qt-build.log" >&2; return 1; }

    echo "Building tlkedit and its tests for Windows"
    # Linked against the C++ runtime DLLs that Qt uses, not a static copy of its own,
    # so that one runtime serves the whole process.
    cmake -S . -B build-windows-gui -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
        -DTLK_WINDOWS_PREFIX="$DEPS;$QT_WINDOWS" "${HOST_QT[@]}" -DCMAKE_EXE_LINKER_FLAGS= \
        -DCMAKE_BUILD_TYPE=Release -DTLK_BUILD_BENCH=OFF >/dev/null
    nice cmake --build build-windows-gui --target tlkedit gui_tests -j 2

    local stage=build-windows-gui/package/tlkedit-windows-x64
    rm -rf "$stage" && mkdir -p "$stage/platforms" "$stage/styles"
    copy_with_dlls build-windows-gui/app/tlkedit.exe "$stage" "$QT_WINDOWS/bin"
    # The compiler's runtime DLLs come with their debugging symbols: nine tenths of them.
    x86_64-w64-mingw32-strip "$stage"/*.exe "$stage"/*.dll
    # Plugins are loaded by name, not imported: the windows platform for the desktop,
    # offscreen for runs without one, and the native widget style.
    cp "$QT_WINDOWS"/plugins/platforms/{qwindows,qoffscreen}.dll "$stage/platforms/"
    cp "$QT_WINDOWS/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
    cp README.md LICENSE "$stage/"
    copy_dictionaries "$stage"

    # A failed test fails the run, but only after the package is made and tried, so
    # that one run tells all three.
    local tests=0
    run_gui_tests || tests=$?
    check_glyphs "$stage"
    check_main_window "$stage"
    zip_package "$stage" tlkedit-windows-x64
    if [ "$tests" -ne 0 ]; then
        echo "The GUI tests failed under Wine" >&2
        return 1
    fi
}

run_gui_tests() {
    echo "GUI tests under Wine (offscreen)"
    # Spelled with the dictionary the package carries, found beside the program.
    copy_dictionaries build-windows-gui/tests/gui
    # Wine hands a program only the variables it is given with a WINE prefix. The
    # offscreen platform draws text with FreeType from the fonts in QT_QPA_FONTDIR.
    # All tests run in one process here; one that hangs ends the run after 30 minutes.
    WINEPATH=$("$WINE_LOADER" winepath -w "$QT_WINDOWS/bin" 2>/dev/null) \
        WINEQT_QPA_PLATFORM=offscreen \
        WINEQT_QPA_FONTDIR=$("$WINE_LOADER" winepath -w /usr/share/fonts/truetype/dejavu 2>/dev/null) \
        timeout 1800 "$WINE_LOADER" build-windows-gui/tests/gui/gui_tests.exe --gtest_brief=1 \
        </dev/null
}

# What the packaged editor draws: the test that paints every printable character of the
# page in the list, run from inside the package (its DLLs, plugins and fonts) on the
# desktop's own platform, not offscreen. A character drawn blank fails the build.
check_glyphs() {
    local stage=$1
    echo "Drawing every printable character in the list with the windows platform under Wine"
    cp build-windows-gui/tests/gui/gui_tests.exe "$stage/"
    local drawn=0
    # The package's own DLLs come first (the program's folder); the test's others
    # (Qt's test library) from the build.
    (cd "$stage" && WINEPATH=$("$WINE_LOADER" winepath -w "$QT_WINDOWS/bin" 2>/dev/null) \
        WINEQT_QPA_PLATFORM=windows wine_run gui_tests.exe --gtest_brief=1 \
        --gtest_filter='*EveryPrintableCharacterOfThePageIsDrawnInTheList') || drawn=$?
    rm -f "$stage/gui_tests.exe"
    if [ "$drawn" -ne 0 ]; then
        echo "The packaged editor draws some characters blank" >&2
        return 1
    fi
}

# Starts the packaged editor on a table under Wine on the virtual display, waits for its
# main window to show the table (its title names the file only once the table is
# loaded) and takes a picture of the screen.
check_main_window() {
    local stage=$1 table shot=build-windows-gui/tlkedit-window.png
    table=$(realpath build-windows-package/package/sample.tlk)
    echo "Starting the packaged tlkedit.exe on a table under Wine"
    (cd "$stage" && exec "$WINE_LOADER" tlkedit.exe "$("$WINE_LOADER" winepath -w "$table")" \
        </dev/null >/dev/null 2>&1) &
    local editor=$! found="" i
    for i in $(seq 1 120); do
        found=$(xdotool search --name 'sample\.tlk' 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && break
        kill -0 "$editor" 2>/dev/null || break
        sleep 0.5
    done
    if [ -z "$found" ]; then
        echo "tlkedit.exe showed no window with the table loaded" >&2
        return 1
    fi
    sleep 2
    import -window root "$shot"
    echo "Main window: \"$(xdotool getwindowname "$found")\", picture in $shot"
    # Ended with everything else of Wine's.
    "$WINE_SERVER" -k >/dev/null 2>&1 || true
    wait "$editor" 2>/dev/null || true
}

# A virtual display for Wine's windows, started before Wine so that its desktop
# process uses it.
start_display() {
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 50); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(tr -d '\n' <"$fdfile")"
    rm -f "$fdfile"
}

cleanup() {
    stop_wine
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}

main() {
    local gui=0 arg
    for arg in "$@"; do
        case "$arg" in
        --gui) gui=1 ;;
        -h | --help)
            sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
            return 0
            ;;
        *)
            echo "Usage: tools/build-windows.sh [--gui]" >&2
            return 2
            ;;
        esac
    done

    install_windows_tools
    install_missing zip
    # The virtual display, finding and picturing its windows, and the offscreen
    # platform's fonts.
    [ "$gui" -eq 1 ] && install_missing xvfb xdotool imagemagick fonts-dejavu-core
    DEPS=$CACHE/deps
    build_windows_prefix "$DEPS"
    mkdir -p dist

    trap cleanup EXIT
    [ "$gui" -eq 1 ] && start_display
    # A fresh Wine prefix each time: the editor keeps its settings in Wine's registry.
    rm -rf build-windows-package/wine
    start_wine build-windows-package/wine
    build_cli_package
    [ "$gui" -eq 1 ] && build_gui_package
    return 0
}

ROOT=$PWD
main "$@"
