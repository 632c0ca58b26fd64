"""Prints the Shift-JIS (code page 932) form the OS's own conversion gives
each Unicode character, one character at a time as the language server
converts them: glibc's iconv from UTF-8 to CP932, called through ctypes
(Python's own cp932 codec is a table of its own, not the OS's). A line per
character that has a form: its code point and its bytes, in hex. A character
that converts to no byte at all has no form."""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)] * 2
FAILED = ctypes.c_size_t(-1).value


def main():
    conversion = libc.iconv_open(b"CP932", b"UTF-8")
    if conversion is None or conversion == FAILED:
        sys.exit("this system's iconv has no CP932")
    out = ctypes.create_string_buffer(8)
    lines = []
    for code in range(0x110000):
        if 0xD800 <= code < 0xE000:
            continue
        utf8 = chr(code).encode()
        source, left = ctypes.c_char_p(utf8), ctypes.c_size_t(len(utf8))
        target, room = ctypes.cast(out, ctypes.c_char_p), ctypes.c_size_t(len(out))
        libc.iconv(conversion, None, None, None, None)
        done = libc.iconv(conversion, ctypes.byref(source), ctypes.byref(left), ctypes.byref(target), ctypes.byref(room))
        size = len(out) - room.value
        if done != FAILED and left.value == 0 and size > 0:
            lines.append("%04X %s\n" % (code, out.raw[:size].hex().upper()))
    sys.stdout.write("".join(lines))


if __name__ == "__main__":
    main()
