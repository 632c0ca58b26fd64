#!/bin/sh
# One Wine server for the whole Windows suite, in a Wine prefix of the build
# tree's own: "start" before the first test, "stop" after the last. Servers
# started and stopped by tests running side by side cut each other's
# clients off ("recvmsg: Connection reset by peer").
#   wine_server.sh start|stop WINESERVER WINE
set -u
action=$1 wineserver=$2 wine=$3
export WINEDEBUG=-all
: "${WINEPREFIX:?WINEPREFIX must name the suite's own prefix}"
case $action in
start)
  mkdir -p "$WINEPREFIX"
  "$wineserver" -k >/dev/null 2>&1
  "$wineserver" -w
  # The server outlives this script: it must not hold the test's output open.
  "$wineserver" -p </dev/null >/dev/null 2>&1 && "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1
  ;;
stop)
  "$wineserver" -k
  "$wineserver" -w
  ;;
esac
