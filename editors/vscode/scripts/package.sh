#!/usr/bin/env bash
# Packs the extension twice, each with the defcheck of its platform in bin/:
#   scripts/package.sh LINUX_DEFCHECK WINDOWS_DEFCHECK_EXE OUTDIR PAGE_WASM
# gives OUTDIR/pelodrin-defcheck-linux-x64-VERSION.vsix and
# OUTDIR/pelodrin-defcheck-win32-x64-VERSION.vsix. Works offline: the npm
# packages come from `npm ci` beforehand, and the client is bundled into one
# file, so no dependency is looked up. The programs are copied, never run:
# the extension starts them with --lsp; both are stripped on the way (the
# Windows one by MinGW-w64's strip). A program given as - leaves its platform's .vsix out.
# PAGE_WASM is the page's built module (build/default/web/page.wasm): the
# table editor takes it and the page's scripts (scripts/bundle_table.js).
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 LINUX_DEFCHECK WINDOWS_DEFCHECK_EXE OUTDIR PAGE_WASM" >&2
  exit 2
fi
[ -f "$4" ] || { echo "$0: $4: no such file" >&2; exit 2; }
page_wasm=$(realpath "$4")
targets=""
for program in "$1" "$2"; do
  [ "$program" = - ] || [ -f "$program" ] || { echo "$0: $program: no such file" >&2; exit 2; }
done
[ "$1" = - ] || { linux_program=$(realpath "$1"); targets="linux-x64"; }
[ "$2" = - ] || { windows_program=$(realpath "$2"); targets="$targets win32-x64"; }
mkdir -p "$3"
outdir=$(realpath "$3")
cd "$(dirname "$0")/.."

vsce=$(pwd)/node_modules/.bin/vsce
version=$(node -p 'require("./package.json").version')
npx --no-install esbuild src/extension.js --bundle --outfile=dist/extension.js \
  --external:vscode --format=cjs --platform=node --target=node18 --log-level=warning
node scripts/bundle_table.js "$page_wasm" dist

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for target in $targets; do
  rm -rf "$stage/extension"
  mkdir -p "$stage/extension/bin" "$stage/extension/dist"
  cp -r package.json package.nls.json package.nls.ja.json l10n README.md README.ja.md LICENSE \
    language-configuration.json syntaxes images "$stage/extension/"
  cp dist/extension.js dist/table_module.js dist/table_view.js dist/table_view.css "$stage/extension/dist/"
  if [ "$target" = linux-x64 ]; then
    install -s -m 755 "$linux_program" "$stage/extension/bin/defcheck"
  else
    install -s --strip-program=x86_64-w64-mingw32-strip -m 755 "$windows_program" "$stage/extension/bin/defcheck.exe"
  fi
  vsix="$outdir/pelodrin-defcheck-$target-$version.vsix"
  # The README's link to README.ja.md stays relative: both are in the extension.
  (cd "$stage/extension" && "$vsce" package --no-dependencies --allow-missing-repository --no-rewrite-relative-links \
    --target "$target" --out "$vsix")
done
