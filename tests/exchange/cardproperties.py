#!/usr/bin/env python3
"""Reads a vCard file with vobject, an independent reader, and prints every
property of every card as JSON: [group, name, sorted parameters, value], with
binary values as base64, so that two files can be compared property by
property."""
import base64
import json
import sys

import vobject


def value_of(prop):
    value = prop.value
    if isinstance(value, bytes):
        return base64.b64encode(value).decode("ascii")
    return str(value)


cards = []
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    for card in vobject.readComponents(f.read()):
        props = []
        for prop in card.getChildren():
            params = sorted("%s=%s" % (k, ",".join(v)) for k, v in prop.params.items())
            props.append([prop.group or "", prop.name, params, value_of(prop)])
        props.sort()
        cards.append(props)
print(json.dumps(cards))
