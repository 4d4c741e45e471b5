# Installs the Debian packages given as arguments, only those that are missing.
# Sourced by the other scripts: install_missing PACKAGE...
install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# What building the program and its tests needs.
# gettext (msgfmt) and python3 are the tests' second readers of PO and CSV;
# translate-toolkit is the other family of PO tools the PO we write must pass through.
BUILD_PACKAGES=(g++ make cmake pkg-config libicu-dev libpcre2-dev libdtl-dev rapidjson-dev libxml2-dev
                libxxhash-dev googletest libgtest-dev libbenchmark-dev qt6-base-dev git gettext python3
                translate-toolkit
                # spell-checking: Hunspell and the dictionaries the tests check with
                libhunspell-dev hunspell-en-us hunspell-ru hunspell-pl hunspell-de-de
                # the install test: the menu entry's and the file type's checkers
                desktop-file-utils libxml2-utils shared-mime-info)

# Lets apt-get source fetch Debian's source packages: a deb-src entry for the same
# mirror and suites as the binary packages (main and updates; security has no mirror
# of its sources here). Written once; apt is updated only when it was added.
enable_source_packages() {
    local list=/etc/apt/sources.list.d/tlkedit-deb-src.sources
    [ -f "$list" ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
        'Suites: bookworm bookworm-updates' 'Components: main' \
        'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
        "${sudo[@]}" tee "$list" >/dev/null
    "${sudo[@]}" apt-get update -qq
}

# Unpacks Debian's source package PKG into DIR (DIR/PKG-VERSION). The newest version
# the mirror still holds is taken: the index may name a version whose files are gone.
fetch_source_package() {
    local pkg=$1 dir=$2 version
    install_missing dpkg-dev
    enable_source_packages
    mkdir -p "$dir"
    for version in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rV | uniq); do
        if (cd "$dir" && apt-get source -qq "$pkg=$version" >/dev/null 2>&1); then
            return 0
        fi
    done
    echo "Could not fetch the source package $pkg" >&2
    return 1
}
