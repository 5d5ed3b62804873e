# Sourced by the benchmarks that drive the real application on a display of their own: `work` (a scratch folder,
# removed at exit) and `pids` (stopped at exit, last first), a virtual X display with a window manager, and the
# demo core as scripts/run uses it. `bench_name` names the script in its messages; `source_root` is the tree whose
# demo core runs.
work=$(mktemp -d)
pids=()
cleanup() {
    local p
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own with a window manager.
Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
if [[ ! -s "$work/display" ]]; then
    echo "$bench_name: the virtual display did not start; skipped"
    exit 0
fi
export DISPLAY=":$(head -n 1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# The demo core as scripts/run uses it.
mkdir -p "$work/runtime/.venv/bin"
ln -s "$(command -v python3)" "$work/runtime/.venv/bin/python"
ln -s "$source_root/tests/fake_core/quorvanta" "$work/runtime/quorvanta"
touch "$work/runtime/demo-core.flag"
export QUORVANTA_REPO="$work/runtime" QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
