#!/usr/bin/env python3
"""Reads a vCard file with vobject, an independent reader, and prints what it
found as JSON: one object per card with the values the address book writes."""
import base64
import io
import json
import sys

import vobject


def raw_photos(text):
    """The PHOTO value of each card as vobject's line parser gives it: its
    vCard 3.0 rules take a 4.0 data: URI for text and keep only what stands
    before the first comma."""
    photos = []
    for line, _number in vobject.base.getLogicalLines(io.StringIO(text)):
        name, _params, value, _group = vobject.base.parseLine(line)
        if name.upper() == "BEGIN" and value.upper() == "VCARD":
            photos.append(None)
        elif name.upper() == "PHOTO" and photos:
            photos[-1] = value
    return photos


cards = []
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    text = f.read()
    photos = raw_photos(text)
    for index, card in enumerate(vobject.readComponents(text)):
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
        entry["bday"] = card.bday.value if hasattr(card, "bday") else None
        entry["note"] = card.note.value if hasattr(card, "note") else None
        entry["categories"] = card.categories.value if hasattr(card, "categories") else None
        entry["photo"] = None
        if hasattr(card, "photo"):
            # 3.0 (ENCODING=b): vobject decodes the bytes; 4.0: a data: URI.
            value = card.photo.value
            if isinstance(value, bytes):
                kind = ",".join(card.photo.params.get("TYPE", [])).lower()
                entry["photo"] = {"type": kind, "data": base64.b64encode(value).decode("ascii")}
            else:
                head, data = photos[index].split(",", 1)
                entry["photo"] = {"type": head, "data": base64.b64encode(base64.b64decode(data)).decode("ascii")}
        if hasattr(card, "adr"):
            a = card.adr.value
            entry["adr"] = [a.box, a.extended, a.street, a.city, a.region, a.code, a.country]
        cards.append(entry)
json.dump(cards, sys.stdout, ensure_ascii=False)
