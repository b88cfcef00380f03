"""Writes the Earth's coastlines for the viewer's map and globe from GSHHG's
binned shorelines as Debian ships them for GMT (gmt-gshhg-low), so that the
page ships them and fetches nothing at run time.

The binned file cuts the shorelines into bins of a square grid; each bin's
segments are runs of points given as 16-bit offsets from the bin's
south-west corner. Drawn as lines, the segments of a bin are its coast.
Levels: 1 the sea's shore, 2 lakes, 3 islands in lakes, 4 ponds, 5 and 6
Antarctica's ice front and grounding line. The map draws the sea's shore
and Antarctica's grounding line; lakes would crowd a map this small.

Usage: coastlines.py BINNED_GSHHS.nc OUT.json
Output: {"source": ..., "scale": 10, "coast": [[lon, lat, lon, lat, ...], ...]},
longitudes -180..180 and latitudes in tenths of a degree."""
import json
import sys

import netCDF4

SCALE = 10              # tenths of a degree: finer than a pixel of the map
OFFSET_STEPS = 65535    # a bin's side in offset steps
COAST_LEVELS = {1, 6}   # the sea's shore; Antarctica's grounding line


def main(source, out):
    d = netCDF4.Dataset(source)
    bin_minutes = int(d["Bin_size_in_minutes"][0])
    bins_across = int(d["N_bins_in_360_longitude_range"][0])
    first_segment = d["Id_of_first_segment_in_a_bin"][:]
    segments_in_bin = d["N_segments_in_a_bin"][:]
    info = d["Embedded_npts_levels_exit_entry_for_a_segment"][:]
    first_point = d["Id_of_first_point_in_a_segment"][:]
    dx = d["Relative_longitude_from_SW_corner_of_bin"][:].astype("int64") & 0xFFFF
    dy = d["Relative_latitude_from_SW_corner_of_bin"][:].astype("int64") & 0xFFFF
    side = bin_minutes / 60.0
    coast = []
    for b in range(len(first_segment)):
        lon_sw = (b % bins_across) * side
        lat_sw = 90.0 - (b // bins_across + 1) * side
        for s in range(int(first_segment[b]), int(first_segment[b]) + int(segments_in_bin[b])):
            count = int(info[s]) >> 9
            level = (int(info[s]) >> 6) & 7
            if level not in COAST_LEVELS or count < 2:
                continue
            points = []
            for p in range(int(first_point[s]), int(first_point[s]) + count):
                lon = lon_sw + dx[p] * side / OFFSET_STEPS
                lat = lat_sw + dy[p] * side / OFFSET_STEPS
                # Bins east of 180° are drawn west of it: no bin straddles it.
                if lon_sw >= 180:
                    lon -= 360
                xy = [round(lon * SCALE), round(lat * SCALE)]
                if points[-2:] != xy:
                    points += xy
            if len(points) >= 4:
                coast.append(points)
    document = {"source": "GSHHG %s (%s), binned for GMT, %d' bins" % (d.getncattr("version"), d.getncattr("title"),
                                                                         bin_minutes),
                "scale": SCALE, "coast": coast}
    with open(out, "w") as f:
        json.dump(document, f, separators=(",", ":"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
