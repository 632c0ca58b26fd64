"""Turns the message catalog (defcheck/messages/po/defcheck.pot and the translations
beside it) into a C++ table: one X(...) row a message, with its enum name,
key, severity, English text and the text of each language."""
import re
import sys

LANGUAGES = ["ja"]
SEVERITIES = {"error": "Error", "warning": "Warning", "note": "Note"}


def unquote_lines(lines):
    return "".join(re.fullmatch(r'\s*"(.*)"\s*', line).group(1) for line in lines)


def read_catalog(path):
    """{key: (severity, msgid, msgstr, fuzzy)} in file order."""
    entries, flags, field, parts, current = {}, [], None, {}, []

    def finish():
        if "msgctxt" in parts:
            key = unquote_lines(parts["msgctxt"])
            severity = next((SEVERITIES[f] for f in flags if f in SEVERITIES), "None")
            entries[key] = (severity, unquote_lines(parts.get("msgid", [])),
                            unquote_lines(parts.get("msgstr", [])), "fuzzy" in flags)

    for raw in open(path, encoding="utf-8").read().split("\n"):
        line = raw.strip()
        if not line:
            finish()
            flags, field, parts = [], None, {}
            continue
        if line.startswith("#,"):
            flags += [f.strip() for f in line[2:].split(",")]
        elif line.startswith("#"):
            continue
        elif line.startswith('"'):
            parts[field].append(line)
        else:
            field, rest = line.split(" ", 1)
            parts[field] = [rest]
    finish()
    return entries


def enum_name(key):
    return "".join(word.capitalize() for word in re.split(r"[-/]", key))


def blocking_keys(path):
    """The keys whose flags say "blocks": warnings that count for the exit status."""
    with open(path, encoding="utf-8") as catalog:
        return set(re.findall(r'^#,[^\n]*\bblocks\b[^\n]*\nmsgctxt "([^"]*)"', catalog.read(), re.MULTILINE))


def main(template, output):
    english = read_catalog(template)
    blocking = blocking_keys(template)
    translations = [read_catalog(template.rsplit("/", 1)[0] + f"/{language}.po") for language in LANGUAGES]
    rows = []
    for key, (severity, msgid, _, _) in english.items():
        texts = []
        for catalog in translations:
            found = catalog.get(key)
            usable = found and not found[3] and found[1] == msgid
            texts.append(f'"{found[2]}"' if usable else '""')
        blocks = "true" if key in blocking else "false"
        rows.append(f'    X({enum_name(key)}, "{key}", {severity}, "{msgid}", {", ".join(texts)}, {blocks})')
    text = ("// Made from the message catalog by cmake/messages.py: edit the catalog instead.\n"
            "#define DEFCHECK_MESSAGES(X) \\\n" + " \\\n".join(rows) + "\n")
    try:
        if open(output, encoding="utf-8").read() == text:
            return
    except OSError:
        pass
    open(output, "w", encoding="utf-8").write(text)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
