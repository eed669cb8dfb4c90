#!/usr/bin/env python3
"""Reads a compressed-stream description (JSON text, UTF-16 little-endian,
in the file named by the argument) with Python's own parser and prints what
the tests compare: the member names in order, each scalar member with its
JSON type, then one line per storage pair. Any failure (text that is not
strict JSON, a member of the wrong type, a pair that is not two integers)
prints a single "ERROR ..." line."""
import json
import sys


def kind(value):
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, int):
        return "int"
    return type(value).__name__


def main():
    try:
        text = open(sys.argv[1], "rb").read().decode("utf-16-le")
        members = json.loads(text, object_pairs_hook=list)
        print("members " + ",".join(name for name, _ in members))
        for name, value in members:
            if name == "mStorageFrames":
                if not isinstance(value, list):
                    raise ValueError("mStorageFrames is not an array")
                print("pairs " + str(len(value)))
                for pair in value:
                    if (not isinstance(pair, list) or len(pair) != 2
                            or any(kind(v) != "int" for v in pair)):
                        raise ValueError("a storage entry is not two integers: " + repr(pair))
                    print("%d %d" % (pair[0], pair[1]))
            else:
                print("%s %s %s" % (name, kind(value), json.dumps(value)))
    except Exception as error:
        print("ERROR " + type(error).__name__ + ": " + str(error).replace("\n", " "))


if __name__ == "__main__":
    main()
