"""Writes the Shift-JIS (code page 932) tables of the statically linked
defcheck: the conversion of this machine's glibc iconv CP932, which such a
program cannot load at run time, asked here once for every byte, every pair
of a lead and a second byte, and every character of the Basic Multilingual
Plane (CP932 has none beyond it).

    python3 cmake/sjis_table.py OUTPUT.inc
"""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)] * 2
FAILED = ctypes.c_size_t(-1).value
LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
NONE, LEAD = 0xFFFF, 0xFFFE


def Converter(to, source):
    conversion = libc.iconv_open(to, source)
    if conversion is None or conversion == FAILED:
        sys.exit(f"this system's iconv cannot convert {source.decode()} to {to.decode()}")
    out = ctypes.create_string_buffer(16)

    def Convert(data):
        source_pointer, left = ctypes.c_char_p(data), ctypes.c_size_t(len(data))
        target, room = ctypes.cast(out, ctypes.c_char_p), ctypes.c_size_t(len(out))
        libc.iconv(conversion, None, None, None, None)
        done = libc.iconv(conversion, ctypes.byref(source_pointer), ctypes.byref(left), ctypes.byref(target),
                          ctypes.byref(room))
        if done == FAILED or left.value != 0:
            return None
        return out.raw[:len(out) - room.value]
    return Convert


def CodePoint(utf8):
    # One character of the BMP, or none.
    if utf8 is None:
        return NONE
    text = utf8.decode("utf-8")
    if len(text) != 1 or ord(text) > 0xFFFD:
        sys.exit(f"iconv read {utf8.hex()} as more than one character of the BMP")
    return ord(text)


def main():
    to_unicode = Converter(b"UTF-8", b"CP932")
    to_sjis = Converter(b"CP932", b"UTF-8")
    single = [LEAD if byte in LEADS else CodePoint(to_unicode(bytes([byte]))) for byte in range(256)]
    double = [CodePoint(to_unicode(bytes([lead, trail]))) for lead in LEADS for trail in range(0x40, 0x100)]
    forms = []
    for code in range(0x10000):
        if 0xD800 <= code < 0xE000:
            continue
        sjis = to_sjis(chr(code).encode())
        if sjis:
            forms.append((code, int.from_bytes(sjis, "big")))

    def Rows(values, per_line):
        return "\n".join("    " + " ".join(f"0x{value:04X}," for value in values[at:at + per_line])
                         for at in range(0, len(values), per_line))
    with open(sys.argv[1], "w") as out:
        out.write("// Made by cmake/sjis_table.py from the build machine's iconv CP932.\n")
        out.write(f"constexpr uint16_t kSjisNone = 0x{NONE:04X};\nconstexpr uint16_t kSjisLead = 0x{LEAD:04X};\n")
        out.write("// The code point of each byte, or kSjisNone, or kSjisLead.\n")
        out.write(f"constexpr uint16_t kSjisSingle[256] = {{\n{Rows(single, 12)}\n}};\n")
        out.write("// The code point of each lead byte (81 to 9F, E0 to FC) with a second\n")
        out.write("// byte from 40 to FF, 192 a lead byte, or kSjisNone.\n")
        out.write(f"constexpr uint16_t kSjisDouble[{len(double)}] = {{\n{Rows(double, 12)}\n}};\n")
        out.write("// Each code point with a Shift-JIS form and that form (a byte below\n")
        out.write("// 100), in code point order.\n")
        out.write(f"constexpr uint16_t kSjisForms[{len(forms)}][2] = {{\n")
        out.write("\n".join("    " + " ".join(f"{{0x{code:04X}, 0x{sjis:04X}}}," for code, sjis in forms[at:at + 6])
                            for at in range(0, len(forms), 6)))
        out.write("\n};\n")


if __name__ == "__main__":
    main()
