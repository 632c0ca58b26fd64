#!/usr/bin/env bash
# Installs code-server (VS Code for the browser) and playwright-core from the
# committed package-lock.json, with nothing but the npm registry: VS Code's
# native modules build against the machine's Node.js headers (/usr/include/node;
# Debian's libkrb5-dev for its Kerberos module), and the ripgrep that
# @vscode/ripgrep would download from GitHub is Debian's rg, put where that
# download is cached: under $TMPDIR, named after the release it asks for.
set -euo pipefail
cd "$(dirname "$0")"
ripgrep_package=1.15.11   # the @vscode/ripgrep of code-server 4.100.3
ripgrep_release=v13.0.0-10
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
mkdir "$cache/vscode-ripgrep-cache-$ripgrep_package"
tar -czf "$cache/vscode-ripgrep-cache-$ripgrep_package/ripgrep-$ripgrep_release-x86_64-unknown-linux-musl.tar.gz" \
  -C "$(dirname "$(command -v rg)")" rg
TMPDIR=$cache npm_config_unsafe_perm=true npm_config_yes=true npm_config_nodedir=/usr \
  npm ci --no-audit --no-fund
# The ripgrep in place is the one given.
cmp node_modules/code-server/lib/vscode/node_modules/@vscode/ripgrep/bin/rg "$(command -v rg)"
