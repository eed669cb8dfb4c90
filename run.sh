#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh release >/dev/null
if [ -x build/bin/qelvex ]; then
  if [ $# -eq 0 ]; then
    exec build/bin/qelvex demo out/
  fi
  exec build/bin/qelvex "$@"
fi
exec build/bin/qelvex-host-formats build/plugins/Qelvex.so
