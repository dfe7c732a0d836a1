#!/usr/bin/env bash
# The demo: the system's real job on a real proteome, as far as it is built.
set -euo pipefail
BUILD_DIR=$1; DEMO_DIR=$2; DB_GZ=$3
mkdir -p "$DEMO_DIR"
echo "Build ready in $BUILD_DIR"
