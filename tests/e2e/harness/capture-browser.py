#!/usr/bin/python3
"""Stands in for the user's browser: appends the arguments it was started with as one JSON line
to the file named by LINTAVEL_CAPTURE_FILE."""
import json
import os
import sys

with open(os.environ["LINTAVEL_CAPTURE_FILE"], "a", encoding="utf-8", errors="surrogateescape") as out:
    out.write(json.dumps({"argv": sys.argv[1:]}, ensure_ascii=False) + "\n")
