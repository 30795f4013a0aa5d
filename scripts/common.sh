# Shared by ./run and ./test: the Debian packages the project needs and their installation.

BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    nlohmann-json3-dev libicu-dev libssl-dev
    libsecret-1-dev libpam0g-dev
    qt6-base-dev qt6-svg-dev qt6-qpa-plugins libxcb1-dev breeze-icon-theme dbus-bin
)
TEST_PACKAGES=(
    "${BUILD_PACKAGES[@]}"
    libgtest-dev libgmock-dev libbenchmark-dev
    libpam-wrapper libpam-modules
    clang libclang-rt-14-dev
    dbus gnome-keyring keepassxc libkf5wallet-bin libqca-qt5-2-plugins
    xvfb xauth xclip xdotool fonts-dejavu-core desktop-file-utils
    at-spi2-core python3-dbus python3-gi python3-dotenv libsecret-tools
    exfat-fuse exfatprogs
)

# The program's own build, which ./run starts.
release_build_dir=build/release
configure_release_build() {
    cmake -S . -B "$release_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF \
        -DQUORVEL_BUILD_BENCH=OFF >/dev/null
}

# Installs, in one non-interactive apt-get call, the packages that are not installed yet.
install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# npm, which installs npm dotenv for the tests that read back what the program writes. Debian's npm package
# conflicts with the Node.js packages of other sources, which bring an npm of their own, so it is installed
# only where no npm command is found.
install_npm() {
    command -v npm >/dev/null && return 0
    install_packages npm
}
