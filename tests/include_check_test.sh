#!/usr/bin/env bash
# The include check's own test: each case adds one line to one file of a copy of the tree (a new
# file where it names none) and expects the check to refuse it or to let it through; the copy as
# it is must pass.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
check=$source/scripts/check-includes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/tree output=$work/output
mkdir "$copy"

mapfile -d '' tracked < <(cd "$source" && git ls-files -z)
(cd "$source" && for file in "${tracked[@]}"; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents -t "$copy")
git -C "$copy" init -q
git -C "$copy" add -A

# Outcome | file | the line added.
CASES=(
    'refuse|tests/play_test.cpp|#include <platform/standin/surface.h>'
    'refuse|tests/play_test.cpp|#include "../platform/standin/surface.h"'
    'refuse|tests/play_test.cpp|#include "platform/standin/./surface.h"'
    'refuse|tests/play_test.cpp|#include "platform/standin/surface.h"// note'
    'refuse|tests/play_test.cpp|#  include<platform/standin//surface.h>'
    'refuse|bench/frame_bench.cpp|#include "platform/standin/surface.h"'
    'refuse|tests/play_test.cpp|#include "SDL.h"'
    'refuse|tests/play_test.cpp|#include "ft2build.h"'
    'refuse|tests/play_test.cpp|#include <SDL2/SDL_video.h>'
    'refuse|tests/play_test.cpp|#include <png.h>'
    'refuse|tests/play_test.cpp|#include "iconv.h"'
    'refuse|tests/play_test.cpp|#include <emscripten/html5.h>'
    'refuse|bench/frame_bench.cpp|#include <Windows.h>'
    'refuse|assets/art/main.cpp|#include <fontconfig/fontconfig.h>'
    'refuse|tests/play_test.cpp|#include FT_FREETYPE_H'
    'refuse|game/play.cpp|#include "game/../platform/standin/surface.h"'
    'refuse|game/play.cpp|#include "platform/standin/gdi_text.h"'
    'refuse|game/play.cpp|#include "../app/frame.h"'
    'refuse|game/play.cpp|#include <stdio.h>'
    'refuse|game/play.cpp|#include <immintrin.h>'
    'refuse|game/play.cpp|#include "vector"'
    'refuse|display/blit.cpp|#include "display/../game/scene.h"'
    'refuse|display/blit.cpp|#include "ddraw.h"'
    'refuse|app/frame.cpp|#include "tests/support/frame_driver.h"'
    'refuse|platform/standin/kernel.cpp|#include "game/scene.h"'
    'refuse|game/x.hpp|#include "app/frame.h"'
    'refuse|game/x.cc|#include "app/frame.h"'
    'refuse|game/x.cpp.in|#include "app/frame.h"'
    'refuse|audio/x.cpp|#include <vector>'
    'refuse|x.cpp|#include <vector>'
    'refuse|assets/no_resources.cpp|#include "platform/user.h"'
    'refuse|assets/resources.rc|#include "platform/kernel.h"'
    'refuse|assets/art/main.cpp|#include "game/scene.h"'
    'refuse|tests/play_test.cpp|#include "../../outside.h"'
    'refuse|tests/play_test.cpp|#include platform/user.h'
    "refuse|tests/play_test.cpp|#include 'platform/user.h'"
    $'refuse|tests/play_test.cpp|#include \\\n"platform/standin/surface.h"'
    'refuse|platform/host/picture.cpp|#include "platform/sdl/sdl_host.h"'
    'refuse|platform/standin/user.cpp|#include "platform/headless/test_controls.h"'
    'refuse|platform/fonts/faces.cpp|#include "platform/host/host.h"'
    'refuse|platform/ddraw.h|#include "platform/standin/surface.h"'
    'refuse|platform/web/page.cpp|#include "platform/win32/win32_host.h"'
    'refuse|platform/win32/host.cpp|#include "../sdl/sdl_host.h"'
    'refuse|platform/sdl/events.cpp|#include "platform/headless/test_controls.h"'
    'refuse|platform/headless/host_headless.cpp|#include "platform/linux/screenshot_file.h"'
    'refuse|platform/linux/screenshot_file.cpp|#include "platform/sdl/sdl_host.h"'
    'refuse|platform/classic/paced_flip.cpp|#include "platform/standin/messages.h"'
    'refuse|platform/audio/x.cpp|#include <vector>'
    'refuse|platform/host/pacing.cpp|#include <SDL.h>'
    'refuse|platform/web/page.cpp|#include <SDL2/SDL_video.h>'
    'refuse|platform/standin/gdi_text.cpp|#include <ft2build.h>'
    'refuse|platform/standin/gdi_text.cpp|#include FT_FREETYPE_H'
    'refuse|platform/sdl/events.cpp|#include <fontconfig/fontconfig.h>'
    'refuse|platform/host/keys.cpp|#include "iconv.h"'
    'refuse|platform/sdl/presentation.cpp|#include <png.h>'
    'refuse|platform/host/layout.cpp|#include <emscripten/html5.h>'
    'refuse|platform/standin/kernel.cpp|#include <Windows.h>'
    'refuse|platform/linux/x.cpp|#include <wincodec.h>'
    'pass|platform/sdl/x.cpp|#include "platform/linux/screenshot_file.h"'
    'pass|platform/headless/x.cpp|#include "platform/standin/surface.h"'
    'pass|platform/fonts/freetype/x.cpp|#include <fontconfig/fontconfig.h>'
    'pass|platform/linux/x.cpp|#include <png.h>'
    'pass|platform/sdl/x.cpp|#include <SDL_gamecontroller.h>'
    'pass|platform/classic/platform/x.h|#include <ddraw.h>'
    'pass|platform/web/x.cpp|#include <emscripten.h>'
    'pass|platform/win32/x.cpp|#include <windows.h>'
    'pass|game/x.cpp|#include "platform/user.h" // the window handle'
    'pass|app/x.cpp|#include "../game/scene.h"'
    'pass|game/play.cpp|#include "scene.h"'
    'pass|tests/x.cpp|#include "platform/standin/messages.h"'
    'pass|tests/x.cpp|#include <X11/Xlib.h>'
    'pass|assets/x.cpp|#include "platform/resource_table.h"'
)

