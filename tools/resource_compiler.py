#!/usr/bin/env python3
"""Compiles a resource script into C++ that registers the resources with the program's table.

The script is a small part of the platform's resource-script language:

    #include "file"                  names to use: '#define NAME VALUE' and
                                     'inline constexpr TYPE NAME = VALUE;' lines are read from it
                                     (and from what it includes); nothing else in it matters
    LANGUAGE primary, sub            the language of the resources that follow (default 0)
    NAME BITMAP "file.bmp"           a bitmap resource: the file without its 14-byte file header
    NAME DIALOGEX x, y, cx, cy       an extended dialog template
    STYLE value
    EXSTYLE value
    CAPTION "text"
    FONT points, "face", weight, italic, charset
    BEGIN
        CONTROL "text", id, class, style, x, y, cx, cy [, exstyle]
    END

Values are numbers or names joined by '|'. A NAME that is a defined name is a numeric id, any
other is a text name. A control class is a number, stored as a predefined class's ordinal; one of
the platform's predefined class names, stored as its ordinal too; or else stored as text. Unlike the platform's own compiler this one adds no styles of
its own: a control has exactly the styles written. Text is UTF-8, with \\n, \\t, \\\\ and \\"
escapes, and is stored as UTF-16. Files are looked for beside the script, then in each -I folder.
"""

import argparse
import os
import re
import struct
import sys

RT_BITMAP, RT_DIALOG = 2, 5
PREDEFINED_CLASSES = {"button": 0x80, "edit": 0x81, "static": 0x82, "listbox": 0x83, "scrollbar": 0x84,
                      "combobox": 0x85}
DS_SETFONT = 0x40


class ScriptError(Exception):
    pass


class Files:
    """Finds files on the search path and remembers every one read, for the build's dependencies."""

    def __init__(self, script, include_dirs):
        self.dirs = [os.path.dirname(os.path.abspath(script))] + include_dirs
        self.read = []

    def find(self, name):
        for d in self.dirs:
            path = os.path.join(d, name)
            if os.path.isfile(path):
                self.read.append(os.path.abspath(path))
                return path
        raise ScriptError(f"cannot find '{name}'")


