"""The resources inside a Windows executable (PE32 or PE32+), read from its resource section:
{(type, name, language): bytes}, types and names as numbers or upper-case text."""

import struct


def _unpack(fmt, data, offset):
    return struct.unpack_from("<" + fmt, data, offset)


def read_resources(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise ValueError(f"{path}: not an executable")
    (pe,) = _unpack("I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{path}: no PE header")
    sections, optional_size = _unpack("H", data, pe + 6)[0], _unpack("H", data, pe + 20)[0]
    optional = pe + 24
    (magic,) = _unpack("H", data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, _ = _unpack("II", data, directories + 2 * 8)
    table = optional + optional_size
    for i in range(sections):
        s = table + i * 40
        virtual_size, virtual_address, raw_size, raw_pointer = _unpack("IIII", data, s + 8)
        if virtual_address <= resource_rva < virtual_address + max(virtual_size, raw_size):
            base = raw_pointer + (resource_rva - virtual_address)
            delta = raw_pointer - virtual_address
            break
    else:
        return {}

    def name_at(offset):
        (length,) = _unpack("H", data, base + offset)
        return data[base + offset + 2:base + offset + 2 + 2 * length].decode("utf-16-le").upper()

    def walk(offset, path, out):
        named, numbered = _unpack("HH", data, base + offset + 12)
        for k in range(named + numbered):
            key, target = _unpack("II", data, base + offset + 16 + 8 * k)
            ident = name_at(key & 0x7FFFFFFF) if key & 0x80000000 else key
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, path + (ident,), out)
            else:
                rva, size = _unpack("II", data, base + target)
                out[path + (ident,)] = data[rva + delta:rva + delta + size]
        return out

    return walk(0, (), {})


def _image(data):
    """(PE header offset, optional header offset, PE32+?, section table offset, section count)."""
    (pe,) = _unpack("I", data, 0x3C)
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE executable")
    sections, optional_size = _unpack("H", data, pe + 6)[0], _unpack("H", data, pe + 20)[0]
    optional = pe + 24
    return pe, optional, _unpack("H", data, optional)[0] == 0x20B, optional + optional_size, sections


def read_header(path):
    """What the headers claim: the OS and subsystem versions, the COFF symbol table's size and the
    sections' names."""
    with open(path, "rb") as f:
        data = f.read()
    pe, optional, _, table, sections = _image(data)
    os_version = _unpack("HH", data, optional + 40)
    subsystem_version = _unpack("HH", data, optional + 48)
    symbol_table, symbols = _unpack("II", data, pe + 12)
    names = []
    for i in range(sections):
        raw = data[table + i * 40:table + i * 40 + 8].rstrip(b"\0").decode("latin-1")
        if raw.startswith("/"):  # a long name, kept in the string table after the symbols
            start = symbol_table + symbols * 18 + int(raw[1:])
            raw = data[start:data.index(b"\0", start)].decode("latin-1")
        names.append(raw)
    return {"os_version": os_version, "subsystem_version": subsystem_version, "symbols": symbols,
            "symbol_table": symbol_table, "sections": names}


def read_imports(path):
    """{dll name (lower case): set of the functions imported from it by name}."""
    with open(path, "rb") as f:
        data = f.read()
    _, optional, plus, table, sections = _image(data)
    directories = optional + (112 if plus else 96)
    import_rva, _ = _unpack("II", data, directories + 8)
    spans = [_unpack("IIII", data, table + i * 40 + 8) for i in range(sections)]

    def at(rva):
        for virtual_size, virtual_address, raw_size, raw_pointer in spans:
            if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
                return raw_pointer + rva - virtual_address
        raise ValueError(f"RVA {rva:#x} is in no section")

    def text(rva):
        start = at(rva)
        return data[start:data.index(b"\0", start)].decode("latin-1")

    thunk, by_ordinal = ("Q", 1 << 63) if plus else ("I", 1 << 31)
    imports, entry = {}, at(import_rva)
    while True:
        lookup, _, _, name, first = _unpack("IIIII", data, entry)
        if name == 0:
            return imports
        functions, slot = imports.setdefault(text(name).lower(), set()), at(lookup or first)
        while (value := _unpack(thunk, data, slot)[0]) != 0:
            if not value & by_ordinal:
                functions.add(text(value + 2))  # past the hint
            slot += 8 if plus else 4
        entry += 20
