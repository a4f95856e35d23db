#!/usr/bin/env bash
# Sets everything up, builds, and opens the module's screen through host-demo
# on the embedded sample database (grabbed to a picture when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build --parallel 2
mkdir -p sample
day=$(date +%F)
./build/bin/hostdb init sample/sample.db --force --date "$day" "$@"
echo
echo "Lots of the sample slaughter day $day, read through the HOSTDB driver with the host's Oracle SQL:"
./build/bin/hostdb sql sample/sample.db --bind "DATA=date:$day" \
  "SELECT L.SEQUENCIA, L.NUMERO_LOTE, TO_CHAR(L.CODIGO_EMPRESA_OC,'09') EMPRESA, SUBSTR(VORPA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA(L.ID_ORDEM_COMPRA_GADO),0,30) PECUARISTA,
          DA.SIGLA DESTINO, NVL(DA.UTILIZA_CRONOLOGIA,0) CRONOLOGIA,
          (SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE) ABATIDOS,
          CASE WHEN L.DATA_ENCERRAMENTO IS NOT NULL THEN 'encerrado' ELSE 'em andamento' END SITUACAO
     FROM (SELECT LA.*, OC.CODIGO_EMPRESA CODIGO_EMPRESA_OC FROM VORPA_PEC.LOTE_ABATE LA, VORPA_PEC.ORDEM_COMPRA_GADO OC
            WHERE OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO) L, VORPA_PEC.DESTINO_ABATE DA
    WHERE DA.ID_DESTINO_ABATE(+) = L.ID_DESTINO_ABATE AND L.DATA = :DATA
    ORDER BY L.CODIGO_EMPRESA_OC, L.SEQUENCIA"

echo
if [ -z "${DISPLAY:-}" ]; then
  # No display: a virtual one, and the screen is grabbed instead of waiting for a person.
  xvfb-run -a ./build/bin/host-demo --database sample/sample.db --screenshot sample/screen.png
  echo "The module's screen is in $PWD/sample/screen.png"
else
  ./build/bin/host-demo --database sample/sample.db
fi
