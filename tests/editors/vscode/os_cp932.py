"""Prints the Shift-JIS (code page 932) form the OS's own conversion gives
each Unicode character, one character at a time as the language server
converts them: glibc's iconv from UTF-8 to CP932, called through ctypes by
the build's own table maker (Python's own cp932 codec is a table of its own,
not the OS's). A line per character that has a form: its code point and its
bytes, in hex. A character that converts to no byte at all has no form."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "cmake"))
from sjis_table import Converter  # noqa: E402


def main():
    to_sjis = Converter(b"CP932", b"UTF-8")
    lines = []
    for code in range(0x110000):
        if 0xD800 <= code < 0xE000:
            continue
        form = to_sjis(chr(code).encode())
        if form:
            lines.append("%04X %s\n" % (code, form.hex().upper()))
    sys.stdout.write("".join(lines))


if __name__ == "__main__":
    main()
