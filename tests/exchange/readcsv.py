#!/usr/bin/env python3
"""Reads a CSV file with Python's csv module, an independent reader, and prints
every record as a JSON list of fields."""
import csv
import json
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    json.dump(list(csv.reader(f)), sys.stdout, ensure_ascii=False)
