# Functions the bench scripts share; sourced, not run. The caller sets
# `jobs` (build jobs) and `reps` (runs of each case).

# A Release build with the benchmarks of a source folder's targets.
bench_build() {  # folder, source folder, targets...
    local dir="$1" src="$2"
    shift 2
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF -DNV_BENCH=ON "${launcher[@]}" >/dev/null
    cmake --build "$dir" -j"$jobs" --target "$@" >/dev/null
}

# The machine's load, printed around the runs: on a shared machine compare
# the sides, not the runs.
bench_load() {  # before | after
    if [ "$1" = before ]; then
        echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores), $reps runs of each"
    else
        echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
    fi
}

# Masks what differs by nature in a link's outputs out-SIDE.*: the map's
# dates and output names, the time stamp of the absolute file.
bench_mask_link() {  # folder, side
    perl -0777 -pi -e 'substr($_, 4, 4) = "\0\0\0\0" if length($_) >= 8' "$1/out-$2.ld"
    SIDE=$2 perl -pi -e 's/\d\d-[A-Z][a-z][a-z]-\d\d\s+\d\d:\d\d:\d\d/<date>/g; s/^Date:.*/Date: <date>/; s/out-$ENV{SIDE}/out-SIDE/g' "$1/out-$2.map"
}

# The median of an awk expression over the fields of a file's lines.
bench_median() {  # file, awk expression
    awk "{ print $2 }" "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
