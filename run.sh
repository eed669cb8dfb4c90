#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: with no arguments
# `qelvex demo out/` (out/ beside this script), otherwise `qelvex ARGS...`
# with paths taken from where run.sh was started.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# Stages on stderr, so that the first run (a few minutes) does not look
# stuck; on a terminal the build shows its own progress line, elsewhere it
# stays quiet unless it fails.
say() { echo "run.sh: $*" >&2; }
say "checking the packages the build needs"
(cd "$here" && scripts/setup.sh >&2)
if [ -f "$here/build/build.ninja" ]; then
  say "bringing build/ up to date"
else
  say "configuring and building in build/ (the first build takes a few minutes)"
fi
if [ -t 2 ]; then
  (cd "$here" && scripts/build.sh release >&2)
else
  log="$(mktemp)"
  if ! (cd "$here" && scripts/build.sh release >"$log" 2>&1); then
    tail -n 40 "$log" >&2
    rm -f "$log"
    say "the build failed (its last lines are above)"
    exit 2
  fi
  rm -f "$log"
fi
say "built; running qelvex"
qelvex="$here/build/bin/qelvex"
if [ $# -eq 0 ]; then
  cd "$here"
  exec "$qelvex" demo out/
fi
exec "$qelvex" "$@"
