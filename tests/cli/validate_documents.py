"""Validates zelk documents against the tool's JSON Schemas with Debian's
python3-jsonschema, the way a user's own tooling would.

    validate_documents.py SCHEMA_DIR DOCUMENT...

prints one line per document: "valid", or "invalid: REASON". A document is
read as strict JSON (RFC 8259: no NaN or Infinity words, no key twice), after
a UTF-8 byte-order mark, which JSON allows a reader to skip; it is checked
against the schema of the kind it states (any schema refuses an unknown one).
"""

import json
import os
import sys

import jsonschema


def strict_object(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise ValueError("key %r appears twice" % key)
        seen[key] = value
    return seen


def no_constant(name):
    raise ValueError("%s is not JSON" % name)


def main():
    schema_dir = sys.argv[1]
    validators = {}
    for kind in ("user", "trajectory", "cam", "v113", "machine"):
        with open(os.path.join(schema_dir, "zelk-%s-1.schema.json" % kind), encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        validators[kind] = jsonschema.Draft202012Validator(schema)
    for path in sys.argv[2:]:
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8-sig")
            document = json.loads(text, object_pairs_hook=strict_object, parse_constant=no_constant)
        except (ValueError, UnicodeDecodeError, RecursionError) as error:
            print("invalid: not JSON: %s" % str(error).splitlines()[0])
            continue
        kind = document.get("kind") if isinstance(document, dict) else None
        validator = validators.get(kind) if isinstance(kind, str) else None
        validator = validator or validators["machine"]
        error = jsonschema.exceptions.best_match(validator.iter_errors(document))
        if error is None:
            print("valid")
        else:
            place = "/" + "/".join(str(p) for p in error.absolute_path)
            print("invalid: %s: %s" % (place, error.message.splitlines()[0][:200]))


if __name__ == "__main__":
    main()
