#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job on the embedded sample database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build --parallel 2
mkdir -p sample
./build/bin/hostdb init sample/sample.db --force "$@"
echo
echo "Configuration of the sample database, read through the HOSTDB driver:"
./build/bin/hostdb sql sample/sample.db "SELECT VERSAO_RASTREABILIDADE, TIPO_SEQUENCIA_ABATE, SYSDATE \"Data\" FROM VORPA.CONFIG_VORPA"