class Symbols:
    DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)\s+(.+?)\s*(?://.*)?$")
    CONSTEXPR = re.compile(r"^\s*inline\s+constexpr\s+\w+\s+(\w+)\s*=\s*([^;]+);")
    INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

    def __init__(self, files):
        self.files = files
        self.text = {}
        self.seen = set()

    def read_header(self, name):
        path = self.files.find(name)
        if path in self.seen:
            return
        self.seen.add(path)
        with open(path, encoding="utf-8") as f:
            for line in f:
                if m := self.INCLUDE.match(line):
                    self.read_header(m.group(1))
                elif m := self.DEFINE.match(line) or self.CONSTEXPR.match(line):
                    self.text.setdefault(m.group(1), m.group(2))

    def value(self, name, depth=0):
        # Definitions are evaluated when used, so that headers may define names in any order and
        # lines that are not simple values (casts, calls) cost nothing unless a script uses them.
        if name not in self.text or depth > 20:
            raise ScriptError(f"'{name}' is not a defined name with a plain value")
        total = 0
        for part in self.text[name].split("|"):
            part = part.strip()
            if re.fullmatch(r"-?(0[xX][0-9a-fA-F]+|\d+)", part):
                total |= int(part, 0)
            elif re.fullmatch(r"\w+", part):
                total |= self.value(part, depth + 1)
            else:
                raise ScriptError(f"'{name}' is not a defined name with a plain value")
        return total


TOKEN = re.compile(r'\s+|//[^\n]*|"(?:[^"\\\n]|\\.)*"|#\s*include\b|-?0[xX][0-9a-fA-F]+|-?\d+|\w+|[,|]')


def tokenize(text):
    tokens, pos = [], 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            line = text.count("\n", 0, pos) + 1
            raise ScriptError(f"line {line}: unexpected '{text[pos]}'")
        token = m.group(0)
        if not token.isspace() and not token.startswith("//"):
            tokens.append((token, text.count("\n", 0, pos) + 1))
        pos = m.end()
    return tokens


def unquote(token):
    if not token.startswith('"'):
        raise ScriptError(f"expected text in quotes, found {token}")
    escapes = {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}
    return re.sub(r"\\(.)", lambda m: escapes.get(m.group(1)) or _bad_escape(m.group(0)), token[1:-1])


def _bad_escape(sequence):
    raise ScriptError(f"unknown escape {sequence}")


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


class Parser:
    def __init__(self, tokens, symbols):
        self.tokens, self.pos, self.symbols = tokens, 0, symbols

    def peek(self):
        return self.tokens[self.pos][0] if self.pos < len(self.tokens) else None

    def take(self, expected=None):
        if self.pos >= len(self.tokens):
            raise ScriptError(f"unexpected end of script{f', expected {expected}' if expected else ''}")
        token = self.tokens[self.pos][0]
        if expected is not None and token != expected:
            raise ScriptError(f"line {self.line()}: expected {expected}, found {token}")
        self.pos += 1
        return token

    def line(self):
        return self.tokens[min(self.pos, len(self.tokens) - 1)][1]

    def value(self):
        total = 0
        while True:
            token = self.take()
            if re.fullmatch(r"-?(0[xX][0-9a-fA-F]+|\d+)", token):
                total |= int(token, 0)
            elif re.fullmatch(r"\w+", token):
                total |= self.symbols.value(token)
            else:
                raise ScriptError(f"line {self.line()}: expected a value, found {token}")
            if self.peek() != "|":
                return total
            self.take("|")

    def values(self, count):
        out = [self.value()]
        for _ in range(count - 1):
            self.take(",")
            out.append(self.value())
        return out


def word(value, signed=False):
    return struct.pack("<h" if signed else "<H", value)


def dialogex(p):
    x, y, cx, cy = p.values(4)
    style = ex_style = 0
    caption, font = "", None
    while (keyword := p.take()) != "BEGIN":
        if keyword == "STYLE":
            style = p.value()
        elif keyword == "EXSTYLE":
            ex_style = p.value()
        elif keyword == "CAPTION":
            caption = unquote(p.take())
        elif keyword == "FONT":
            points = p.value()
            p.take(",")
            face = unquote(p.take())
            p.take(",")
            font = (points, face, *p.values(3))
        else:
            raise ScriptError(f"line {p.line()}: unknown dialog statement {keyword}")
    if font is None and style & DS_SETFONT:
        raise ScriptError("a dialog with DS_SETFONT needs a FONT")
    if font is not None:
        style |= DS_SETFONT

    controls = []
    while (keyword := p.take()) != "END":
        if keyword != "CONTROL":
            raise ScriptError(f"line {p.line()}: expected CONTROL or END, found {keyword}")
        text = unquote(p.take())
        p.take(",")
        control_id = p.value()
        p.take(",")
        cls = p.take()
        cls = unquote(cls) if cls.startswith('"') else cls
        p.take(",")
        control_style, cx_, cy_, cw, ch = p.values(5)
        control_ex = 0
        if p.peek() == ",":
            p.take(",")
            control_ex = p.value()
        controls.append((text, control_id, cls, control_style, cx_, cy_, cw, ch, control_ex))

    out = bytearray()
    out += word(1) + word(0xFFFF) + struct.pack("<III", 0, ex_style, style) + word(len(controls))
    out += b"".join(word(v, signed=True) for v in (x, y, cx, cy))
    out += word(0) + word(0)  # no menu, the platform's dialog class
    out += utf16z(caption)
    if font is not None:
        points, face, weight, italic, charset = font
        out += word(points) + word(weight) + bytes([italic, charset]) + utf16z(face)
    for text, control_id, cls, control_style, cx_, cy_, cw, ch, control_ex in controls:
        out += bytes(-len(out) % 4)
        out += struct.pack("<III", 0, control_ex, control_style)
        out += b"".join(word(v, signed=True) for v in (cx_, cy_, cw, ch))
        out += struct.pack("<I", control_id)
        if re.fullmatch(r"0[xX][0-9a-fA-F]+|\d+", cls):
            ordinal = int(cls, 0)
        else:
            ordinal = PREDEFINED_CLASSES.get(cls.lower())
        out += word(0xFFFF) + word(ordinal) if ordinal is not None else utf16z(cls)
        out += utf16z(text)
        out += word(0)  # no creation data
    return bytes(out)


def bitmap(p, files):
    path = files.find(unquote(p.take()))
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 14 or data[:2] != b"BM":
        raise ScriptError(f"{path}: not a .bmp file")
    return data[14:]


def compile_script(script, files):
    symbols = Symbols(files)
    with open(script, encoding="utf-8") as f:
        p = Parser(tokenize(f.read()), symbols)
    language, resources = 0, []
    while p.peek() is not None:
        token = p.take()
        if re.fullmatch(r"#\s*include", token):
            symbols.read_header(unquote(p.take()))
        elif token == "LANGUAGE":
            # A primary language and a sublanguage, joined as the platform's language ids are.
            primary = p.value()
            p.take(",")
            language = (p.value() << 10) | primary
        elif re.fullmatch(r"\w+", token) or token.startswith('"'):
            name = unquote(token) if token.startswith('"') else token
            ident = symbols.value(name) if name in symbols.text else name
            kind = p.take()
            if kind == "DIALOGEX":
                resources.append((RT_DIALOG, ident, language, dialogex(p)))
            elif kind == "BITMAP":
                resources.append((RT_BITMAP, ident, language, bitmap(p, files)))
            else:
                raise ScriptError(f"line {p.line()}: unknown resource type {kind}")
        else:
            raise ScriptError(f"line {p.line()}: unexpected {token}")
    return resources


def cpp_source(script, resources):
    out = [f"// Generated from {os.path.basename(script)} by tools/resource_compiler.py: edit the script, not this.",
           '#include "platform/resources/resource_table.h"', "", "#include <cstdint>", "", "namespace {", ""]
    for n, (_, _, _, data) in enumerate(resources):
        out.append(f"const std::uint8_t resource_{n}[] = {{")
        for start in range(0, len(data), 16):
            out.append("    " + " ".join(f"0x{b:02X}," for b in data[start:start + 16]))
        out.append("};")
    out.append("")
    out.append("const resources::entry entries[] = {")
    for n, (kind, ident, language, _) in enumerate(resources):
        if isinstance(ident, int):
            name = f"{ident}, nullptr"
        else:
            name = '0, "' + ident.replace("\\", "\\\\").replace('"', '\\"') + '"'
        out.append(f"    {{{kind}, nullptr, {name}, {language}, resource_{n}}},")
    out += ["};", "",
            "// Registered while the program starts, before any of its own code can look for them.",
            "[[maybe_unused]] const bool registered = (resources::register_module(entries), true);", "",
            "} // namespace", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("script")
    parser.add_argument("output")
    parser.add_argument("-I", dest="include_dirs", action="append", default=[], help="a folder to look for files in")
    parser.add_argument("--depfile", help="write the files read, for the build to track")
    args = parser.parse_args()
    files = Files(args.script, args.include_dirs)
    try:
        resources = compile_script(args.script, files)
    except (OSError, ScriptError) as e:
        sys.exit(f"{args.script}: {e}")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(cpp_source(args.script, resources))
    if args.depfile:
        with open(args.depfile, "w", encoding="utf-8") as f:
            deps = " ".join(path.replace(" ", "\\ ") for path in [os.path.abspath(args.script)] + files.read)
            f.write(f"{args.output}: {deps}\n")


if __name__ == "__main__":
    main()
