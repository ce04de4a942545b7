#!/usr/bin/env python3
"""The winget installer manifest: its check against winget's published JSON
schema, and the release's copy with the installer's hash filled in.

  winget-manifest.py check MANIFEST
      validates MANIFEST (YAML) against the schema of its ManifestVersion,
      winget's published file in packaging/winget/schema/, with a validator
      of the draft that the schema names in its "$schema" (draft-07 for
      1.6.0; python3-yaml, python3-jsonschema)
  winget-manifest.py fill MANIFEST SHA256 OUT
      writes MANIFEST to OUT with InstallerSha256 set to SHA256, in double
      quotes (a hash of digits alone would otherwise read as a number),
      then checks OUT

Both keep every other byte of the manifest, its comments included.
"""
import json
import os
import re
import sys

import jsonschema
import yaml

SCHEMAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "winget", "schema")
# The drafts of JSON schema that winget's schemas are written in, by the
# "$schema" that names each.
DRAFTS = {
    "http://json-schema.org/draft-07/schema#": jsonschema.Draft7Validator,
}
HASH_LINE = re.compile(r'^(\s*InstallerSha256:\s*)("?)[0-9A-Fa-f]*\2(\s*(#.*)?)$', re.M)


def check(path):
    with open(path, encoding="utf-8") as f:
        manifest = yaml.safe_load(f)
    version = manifest.get("ManifestVersion") if isinstance(manifest, dict) else None
    schema_path = os.path.join(SCHEMAS, "manifest.installer.%s.json" % version)
    if not isinstance(version, str) or not os.path.exists(schema_path):
        print("%s: no schema for ManifestVersion %r in %s" % (path, version, SCHEMAS))
        return 1
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = DRAFTS.get(schema.get("$schema"))
    if validator_class is None:
        print("%s: no validator for the draft %r that it names" % (schema_path, schema.get("$schema")))
        return 1
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    errors = sorted(validator.iter_errors(manifest), key=lambda e: list(e.absolute_path))
    for e in errors:
        where = "/".join(str(p) for p in e.absolute_path) or "(top)"
        print("%s: %s: %s" % (path, where, e.message))
    if not errors:
        print("%s: valid against %s" % (path, os.path.basename(schema_path)))
    return 1 if errors else 0


def fill(path, sha256, out):
    if not re.fullmatch(r"[0-9A-Fa-f]{64}", sha256):
        sys.exit("not a SHA-256: %r" % sha256)
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    text, count = HASH_LINE.subn(lambda m: '%s"%s"%s' % (m.group(1), sha256.upper(), m.group(3)), text)
    if count != 1:
        sys.exit("%s: want one InstallerSha256 line, found %d" % (path, count))
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    return check(out)


def main(argv):
    if len(argv) == 3 and argv[1] == "check":
        return check(argv[2])
    if len(argv) == 5 and argv[1] == "fill":
        return fill(argv[2], argv[3], argv[4])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