# Each case in a copy of its own, as many at once as there are processors.
run_case() {
    local entry=$1 tree=$2 outcome file added got
    IFS='|' read -r outcome file added <<<"${entry%%$'\n'*}"
    [[ $entry == *$'\n'* ]] && added+=$'\n'${entry#*$'\n'}
    cp -a "$copy" "$tree"
    mkdir -p "$tree/$(dirname "$file")"
    printf '%s\n' "$added" >>"$tree/$file"
    git -C "$tree" add -- "$file"
    if "$check" "$tree" >"$tree.output" 2>&1; then got=pass; else got=refuse; fi
    if [[ $got == refuse && $outcome == refuse ]] && ! cut -d: -f1 "$tree.output" | grep -qxF "$file"; then
        got="a refusal of another file"
    fi
    if [[ $got != "$outcome" ]]; then
        echo "FAILED: $file + ${added//$'\n'/\\n}: expected $outcome, got $got"
        cat "$tree.output"
    fi
    rm -rf "$tree"
}

failures=0
if ! "$check" "$copy" >"$output"; then
    echo "FAILED: the tree as it is was refused"
    cat "$output"
    failures=$((failures + 1))
fi
at_once=$(nproc)
for index in "${!CASES[@]}"; do
    run_case "${CASES[$index]}" "$work/case-$index" >"$work/failure-$index" &
    (($(jobs -rp | wc -l) < at_once)) || wait -n
done
wait
for index in "${!CASES[@]}"; do
    if [[ -s $work/failure-$index ]]; then
        cat "$work/failure-$index"
        failures=$((failures + 1))
    fi
done

echo "${#CASES[@]} cases and the tree as it is: $failures failed"
[ "$failures" -eq 0 ]
