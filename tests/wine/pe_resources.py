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
