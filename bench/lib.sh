# Shared by every benchmark script: source it, never run it.
#
#   . "$(dirname "$0")/lib.sh"
#   bench_build korvane-bench-NAME      # optimised build of our driver
#   bench_need_tool PEER [PACKAGE]      # apt-get install only when missing
#   bench_tempdir                       # $BENCH_TMP, removed on exit
#   ours() { "$BENCH_BIN/korvane-bench-NAME" ...; }
#   peer() { PEER ...; }
#   bench_compare ours PEER peer        # ends with "ratio ours/PEER: X.XX"
#
# Settings from the environment: BENCH_RUNS (timed runs per side, default 5),
# KORVANE_BENCH_BUILD_DIR (default: the bench preset's build/bench).

set -euo pipefail

BENCH_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BENCH_RUNS="${BENCH_RUNS:-5}"

bench_log() {
    printf '%s\n' "$*" >&2
}

# Configures and builds the optimised (bench preset) targets named.
# Sets BENCH_BIN, the folder of the benchmark drivers.
bench_build() {
    local dir="${KORVANE_BENCH_BUILD_DIR:-}" output
    if ! output="$(
        cd "$BENCH_ROOT"
        if [[ -n "$dir" ]]; then
            cmake --preset bench -B "$dir" && cmake --build "$dir" --target "$@"
        else
            cmake --preset bench && cmake --build --preset bench --target "$@"
        fi 2>&1
    )"; then
        bench_log "$output"
        bench_log "building $* failed"
        exit 1
    fi
    BENCH_BIN="${dir:-$BENCH_ROOT/build/bench}/bench"
}

# Installs PACKAGE (default: TOOL) with apt-get when TOOL is not on the PATH.
bench_need_tool() {
    local tool="$1" package="${2:-$1}"
    command -v "$tool" >/dev/null 2>&1 && return 0
    bench_log "installing $package for $tool"
    local sudo=()
    [[ "$(id -u)" -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$package" >/dev/null
    command -v "$tool" >/dev/null 2>&1 || { bench_log "$tool is still missing"; exit 1; }
}

# Makes BENCH_TMP, a fresh folder removed when the script exits.
bench_tempdir() {
    BENCH_TMP="$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench.XXXXXX")"
    trap 'rm -rf -- "$BENCH_TMP"' EXIT
}

# Seconds one run of the command takes; its output is discarded and a failed
# run stops the benchmark (a failing side would look fast).
bench_time() {
    local start end
    start="$EPOCHREALTIME"
    "$@" >/dev/null 2>&1 || { bench_log "run failed: $*"; exit 1; }
    end="$EPOCHREALTIME"
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

bench_median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { if (NR % 2) printf "%.6f\n", v[(NR + 1) / 2];
              else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_compare OURS_FUNCTION PEER_NAME PEER_FUNCTION
# One warm-up run of each side, then BENCH_RUNS runs of each, alternating so
# that drift of the machine hits both sides alike. Prints each side's median
# in seconds and, last, "ratio ours/PEER_NAME: X.XX" (below 1: ours is faster).
bench_compare() {
    local ours="$1" peerName="$2" peer="$3"
    local oursTimes=() peerTimes=() i
    bench_time "$ours" >/dev/null
    bench_time "$peer" >/dev/null
    for ((i = 0; i < BENCH_RUNS; i++)); do
        oursTimes+=("$(bench_time "$ours")")
        peerTimes+=("$(bench_time "$peer")")
    done
    local oursMedian peerMedian
    oursMedian="$(bench_median "${oursTimes[@]}")"
    peerMedian="$(bench_median "${peerTimes[@]}")"
    echo "ours: ${oursMedian} s (median of ${BENCH_RUNS})"
    echo "${peerName}: ${peerMedian} s (median of ${BENCH_RUNS})"
    awk -v o="$oursMedian" -v p="$peerMedian" 'BEGIN { exit !(o > 0 && p > 0) }' ||
        { bench_log "a side ran too fast to measure: use a larger input"; exit 1; }
    awk -v o="$oursMedian" -v p="$peerMedian" -v n="$peerName" \
        'BEGIN { printf "ratio ours/%s: %.2f\n", n, o / p }'
}
