#!/usr/bin/env bash
# Installs what building and testing Pellamor needs (Debian; run as root).
set -euo pipefail
packages=(cmake g++ make qt6-base-dev qt6-5compat-dev libgl-dev clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
