#!/usr/bin/env bash
# Random-kill harness for the save folder (run by hand, not in CI). Plays career levels with the
# autopilot in the headless demo and SIGKILLs the game at a random moment, RUNS times; after each
# kill a fresh start reads the save back. It counts unreadable saves (any file set aside or a
# start that could not read its save) and rollbacks (cash or unlocked levels lower than a start
# already saw), and exits non-zero when either is above 0.
#   bash scripts/kill_harness.sh [RUNS] [MAX_SECONDS_BEFORE_KILL]
set -uo pipefail
cd "$(dirname "$0")/.."
runs="${1:-200}"
maxWait="${2:-1.5}"
game="${KERB_GAME:-build/kerbline}"
[ -x "$game" ] || { echo "build the game first ($game)"; exit 2; }
export SDL_AUDIODRIVER=dummy

dir=$(mktemp -d /tmp/kerb-kill-XXXXXX)
save="$dir/save"
check="$dir/check.kbs"
printf 'pref TotalEarning int 0\npref UnlockedLevel int 0\nquit\n' >"$check"

unreadable=0 rollbacks=0 credited=0 finished=0
cash=0 unlocked=0
for ((i = 1; i <= runs; i++)); do
  level=$((RANDOM % 3 + 1))
  "$game" --headless --level "$level" --save-dir "$save" >"$dir/run.log" 2>&1 &
  pid=$!
  sleep "$(awk -v r="$RANDOM" -v m="$maxWait" 'BEGIN { printf "%.3f", r / 32767 * m }')"
  if kill -KILL "$pid" 2>/dev/null; then :; else finished=$((finished + 1)); fi
  wait "$pid" 2>/dev/null

  "$game" --headless --script "$check" --save-dir "$save" >"$dir/check.log" 2>&1
  if grep -qE "could not be read|cannot be read now|set aside|not be saved" "$dir/check.log" ||
     ls "$save" | grep -q "corrupt-"; then
    unreadable=$((unreadable + 1))
    echo "run $i: unreadable save"; grep -E "could not|cannot|set aside" "$dir/check.log"
    mkdir -p "$dir/kept-$i" && cp -a "$save"/. "$dir/kept-$i"/
    find "$save" -name '*corrupt-*' -delete
  fi
  nowCash=$(sed -n 's/^TotalEarning = //p' "$dir/check.log")
  nowUnlocked=$(sed -n 's/^UnlockedLevel = //p' "$dir/check.log")
  nowCash=${nowCash:-0} nowUnlocked=${nowUnlocked:-0}
  if [ "$nowCash" -lt "$cash" ] || [ "$nowUnlocked" -lt "$unlocked" ]; then
    rollbacks=$((rollbacks + 1))
    echo "run $i: rollback: cash $cash -> $nowCash, unlocked $unlocked -> $nowUnlocked"
  fi
  [ "$nowCash" -gt "$cash" ] && credited=$((credited + 1))
  cash=$nowCash unlocked=$nowUnlocked
done

echo "runs: $runs (killed $((runs - finished)), ended by themselves $finished)"
echo "runs that saved new cash: $credited; final cash $cash, unlocked level $unlocked"
echo "unreadable saves: $unreadable"
echo "rollbacks: $rollbacks"
[ "$unreadable" -eq 0 ] && [ "$rollbacks" -eq 0 ] && rm -rf "$dir" || echo "kept: $dir"
[ "$unreadable" -eq 0 ] && [ "$rollbacks" -eq 0 ]
