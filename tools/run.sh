#!/usr/bin/env bash
# From nothing to a running Orbe: installs what is missing, fetches the sources, builds, starts.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/tools/setup.sh"
bash "$here/tools/build.sh"
exec "$here/build/orbe"
