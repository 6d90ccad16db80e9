#!/usr/bin/python3
"""Reads an .xls file with xlrd and prints, as JSON, what the export tests check: the sheets
with their cells (type, value, font, alignment, fill), row outline levels and hidden flags,
column widths, the fonts and the palette.

    read_xls.py FILE                 the workbook with its formatting
    read_xls.py --values FILE        only sheet names and cell values
    read_xls.py --stream NAME FILE   size and SHA-256 of one stream of the compound file
    read_xls.py --records FILE       a walk over the raw records of the Workbook stream: the
                                     longest record body, the WSBOOL and GUTS values

Whatever xlrd reports about the file on its log (inconsistencies it tolerated) comes back in
"log", which should stay empty for a sound file.
"""

import hashlib
import io
import json
import struct
import sys

import xlrd
import xlrd.compdoc

CELL_TYPES = {
    xlrd.XL_CELL_EMPTY: "empty",
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "boolean",
    xlrd.XL_CELL_ERROR: "error",
    xlrd.XL_CELL_BLANK: "blank",
}


def main(path):
    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log)
    fonts = [
        {"name": f.name, "height": f.height, "colour": f.colour_index}
        for f in book.font_list
    ]
    xfs = [
        {
            "font": xf.font_index,
            "halign": xf.alignment.hor_align,
            "pattern": xf.background.fill_pattern,
            "patternColour": xf.background.pattern_colour_index,
        }
        for xf in book.xf_list
    ]
    palette = {str(k): list(v) for k, v in book.colour_map.items() if v is not None}
    sheets = []
    for sheet in book.sheets():
        rows = []
        for r in range(sheet.nrows):
            info = sheet.rowinfo_map.get(r)
            cells = []
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                cells.append({"type": CELL_TYPES[cell.ctype], "value": cell.value,
                              "xf": cell.xf_index})
            rows.append({
                "cells": cells,
                "level": info.outline_level if info else 0,
                "hidden": bool(info.hidden) if info else False,
                "collapsed": bool(info.outline_group_starts_ends) if info else False,
            })
        widths = {str(c): info.width for c, info in sheet.colinfo_map.items()}
        sheets.append({"name": sheet.name, "rows": rows, "widths": widths,
                       "ncols": sheet.ncols})
    json.dump({"fonts": fonts, "xfs": xfs, "palette": palette, "sheets": sheets,
               "log": log.getvalue()},
              sys.stdout, ensure_ascii=False)


def values(path):
    log = io.StringIO()
    book = xlrd.open_workbook(path, logfile=log)
    sheets = [{"name": sheet.name,
               "rows": [sheet.row_values(r) for r in range(sheet.nrows)]}
              for sheet in book.sheets()]
    json.dump({"sheets": sheets, "log": log.getvalue()}, sys.stdout, ensure_ascii=False)


def stream(name, path):
    with open(path, "rb") as f:
        log = io.StringIO()
        doc = xlrd.compdoc.CompDoc(f.read(), logfile=log)
    data = doc.get_named_stream(name)
    if data is None:
        json.dump({"found": False, "log": log.getvalue()}, sys.stdout)
        return
    json.dump({"found": True, "size": len(data),
               "sha256": hashlib.sha256(data).hexdigest(), "log": log.getvalue()},
              sys.stdout)


def records(path):
    # xlrd does not report these sheet options, so the records are read here directly.
    with open(path, "rb") as f:
        log = io.StringIO()
        data = xlrd.compdoc.CompDoc(f.read(), logfile=log).get_named_stream("Workbook")
    pos = 0
    longest = 0
    count = 0
    wsbool = []
    guts = []
    eofs = 0
    while pos + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, pos)
        if kind == 0 and length == 0:
            break  # zero padding after the last substream
        body = data[pos + 4:pos + 4 + length]
        longest = max(longest, length)
        count += 1
        if kind == 0x0081:
            wsbool.append(struct.unpack_from("<H", body)[0])
        elif kind == 0x0080:
            guts.append(list(struct.unpack_from("<HHHH", body)))
        elif kind == 0x000A:
            eofs += 1
        pos += 4 + length
    json.dump({"records": count, "longest": longest, "wsbool": wsbool, "guts": guts,
               "eofs": eofs, "log": log.getvalue()}, sys.stdout)


if __name__ == "__main__":
    if sys.argv[1] == "--values":
        values(sys.argv[2])
    elif sys.argv[1] == "--records":
        records(sys.argv[2])
    elif sys.argv[1] == "--stream":
        stream(sys.argv[2], sys.argv[3])
    else:
        main(sys.argv[1])
