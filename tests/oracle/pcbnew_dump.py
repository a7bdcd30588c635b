#!/usr/bin/python3
# What KiCad itself reads from a board, for tests to hold the program against:
#   positions BOARD   KiCad's own position file (both sides, mm, csv, the board's plot origin)
#   footprints BOARD  one JSON object per footprint: designator, value, side, place, angle,
#                     attribute flags and every property
#   pads BOARD        one line per pad of a footprint: designator, pad name, side, centre x and y
#                     on the board in mm (Y down), tab-separated
#   nets BOARD        one line per footprint: designator, then the names of the nets its pads
#                     are on, each once, tab-separated
# Needs KiCad's Python module (Debian's kicad package); exits 77 without it so a test can skip.
import json
import sys

try:
    import pcbnew
except ImportError:
    sys.exit(77)


def positions(board):
    aux = board.GetPlotOptions().GetUseAuxOrigin()
    exporter = pcbnew.PLACE_FILE_EXPORTER(board, True, False, False, True, True, True, aux)
    sys.stdout.write(exporter.GenPositionData())


def footprints(board):
    for fp in board.GetFootprints():
        attrs = fp.GetAttributes()
        pos = fp.GetPosition()
        print(json.dumps({
            "ref": fp.GetReference(),
            "value": fp.GetValue(),
            "layer": board.GetLayerName(fp.GetLayer()),
            "x": pcbnew.ToMM(pos.x),
            "y": pcbnew.ToMM(pos.y),
            "angle": fp.GetOrientationDegrees(),
            "exclude_from_bom": bool(attrs & pcbnew.FP_EXCLUDE_FROM_BOM),
            "exclude_from_pos_files": bool(attrs & pcbnew.FP_EXCLUDE_FROM_POS_FILES),
            "smd": bool(attrs & pcbnew.FP_SMD),
            "through_hole": bool(attrs & pcbnew.FP_THROUGH_HOLE),
            "board_only": bool(attrs & pcbnew.FP_BOARD_ONLY),
            "properties": {str(k): str(v) for k, v in fp.GetProperties().items()},
        }, sort_keys=True))


def pads(board):
    for fp in board.GetFootprints():
        side = "bottom" if fp.GetLayer() == pcbnew.B_Cu else "top"
        for pad in fp.Pads():
            at = pad.GetPosition()
            print("%s\t%s\t%s\t%.6f\t%.6f" % (fp.GetReference(), pad.GetName(), side,
                                              pcbnew.ToMM(at.x), pcbnew.ToMM(at.y)))


def nets(board):
    for fp in board.GetFootprints():
        names = sorted({pad.GetNetname() for pad in fp.Pads()} - {""})
        print("\t".join([fp.GetReference()] + names))


modes = {"positions": positions, "footprints": footprints, "pads": pads, "nets": nets}
if len(sys.argv) != 3 or sys.argv[1] not in modes:
    sys.exit("usage: pcbnew_dump.py positions|footprints|pads|nets BOARD")
loaded = pcbnew.LoadBoard(sys.argv[2])
modes[sys.argv[1]](loaded)
