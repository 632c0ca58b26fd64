#!/usr/bin/env python3
"""Puts the page together: the script, the style and the WebAssembly module
(as base64) inlined into one HTML file, which works opened from the disk."""
import base64
import sys

template, script, style, module, out = sys.argv[1:6]
page = open(template, encoding="utf-8").read()
wasm = base64.b64encode(open(module, "rb").read()).decode("ascii")
for mark, text in [("/* PAGE_CSS */", open(style, encoding="utf-8").read()),
                   ('"/* PAGE_WASM */"', '"' + wasm + '"'),
                   ("/* PAGE_JS */", open(script, encoding="utf-8").read())]:
    if page.count(mark) != 1:
        sys.exit(f"{template}: {mark} must appear once")
    page = page.replace(mark, text)
with open(out, "w", encoding="utf-8", newline="\n") as file:
    file.write(page)
