#!/usr/bin/env python3
"""Puts the page together: its scripts (in the order given), the style and
the WebAssembly module (as base64) inlined into one HTML file, which works
opened from the disk.
Usage: build_page.py TEMPLATE STYLE MODULE OUT SCRIPT..."""
import base64
import sys

template, style, module, out = sys.argv[1:5]
scripts = sys.argv[5:]
page = open(template, encoding="utf-8").read()
wasm = base64.b64encode(open(module, "rb").read()).decode("ascii")
script = "\n".join(open(name, encoding="utf-8").read() for name in scripts)
for mark, text in [("/* PAGE_CSS */", open(style, encoding="utf-8").read()),
                   ('"/* PAGE_WASM */"', '"' + wasm + '"'),
                   ("/* PAGE_JS */", script)]:
    if page.count(mark) != 1:
        sys.exit(f"{template}: {mark} must appear once")
    page = page.replace(mark, text)
with open(out, "w", encoding="utf-8", newline="\n") as file:
    file.write(page)
