#!/usr/bin/env python3
"""Reads JSON files with Python's own parser and prints each in a tagged form
the serialization tests compare against: null, true, false, i<int>, f<repr
of the float>, s<string with non-ASCII as \\u escapes>, [..], {"name":..}
with members in file order; one line per file. Arguments: pairs of a path
and its encoding. A file whose text is not strict JSON in its encoding
(malformed or surrogate code units, a byte order mark, NaN or Infinity, raw
control characters, a surrogate escaped on its own) gives "ERROR ..."."""
import json
import sys


class Members(list):
    pass


def tag(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return "i" + str(value)
    if isinstance(value, float):
        return "f" + repr(value)
    if isinstance(value, str):
        for c in value:
            if 0xD800 <= ord(c) <= 0xDFFF:
                raise ValueError("a surrogate in a string")
        return "s" + json.dumps(value, ensure_ascii=True)
    if isinstance(value, Members):
        return "{" + ",".join(tag(name) + ":" + tag(v) for name, v in value) + "}"
    if isinstance(value, list):
        return "[" + ",".join(tag(v) for v in value) + "]"
    raise ValueError("unexpected " + type(value).__name__)


def reject(constant):
    raise ValueError("not JSON: " + constant)


def tagged_file(path, encoding):
    text = open(path, "rb").read().decode(encoding)  # strict decoding
    if text.startswith("\ufeff"):
        raise ValueError("a byte order mark")
    return tag(json.loads(text, object_pairs_hook=Members, parse_constant=reject))


def main():
    args = sys.argv[1:]
    for path, encoding in zip(args[0::2], args[1::2]):
        try:
            line = tagged_file(path, encoding)
        except Exception as error:  # any failure is the test's failure
            line = "ERROR " + type(error).__name__ + ": " + str(error).replace("\n", " ")
        sys.stdout.write(line + "\n")


if __name__ == "__main__":
    main()
