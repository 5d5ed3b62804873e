#!/usr/bin/env bash
# Installs the build into a scratch prefix with `cmake --install` and checks that a desktop finds everything
# there: the binary, its voice module, its shared files, the polkit action, a valid desktop entry naming the
# installed binary and icon, the scalable icon, and a binary that names the same desktop entry.
# Usage: check-install.sh BUILD_DIR DESKTOP_ID
set -euo pipefail
build=$1
id=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A prefix with a blank in it: nothing may depend on /usr or on word splitting.
prefix="$scratch/any prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
need_file() {
    [[ -f "$prefix/$1" ]] || fail "missing $1"
}

need_file bin/quorvanta
[[ -x "$prefix/bin/quorvanta" ]] || fail "bin/quorvanta is not executable"
# Voice mode's engines, loaded from bin/../lib/quorvanta when voice mode first opens.
need_file lib/quorvanta/quorvanta-voice.so
need_file share/quorvanta/deployment.ini
need_file share/quorvanta/logo.svg
ls "$prefix/share/quorvanta/fonts/"*.ttf >/dev/null 2>&1 || fail "no fonts under share/quorvanta/fonts"
ls "$prefix/share/quorvanta/icons/"*.svg >/dev/null 2>&1 || fail "no symbols under share/quorvanta/icons"
need_file share/polkit-1/actions/in.quorvanta.reveal-key.policy
need_file "share/icons/hicolor/scalable/apps/$id.svg"
entry="$prefix/share/applications/$id.desktop"
need_file "share/applications/$id.desktop"

if [[ -f "$entry" ]]; then
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
    else
        fail "desktop-file-validate is not installed (package desktop-file-utils)"
    fi
    value() { sed -n "s/^$1=//p" "$entry" | head -n 1; }
    # Exec is a command line, so the path (with its blank) is quoted; TryExec is the plain path.
    [[ "$(value Exec)" == "\"$prefix/bin/quorvanta\"" ]] || fail "Exec is '$(value Exec)', not the installed binary"
    [[ "$(value TryExec)" == "$prefix/bin/quorvanta" ]] || fail "TryExec is '$(value TryExec)'"
    [[ "$(value Icon)" == "$id" ]] || fail "Icon is '$(value Icon)', not $id"
    [[ "$(value Categories)" == "Office;Finance;" ]] || fail "Categories is '$(value Categories)'"
    [[ "$(value StartupWMClass)" == "Quorvanta" ]] || fail "StartupWMClass is '$(value StartupWMClass)'"
    [[ -n "$(value Name)" && -n "$(value Comment)" ]] || fail "Name or Comment is empty"
fi

# The running application names this entry (QGuiApplication::setDesktopFileName), so the name is in the binary,
# as the UTF-16 text of a QStringLiteral.
python3 - "$prefix/bin/quorvanta" "$id" <<'PY' || fail "the binary does not name the desktop entry $id"
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if sys.argv[2].encode("utf-16-le") in data else 1)
PY

# The installed binary finds its shared files beside it, whatever the prefix.
[[ -d "$prefix/bin/../share/quorvanta/fonts" ]] || fail "share/quorvanta is not beside bin/"

if ((failures > 0)); then
    echo "installed tree:" >&2
    (cd "$prefix" && find . -not -path './share/quorvanta/*' | sort) >&2
    exit 1
fi
echo "install into '$prefix' checked"
