#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: with no arguments
# `qelvex demo out/` (out/ beside this script), otherwise `qelvex ARGS...`
# with paths taken from where run.sh was started.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
(cd "$here" && scripts/setup.sh && scripts/build.sh release >/dev/null)
qelvex="$here/build/bin/qelvex"
if [ $# -eq 0 ]; then
  cd "$here"
  exec "$qelvex" demo out/
fi
exec "$qelvex" "$@"
