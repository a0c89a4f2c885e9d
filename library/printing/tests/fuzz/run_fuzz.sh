#!/usr/bin/env bash
# Runs the PILF/Zebra fuzz target (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) for a bounded time.  The build system makes the
# target in its clang sub-build (library/printing/tests/extra.cmake).
#   run_fuzz.sh FUZZER WORK_DIR SECONDS
set -euo pipefail
fuzzer=$1
work=$2
seconds=${3:-30}
if [ -z "$fuzzer" ]; then
  echo "clang++ is missing (Debian package clang); the build made no fuzz target" >&2
  exit 1
fi
if [ ! -x "$fuzzer" ]; then
  echo "fuzz target $fuzzer is not built" >&2
  exit 1
fi
rm -rf "$work/corpus" && mkdir -p "$work/corpus"

# Seeds: the shapes of line the formatters write.
seed() { printf '%b' "$2" > "$work/corpus/$1"; }
seed ex1 '\x10~RT0~AO2,3~RX1~RY1{AB}\n~PN2~FE'
seed ex2 '\x13~RX3.5~RY1.5~BSCODE128~BW.25($B=%Ma00)~RY12.0~CW2.0~CH2.0~CP.2{Ma00}'
seed ex3 '\x10~RT90~AO0.00,50.80\n~CB20{ABCDEFGHIJKL}~CE~TB10{xy^z}~TE\n~BX10,5,.3~RB4,4~HL5,.2~VL5,.2~GS0~GS3,20,20'
seed ex4 '\x13~RT180~BSCODABAR(A123B)~BSDATAMATRIX~BH.5(=<W1234)~BSCODE39(*12*)~BR.5~BSINT2OF5(12345)'
seed ex5 '\x30~RT270~CB40($C1234^BAB)~ZP^MMT}*comment~PN3~FE'
# Found by this fuzzer: a ratio far below one once broke the number formatter.
seed ex6 '\x13*\x13*)~BR.000000000000000000000000000000000000000000000000015692542701593194847\x10~RT9( '

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A fresh corpus of the seeds, a fixed seed and a run count make every test
# run replay the same inputs (the time limit only cuts the sequence short on
# a slow machine); fuzz longer by hand with another -seed.
"$fuzzer" "$work/corpus" -seed=1 -runs=400000 -max_total_time="$seconds" -timeout=10 \
  -max_len=4096 -rss_limit_mb=2048 -artifact_prefix="$work/" -print_final_stats=1 2>&1 | tail -25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "fuzz target failed with status $status" >&2
  exit "$status"
fi
echo "fuzz run clean for ${seconds}s"
