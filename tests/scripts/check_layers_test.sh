#!/bin/sh
# Runs scripts/check-layers on small trees, one case a line: the file to add,
# the line it holds, and whether the check must pass or fail.
set -eu

checker=${1:?usage: check_layers_test.sh path/to/check-layers}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

failures=0
run_case() {  # expected file text
    expected=$1 file=$2 text=$3
    tree="$work/tree"
    rm -rf "$tree"
    mkdir -p "$tree/platform" "$tree/core" "$tree/engine" "$tree/ui/toolkit" "$tree/ui/windows" "$tree/app"
    # A tree that keeps its layers, so each case adds exactly one include.
    printf '#pragma once\n#include <string>\n' > "$tree/platform/Fd.h"
    printf '#include "core/Model.h"\n#include "platform/Fd.h"\n#include <sqlite3.h>\n' > "$tree/core/Model.cpp"
    printf '#include "core/Model.h"\n#include "engine/Scan.h"\n' > "$tree/engine/Scan.cpp"
    printf '#include "ui/toolkit/Grid.h"\n#include "core/Model.h"\n#include <wx/wx.h>\n' > "$tree/ui/toolkit/Grid.cpp"
    printf '#include "ui/windows/Dialog.h"\n#include "engine/scan_events.h"\n' > "$tree/ui/windows/Dialog.cpp"
    printf '#include "app/Main.h"\n#include "ui/windows/Dialog.h"\n' > "$tree/app/Main.cpp"
    mkdir -p "$(dirname "$tree/$file")"
    printf '%s\n' "$text" >> "$tree/$file"

    if "$checker" "$tree" > "$work/out" 2>&1; then outcome=pass; else outcome=fail; fi
    if [ "$outcome" != "$expected" ]; then
        echo "FAILED: $file with '$text' should $expected, did $outcome:"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}

run_case pass core/Store.cpp        '#include "core/Model.h"'
run_case pass core/Store.cpp        '#include "Model.h"'
run_case pass app/Other.cpp         '#include "engine/Scan.h"'
run_case pass tests/app/Main_test.cpp '#include "app/Main.h"'
run_case pass tests/support/Fake.h  '#include "ui/windows/Dialog.h"'
run_case pass platform/gtk/dark.cpp '#include <gtk/gtk.h>'
run_case pass ui/toolkit/Paint.cpp  '#include <gdk/gdk.h>'
run_case pass core/Store.cpp        '// #include "engine/Scan.h" is what a core file must not do'
run_case fail platform/Fd.cpp       '#include "core/Model.h"'
run_case fail core/Store.cpp        '#include "engine/Scan.h"'
run_case fail core/Store.cpp        '#include "ui/toolkit/Grid.h"'
run_case fail core/Store.cpp        '#include "../engine/Scan.h"'
run_case fail engine/Probe.cpp      '#  include "ui/windows/Dialog.h"'
run_case fail ui/toolkit/Grid.cpp   '#include "ui/windows/Dialog.h"'
run_case fail ui/toolkit/Grid.cpp   '#include "engine/Scan.h"'
run_case fail ui/windows/Dialog.cpp '#include "app/Main.h"'
run_case fail tests/core/Model_test.cpp '#include "engine/Scan.h"'
run_case fail tests/support/Fake.h  '#include "app/Main.h"'
run_case pass bench/icons_bench.cpp '#include "app/Main.h"'
run_case pass tools/shots/main.cpp  '#include "app/Main.h"'
run_case pass tools/shots/main.cpp  '#include "tests/support/Fake.h"'
run_case fail app/Other.cpp         '#include "tools/shots/capture.h"'
run_case fail tests/support/Fake.h  '#include "tools/shots/capture.h"'
run_case fail tests/ui/toolkit/Grid_test.cpp '#include "ui/windows/Dialog.h"'
run_case fail core/Theme.cpp        '#include <gtk/gtk.h>'
run_case fail engine/Notify.cpp     '#include <glib.h>'
run_case fail engine/Notify.cpp     '#include <gio/gio.h>'
run_case fail core/Screen.h         '#include <gdk/gdkx.h>'
run_case pass app/MainWindow.cpp    '#include "app/MonitorBoard.h"'
run_case pass app/GridPainter.cpp   '#include "app/MonitorBoard.h"'
run_case pass app/MonitorBoard.cpp  '#include "app/AlarmRule.h"'
run_case pass app/MonitorBoard.cpp  '#include "core/Target.h"'
run_case pass app/MonitorBoard.cpp  '#include <wx/string.h>'
run_case fail app/GridPainter.cpp   '#include "app/MainWindow.h"'
run_case fail app/AlarmNotifier.h   '#include "app/Quorvantile.h"'
run_case fail app/MonitorBoard.cpp  '#include "app/MainWindow.h"'
run_case fail app/MonitorBoard.h    '#include "app/GridPainter.h"'
run_case fail app/AlarmRule.cpp     '#include "ui/toolkit/Grid.h"'
run_case fail app/MonitorBoard.cpp  '#include "engine/Scan.h"'
run_case fail app/CellKey.h         '#include <wx/colour.h>'

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases as expected"
