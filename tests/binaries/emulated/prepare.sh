#!/usr/bin/env bash
# Makes the emulated i386 machine for the Windows tests when they need it:
# when this machine's kernel runs no 32-bit code (Wine says "Exec format
# error"), or when VELLUMARK_EMULATED_I386=1 asks for that path. Otherwise
# nothing is built (exit 77, skipped). Built once per checkout, then reused.
#   prepare.sh MACHINE_DIR
set -euo pipefail
machine=$1
here=$(dirname "$0")
if [ "${VELLUMARK_EMULATED_I386:-}" != 1 ]; then
  if command -v wine >/dev/null; then
    probe=$(wine --version 2>&1 || true)
    if [[ $probe != *"Exec format error"* ]]; then
      echo "Wine runs 32-bit programs natively here: no emulated machine is needed"
      exit 77
    fi
  else
    echo "Wine is missing: the Windows tests skip or fail on their own"
    exit 77
  fi
fi
started=$SECONDS
bash "$here/make_root.sh" "$machine"
echo "the emulated i386 machine is ready in $machine ($((SECONDS - started)) s)"
