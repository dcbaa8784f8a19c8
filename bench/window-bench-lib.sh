# The helpers the window benchmarks share (bench/window-vs-nogui, bench/search-window-vs-nogui):
# sourced by them after they set "work" (their temporary folder).

# home NAME [SETTINGS...]: a private home for the program whose stored settings hold the
# given elements; prints the environment assignments for it.
home() {
  local dir=$work/home-$1
  shift
  mkdir -p "$dir/.config/QIV Software/Korvalin" "$dir/.local/share" "$dir/.cache"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<GlobalOptions Type="TGlobalOptions">'
    # The question of the first starts (which kind of user) would wait for an answer.
    echo '  <ShowUILevelDialog>False</ShowUILevelDialog>'
    printf '  %s\n' "$@"
    echo '</GlobalOptions>'
  } >"$dir/.config/QIV Software/Korvalin/GlobalOptions.xml"
  echo "HOME=$dir XDG_CONFIG_HOME=$dir/.config XDG_DATA_HOME=$dir/.local/share XDG_CACHE_HOME=$dir/.cache XDG_RUNTIME_DIR=$dir"
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
wall_of() { awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (j = 1; j <= n; j++) s = s * 60 + p[j]; print s}' "$1"; }
cpu_of() { awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {printf "%.3f", u + s}' "$1"; }
rss_of() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }
# The gap figures of a probe file: "p99_ms max_ms" of its tick intervals.
gaps_of() {
  awk -F= '$1 == "interval_us" {print $2}' "$1" | sort -g |
    awk '{v[NR] = $1} END {if (NR == 0) {print "nan nan"; exit} i = int(NR * 0.99 + 0.999); if (i < 1) i = 1; if (i > NR) i = NR;
         printf "%.1f %.1f\n", v[i] / 1000, v[NR] / 1000}'
}

# measure NAME WINDOWED ENV... -- COMMAND ARGS...: a warm-up, then RUNS timed runs of
# COMMAND ARGS (under xvfb-run when WINDOWED is 1, its main thread's gaps recorded, the
# window closed once it shows the end of its scan or searches); @XML@ or @CSV@ in ARGS is a
# fresh file that the run must write. Appends "NAME wall cpu rss p99 max worst" (medians)
# to $work/results. Needs "runs" and "bench" (the script's name, for its messages).
measure() {
  local name=$1 windowed=$2
  shift 2
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  local walls=() cpus=() rsss=() p99s=() maxs=() worst=0
  for ((i = 0; i <= runs; i++)); do
    rm -f "$work/output.xml" "$work/output.csv" "$work/gaps"
    local args=("$@")
    args=("${args[@]/#@XML@/$work/output.xml}")
    args=("${args[@]/#@CSV@/$work/output.csv}")
    if [ "$windowed" = 1 ]; then
      env "${envs[@]}" KORVALIN_MAIN_THREAD_GAPS="$work/gaps" KORVALIN_BENCH_CLOSE_AFTER_SCAN=1 QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/time -v -o "$work/time" "${args[@]}" \
        >"$work/out" 2>"$work/err" || { echo "$bench: $name failed:" >&2; cat "$work/err" >&2; exit 1; }
    else
      env -u DISPLAY -u WAYLAND_DISPLAY "${envs[@]}" /usr/bin/time -v -o "$work/time" "${args[@]}" \
        >"$work/out" 2>"$work/err" || { echo "$bench: $name failed:" >&2; cat "$work/err" >&2; exit 1; }
    fi
    local output
    for output in "$work/output.xml" "$work/output.csv"; do
      case " ${args[*]} " in
        *" $output "*) [ -s "$output" ] || { echo "$bench: $name wrote no $output" >&2; cat "$work/err" >&2; exit 1; } ;;
      esac
    done
    ((i > 0)) || continue
    walls+=("$(wall_of "$work/time")")
    cpus+=("$(cpu_of "$work/time")")
    rsss+=("$(rss_of "$work/time")")
    if [ "$windowed" = 1 ]; then
      [ -s "$work/gaps" ] || { echo "$bench: $name recorded no gaps (a build without benchmarks?)" >&2; exit 1; }
      read -r p99 max <<<"$(gaps_of "$work/gaps")"
      p99s+=("$p99")
      maxs+=("$max")
      worst=$(awk -v a="$worst" -v b="$max" 'BEGIN {print (b > a ? b : a)}')
    fi
  done
  if [ "$windowed" = 1 ]; then
    echo "$name $(median "${walls[@]}") $(median "${cpus[@]}") $(median "${rsss[@]}") $(median "${p99s[@]}") $(median "${maxs[@]}") $worst" >>"$work/results"
  else
    echo "$name $(median "${walls[@]}") $(median "${cpus[@]}") $(median "${rsss[@]}") - - -" >>"$work/results"
  fi
}
