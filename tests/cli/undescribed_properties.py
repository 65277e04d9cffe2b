"""Prints each property of the given JSON Schemas that has no description, one per line."""
import json
import sys


def walk(node, path, out):
    if isinstance(node, dict):
        for key, value in node.get("properties", {}).items():
            if not (isinstance(value, dict) and value.get("description")):
                out.append(f"{path}/properties/{key}")
        for key, value in node.items():
            walk(value, f"{path}/{key}", out)
    elif isinstance(node, list):
        for i, value in enumerate(node):
            walk(value, f"{path}/{i}", out)


for name in sys.argv[1:]:
    with open(name, encoding="utf-8") as file:
        missing = []
        walk(json.load(file), "", missing)
    for place in missing:
        print(f"{name}: {place}")
