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
# gettext (msgfmt) and python3 are the tests' second readers of PO and CSV.
BUILD_PACKAGES=(g++ make cmake pkg-config libicu-dev libpcre2-dev libdtl-dev rapidjson-dev
                googletest libgtest-dev libbenchmark-dev qt6-base-dev git gettext python3
                # the install test: the menu entry's and the file type's checkers
                desktop-file-utils libxml2-utils shared-mime-info)
