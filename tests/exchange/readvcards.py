#!/usr/bin/env python3
"""Reads a vCard file with vobject, an independent reader, and prints what it
found as JSON: one object per card with the values the address book writes."""
import json
import sys

import vobject

cards = []
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    for card in vobject.readComponents(f.read()):
        n = card.n.value
        entry = {
            "version": card.version.value,
            "uid": card.uid.value if hasattr(card, "uid") else None,
            "fn": card.fn.value,
            "n": [n.family, n.given, n.additional, n.prefix, n.suffix],
            "org": card.org.value[0] if hasattr(card, "org") else None,
            "adr": None,
            "email": [e.value for e in card.contents.get("email", [])],
            "tel": [[t.value, ",".join(t.params.get("TYPE", [])).lower()] for t in card.contents.get("tel", [])],
            "lookup": card.x_brisvane_lookup.value if hasattr(card, "x_brisvane_lookup") else None,
        }
        if hasattr(card, "adr"):
            a = card.adr.value
            entry["adr"] = [a.box, a.extended, a.street, a.city, a.region, a.code, a.country]
        cards.append(entry)
json.dump(cards, sys.stdout, ensure_ascii=False)
