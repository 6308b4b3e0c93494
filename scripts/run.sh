#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests and benchmarks: scripts/test.sh
# builds those), and converts the bundled sample help file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target quillet quillet-hh quillet-gui
mkdir -p build/sample
build/release/bin/quillet convert samples/quillet-sample.chm -o build/sample/quillet-sample.docx
echo "The document is $(pwd)/build/sample/quillet-sample.docx"
