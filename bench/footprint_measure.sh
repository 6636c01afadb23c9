# Measuring helpers shared by the footprint scripts; sourced, not run.

ticks_per_second=$(getconf CLK_TCK)

# User + system CPU ticks of a process (fields 14 and 15 of its stat, after the command name).
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

now_ns() { date +%s%N; }

# Samples the resident memory of PID every 10 s for SECONDS, printing each sample; NAME prefixes
# the complaint when the process dies. Leaves the samples in rss_samples.
sample_rss() {
  local name=$1 pid=$2 seconds=$3 elapsed rss
  rss_samples=()
  for ((elapsed = 10; elapsed <= seconds; elapsed += 10)); do
    sleep 10
    kill -0 "$pid" 2>/dev/null || { echo "$name: the program died" >&2; exit 1; }
    rss=$(rss_mb "$pid")
    rss_samples+=("$rss")
    echo "  ${elapsed} s: RSS $rss MB"
  done
}

# Prints the CPU share between two tick and time readings and the memory samples' first and last,
# with the goals given as text.
report_footprint() {
  local ticks=$1 ns=$2 cpu_goal=$3 rss_goal=$4
  awk -v ticks="$ticks" -v hz="$ticks_per_second" -v ns="$ns" -v first="${rss_samples[0]}" \
    -v last="${rss_samples[-1]}" -v cpu_goal="$cpu_goal" -v rss_goal="$rss_goal" 'BEGIN {
      cpu = ticks / hz; wall = ns / 1e9
      printf "CPU: %.2f s user+system over %.1f s wall = %.2f %% of one core (goal %s)\n",
             cpu, wall, 100 * cpu / wall, cpu_goal
      printf "RSS: %.1f MB first, %.1f MB last, change %+.1f MB (goal %s)\n",
             first, last, last - first, rss_goal
    }'
}
