#!/usr/bin/env bash
# Installs everything the program, its local service stack and its tests need on a
# Debian 12 machine. Safe to run again; quick when everything is present.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    build-essential cmake ninja-build pkg-config git curl ca-certificates
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins qt6-image-formats-plugins
    qcoro-qt6-dev qtkeychain-qt6-dev
    libtag1-dev libqrencode-dev
    libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
    libleveldb-dev libsnappy-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # The tests' folder whose storage fails on demand (a share that stops answering).
    libfuse3-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth x11-utils xdotool imagemagick zbar-tools
    dbus dbus-x11 gnome-keyring libsecret-tools
    # What a desktop session has and the program needs: the browser handler (xdg-open),
    # and fonts for every script guests write their names and songs in.
    xdg-utils
    fonts-dejavu-core fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and Java may come from elsewhere than Debian on the image; only fill gaps.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
command -v java >/dev/null || missing+=(default-jre-headless)
# The Cloud CLI's Firestore emulator (the image ships the CLI; its component package
# comes from the same apt source).
if ! command -v gcloud >/dev/null || [ ! -d /usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator ]; then
    missing+=(google-cloud-cli google-cloud-cli-firestore-emulator)
fi

if ((${#missing[@]})); then
    echo "🔄 installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "❌ packages are missing and this is not root; run: sudo $0" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages stay inside the project (never global), at the versions of the lock files.
npm_install() {
    local dir="$1"
    local stamp="$dir/node_modules/.velmor-lock"
    if [ -f "$stamp" ] && cmp -s "$dir/package-lock.json" "$stamp"; then
        return 0
    fi
    echo "🔄 npm install in ${dir#$root/}"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
}
npm_install "$root/devstack"
npm_install "$root/platform/style"
[ -f "$root/devstack/functions/package-lock.json" ] && npm_install "$root/devstack/functions"
[ -f "$root/devstack/web/package-lock.json" ] && npm_install "$root/devstack/web"

echo "✅ setup complete"
